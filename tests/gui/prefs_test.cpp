// The preferences dialog: its controls, the VIS level field, the filling and
// storing of the options, the opening sequence and the two Browse buttons.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "about/about.h"
#include "app/prefsio.h"
#include "prefs/prefsunit.h"
#include "prefs/vislevelspin.h"
#include "support/programfolder.h"
#include "support/scripteddialogs.h"
#include "util/defaults.h"
#include "util/settings.h"

namespace kiln {
namespace {

using test::ReadFile;
using test::ScriptedDialogs;
using test::TempProgramFolder;
using test::WriteFile;

// Runs the action once, from inside the modal loop, as soon as a window that
// find() returns is visible. The action must close what it was given.
class WhenModal {
 public:
  WhenModal(std::function<QWidget*()> find, std::function<void(QWidget&)> action)
      : find_(std::move(find)), action_(std::move(action)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* window = find_();
      if (!window || !window->isVisible()) return;
      timer_.stop();
      ++runs;
      action_(*window);
    });
    timer_.start(0);
  }
  int runs = 0;

 private:
  std::function<QWidget*()> find_;
  std::function<void(QWidget&)> action_;
  QTimer timer_;
};

// The preferences dialog while it is shown modally.
WhenModal WhenPrefsShown(std::function<void(Tprefs&)> action) {
  return WhenModal([] { return static_cast<QWidget*>(Tprefs::Current()); },
                   [action](QWidget& w) { action(static_cast<Tprefs&>(w)); });
}

constexpr const char* kEnd = "\r\n";

std::string Section(const std::string& name, const std::vector<std::string>& entries) {
  std::string text = "[" + name + "]" + kEnd;
  for (const auto& e : entries) text += e + kEnd;
  return text;
}

// Every option with a value that differs from the defaults, in the saving order.
const std::vector<std::string> kStoredOptions = {
    "RunQBSP=False",       "QBSPEntOnly=True",     "LightRun=False",
    "QBSPVerbose=True",    "LightExtra=True",      "RunVis=False",
    "FastVIS=True",        "ProgStartComp=True",   "ExitForVis=True",
    "RunQuakeAfter=True",  "QBSPExecutable=tyrqbsp", "QBSPComLine=-oldexpand",
    "LightOptions=-soft",  "VISOptions=-noambient", "QuakePath=/opt/quake/ironwail",
    "QuakeCommand=-game mymod", "VISLevel=3"};

// ---------------------------------------------------------------- the form

struct ControlRow {
  const char* name;
  const char* panel;  // nullptr: on the dialog itself
  const char* kind;   // the Qt class
  QRect geometry;     // width and height 0: only the position is designed
  std::string text;
  int checked;  // -1: not a check box
};

TEST(PrefsForm, EveryControlHasItsDesignedKindPlaceTextAndState) {
  TempProgramFolder folder;
  Tprefs dialog;
  const std::vector<ControlRow> rows = {
      {"Panel1", nullptr, "QFrame", {11, 13, 492, 101}, "", -1},
      {"Label1", "Panel1", "QLabel", {7, 8, 0, 0}, "QBSP Options:", -1},
      {"Label2", "Panel1", "QLabel", {135, 11, 0, 0}, "QBSP Executable:", -1},
      {"Label4", "Panel1", "QLabel", {305, 11, 0, 0}, "Other Command Line Options:", -1},
      {"runqbspcheck", "Panel1", "QCheckBox", {16, 26, 78, 17}, "Run QBSP", 1},
      {"qbspentonly", "Panel1", "QCheckBox", {16, 50, 85, 17}, "Entities Only", 0},
      {"qbspverbose", "Panel1", "QCheckBox", {16, 73, 97, 17}, "Verbose Output", 0},
      {"qbspfile", "Panel1", "QLineEdit", {134, 31, 145, 21}, kDefaultQBSPExecutable, -1},
      {"qbspbrowse", "Panel1", "QPushButton", {172, 61, 87, 25}, "Browse...", -1},
      {"comline", "Panel1", "QLineEdit", {306, 30, 173, 21}, "", -1},
      {"Panel2", nullptr, "QFrame", {11, 121, 357, 77}, "", -1},
      {"Label3", "Panel2", "QLabel", {9, 7, 0, 0}, "Light Options:", -1},
      {"Label5", "Panel2", "QLabel", {146, 18, 0, 0}, "Other Options:", -1},
      {"lightrun", "Panel2", "QCheckBox", {18, 27, 72, 17}, "Run Light", 1},
      {"lightextra", "Panel2", "QCheckBox", {18, 50, 103, 17}, "Extra Processing", 0},
      {"lightoptions", "Panel2", "QLineEdit", {146, 38, 192, 21}, "", -1},
      {"Panel3", nullptr, "QFrame", {11, 207, 358, 78}, "", -1},
      {"Label6", "Panel3", "QLabel", {10, 9, 0, 0}, "VIS Options:", -1},
      {"Label7", "Panel3", "QLabel", {107, 16, 0, 0}, "Other Options:", -1},
      {"Label11", "Panel3", "QLabel", {145, 50, 0, 0}, "Level:", -1},
      {"Label12", "Panel3", "QLabel", {245, 50, 0, 0}, "(0 = default, 4 = most)", -1},
      {"runvis", "Panel3", "QCheckBox", {19, 28, 68, 17}, "Run VIS", 1},
      {"fastvis", "Panel3", "QCheckBox", {19, 51, 46, 17}, "Fast", 0},
      {"visoptions", "Panel3", "QLineEdit", {183, 13, 153, 21}, "", -1},
      {"vislevel", "Panel3", "kiln::VisLevelSpin", {184, 45, 54, 22}, "0", -1},
      {"Panel4", nullptr, "QFrame", {11, 293, 608, 101}, "", -1},
      {"Label8", "Panel4", "QLabel", {12, 8, 0, 0}, "Program Options:", -1},
      {"Label9", "Panel4", "QLabel", {193, 13, 0, 0}, "Quake Executable:", -1},
      {"Label10", "Panel4", "QLabel", {401, 13, 0, 0}, "Quake Command Line:", -1},
      {"progstartcomp", "Panel4", "QCheckBox", {17, 27, 153, 17}, "Start Compiling on Startup", 0},
      {"exitforvis", "Panel4", "QCheckBox", {17, 48, 131, 17}, "Exit Before running VIS", 0},
      {"runquakeafter", "Panel4", "QCheckBox", {17, 71, 198, 17},
       "Run Quake after Successful Compile", 0},
      {"quakepath", "Panel4", "QLineEdit", {192, 33, 194, 21}, DefaultQuakePath(), -1},
      {"quakebrwsbtn", "Panel4", "QPushButton", {266, 61, 87, 25}, "Browse...", -1},
      {"quakecommand", "Panel4", "QLineEdit", {401, 33, 185, 21}, "-nojoy", -1},
      {"BitBtn3", nullptr, "QPushButton", {533, 14, 75, 25}, "OK", -1},
      {"BitBtn4", nullptr, "QPushButton", {533, 50, 75, 25}, "Cancel", -1},
      {"BitBtn5", nullptr, "QPushButton", {533, 86, 75, 25}, "&Help", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto* w = dialog.findChild<QWidget*>(row.name);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->metaObject()->className(), row.kind);
    EXPECT_EQ(w->parentWidget()->objectName().toStdString(), row.panel ? row.panel : "Tprefs");
    if (row.geometry.width() == 0) {
      EXPECT_EQ(w->pos(), row.geometry.topLeft());
    } else {
      EXPECT_EQ(w->geometry(), row.geometry);
    }
    std::string text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text().toStdString();
    if (auto* spin = qobject_cast<QSpinBox*>(w)) text = spin->text().toStdString();
    EXPECT_EQ(text, row.text);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
      EXPECT_EQ(box->isChecked() ? 1 : 0, row.checked);
    }
    if (auto* panel = qobject_cast<QFrame*>(w); panel && std::strcmp(row.kind, "QFrame") == 0) {
      EXPECT_EQ(panel->frameShape(), QFrame::Panel);
      EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
      // Opaque, so the background shows only in the gaps.
      EXPECT_TRUE(panel->autoFillBackground());
    }
  }
  // The spin field's designed range and length.
  EXPECT_EQ(dialog.vislevel()->minimum(), 0);
  EXPECT_EQ(dialog.vislevel()->maximum(), 4);
  EXPECT_EQ(dialog.vislevel()->findChild<QLineEdit*>()->maxLength(), 1);
}

TEST(PrefsForm, WindowCaptionSizeBorderPositionAndFont) {
  TempProgramFolder folder;
  Tprefs dialog;
  EXPECT_EQ(dialog.windowTitle(), "Kilnmark - Preferences");
  EXPECT_EQ(dialog.size(), QSize(627, 407));
  EXPECT_EQ(dialog.minimumSize(), QSize(627, 407));
  EXPECT_EQ(dialog.maximumSize(), QSize(627, 407));
  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(352, 198));
  EXPECT_EQ(dialog.font().pointSize(), 8);
  EXPECT_EQ(dialog.font().styleHint() == QFont::SansSerif ||
                dialog.font().family() == QStringLiteral("Sans Serif"),
            true);
  // OK is the default button; only the dialog's buttons carry glyphs.
  EXPECT_TRUE(dialog.BitBtn3()->isDefault());
  EXPECT_FALSE(dialog.BitBtn4()->isDefault());
  EXPECT_FALSE(dialog.BitBtn5()->isDefault());
  for (QPushButton* button : {dialog.BitBtn3(), dialog.BitBtn4(), dialog.BitBtn5(),
                              dialog.qbspbrowse(), dialog.quakebrwsbtn()}) {
    EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
  }
  // The Browse glyph has a greyed picture of its own for the disabled state.
  const QIcon browse = dialog.qbspbrowse()->icon();
  EXPECT_NE(browse.pixmap(16, 16, QIcon::Normal).toImage(),
            browse.pixmap(16, 16, QIcon::Disabled).toImage());
  EXPECT_EQ(browse.pixmap(16, 16, QIcon::Disabled).toImage(),
            QImage(":/prefs/browse_disabled.png").convertToFormat(
                browse.pixmap(16, 16, QIcon::Disabled).toImage().format()));
}

TEST(PrefsForm, TabOrderRunsThroughThePanelsThenTheButtons) {
  TempProgramFolder folder;
  Tprefs dialog;
  std::vector<std::string> order;
  for (QWidget* w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
      order.push_back(w->objectName().toStdString());
    }
  }
  const std::vector<std::string> expected = {
      "runqbspcheck", "qbspentonly",  "qbspverbose",  "qbspfile",      "qbspbrowse",
      "comline",      "lightrun",     "lightextra",   "lightoptions",  "runvis",
      "fastvis",      "visoptions",   "vislevel",     "progstartcomp", "exitforvis",
      "runquakeafter", "quakepath",   "quakebrwsbtn", "quakecommand",  "BitBtn3",
      "BitBtn4",      "BitBtn5"};
  EXPECT_EQ(order, expected);
}

TEST(PrefsForm, EnterConfirmsAndEscapeCancelsTheCloseBoxToo) {
  const struct {
    const char* how;
    std::function<void(Tprefs&)> close;
    int result;
  } cases[] = {
      {"Enter on a check box",
       [](Tprefs& d) { QTest::keyClick(d.fastvis(), Qt::Key_Return); }, QDialog::Accepted},
      {"Enter in an edit", [](Tprefs& d) { QTest::keyClick(d.comline(), Qt::Key_Enter); },
       QDialog::Accepted},
      {"Escape", [](Tprefs& d) { QTest::keyClick(d.qbspfile(), Qt::Key_Escape); },
       QDialog::Rejected},
      {"OK", [](Tprefs& d) { d.BitBtn3()->click(); }, QDialog::Accepted},
      {"Cancel", [](Tprefs& d) { d.BitBtn4()->click(); }, QDialog::Rejected},
      {"close box", [](Tprefs& d) { d.close(); }, QDialog::Rejected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempProgramFolder folder;
    Tprefs dialog;
    WhenModal closer([&] { return &dialog; }, [&](QWidget&) { c.close(dialog); });
    QTimer guard;  // a key that closes nothing must not hang the test
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&] { dialog.done(-1); });
    guard.start(5000);
    EXPECT_EQ(dialog.exec(), c.result);
    EXPECT_EQ(closer.runs, 1);
  }
}

// ---------------------------------------------------------------- VIS level

TEST(VisLevelField, ValuesSetByTheProgramOrTheArrowsArePulledIntoRange) {
  VisLevelSpin spin;
  const struct {
    int set;
    int shown;
  } cases[] = {{7, 4}, {-3, 0}, {0, 0}, {2, 2}, {4, 4}, {1000, 4}};
  for (const auto& c : cases) {
    spin.setValue(c.set);
    EXPECT_EQ(spin.text().toStdString(), std::to_string(c.shown)) << c.set;
    EXPECT_EQ(spin.ReadValue(), c.shown) << c.set;
  }
  spin.setValue(4);
  spin.stepBy(1);
  EXPECT_EQ(spin.ReadValue(), 4);
  spin.setValue(0);
  spin.stepBy(-1);
  EXPECT_EQ(spin.ReadValue(), 0);
  spin.stepBy(3);
  EXPECT_EQ(spin.ReadValue(), 3);
}

// Types one key into the field of a shown dialog, replacing its text.
void TypeInto(VisLevelSpin& spin, char key) {
  spin.setFocus(Qt::OtherFocusReason);
  spin.selectAll();
  QTest::keyClicks(&spin, QString(QChar(key)));
}

TEST(VisLevelField, TypedTextIsReadAsItStandsUntilTheFocusMovesOn) {
  const struct {
    char typed;
    int read;        // while the field has the focus
    const char* left;  // the text once the focus has moved on
    int readAfter;
  } cases[] = {{'7', 7, "4", 4}, {'9', 9, "4", 4}, {'3', 3, "3", 3}, {'-', 0, "0", 0},
               {'x', 2, "2", 2}};  // a letter cannot be typed: the text stays "2"
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "typed '" << c.typed << "'");
    TempProgramFolder folder;
    Tprefs dialog;
    dialog.vislevel()->setValue(2);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    TypeInto(*dialog.vislevel(), c.typed);
    ASSERT_TRUE(dialog.vislevel()->hasFocus());
    EXPECT_EQ(dialog.vislevel()->ReadValue(), c.read);
    QTest::keyClick(dialog.vislevel(), Qt::Key_Tab);
    EXPECT_FALSE(dialog.vislevel()->hasFocus());
    EXPECT_EQ(dialog.vislevel()->text().toStdString(), c.left);
    EXPECT_EQ(dialog.vislevel()->ReadValue(), c.readAfter);
  }
}

TEST(VisLevelField, OneCharacterAtMostAndAnEmptyTextReadsAsZero) {
  TempProgramFolder folder;
  Tprefs dialog;
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  TypeInto(*dialog.vislevel(), '3');
  QTest::keyClicks(dialog.vislevel(), "4");
  EXPECT_EQ(dialog.vislevel()->text(), "3");
  QTest::keyClick(dialog.vislevel(), Qt::Key_Backspace);
  EXPECT_EQ(dialog.vislevel()->text(), "");
  EXPECT_EQ(dialog.vislevel()->ReadValue(), 0);
}

TEST(VisLevelField, DigitConfirmedWithEnterIsStoredAsTyped) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  WhenModal typer([] { return static_cast<QWidget*>(Tprefs::Current()); }, [](QWidget& w) {
    auto& dialog = static_cast<Tprefs&>(w);
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    TypeInto(*dialog.vislevel(), '7');
    QTest::keyClick(dialog.vislevel(), Qt::Key_Return);
    if (dialog.isVisible()) dialog.reject();  // Enter failed to confirm
  });
  OpenPreferences(nullptr);
  EXPECT_EQ(typer.runs, 1);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(ReadSetting(kPreferences, "VISLevel", "none"), "7");
}

}  // namespace
}  // namespace kiln
