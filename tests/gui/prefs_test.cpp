// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog: its controls, the VIS level field, the filling and
// storing of the options, the opening sequence and the two Browse buttons.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "about/about.h"
#include "platform/cursors.h"
#include "platform/formfont.h"
#include "prefs/prefsio.h"
#include "prefs/prefsunit.h"
#include "prefs/vislevelspin.h"
#include "support/findcontrol.h"
#include "support/mousemove.h"
#include "support/prefsprobe.h"
#include "support/programfolder.h"
#include "support/replacewatch.h"
#include "support/scripteddialogs.h"
#include "support/tinytmpfs.h"
#include "support/whenmodal.h"
#include "support/whenprefs.h"
#include "util/settings/defaults.h"
#include "util/settings/settings.h"

namespace kiln {
namespace {

using test::Find;
using test::FindAll;
using test::ReadFile;
using test::ReplaceWatch;
using test::ScriptedDialogs;
using test::TempProgramFolder;
using test::TinyTmpfs;
using test::WhenModal;
using test::WhenPrefsShown;
using test::WriteFile;

// The line end of the files written here. Placed between two sections it also makes the blank line
// that separates them.
constexpr const char* kEnd = "\r\n";

// Builds one section as it stands in the file: Section("Positions", {"A=1"}) gives "[Positions]",
// then "A=1", each followed by CRLF. Entries are taken as they are, so a test can put in values
// the dialog would not write itself.
std::string Section(const std::string& name, const std::vector<std::string>& entries) {
  std::string text = "[" + name + "]" + kEnd;
  for (const auto& e : entries) text += e + kEnd;
  return text;
}

// Every option with a value that differs from the defaults, in the saving order.
const std::vector<std::string> kStoredOptions = {"RunQBSP=False",
                                                 "QBSPEntOnly=True",
                                                 "LightRun=False",
                                                 "QBSPVerbose=True",
                                                 "LightExtra=True",
                                                 "RunVis=False",
                                                 "FastVIS=True",
                                                 "ProgStartComp=True",
                                                 "ExitForVis=True",
                                                 "RunQuakeAfter=True",
                                                 "QBSPExecutable=tyrqbsp",
                                                 "QBSPComLine=-oldexpand",
                                                 "LightOptions=-soft",
                                                 "VISOptions=-noambient",
                                                 "QuakePath=/opt/quake/ironwail",
                                                 "QuakeCommand=-game mymod",
                                                 "VISLevel=3",
                                                 "LightExecutable=/opt/ericw tools/light",
                                                 "VISExecutable=/opt/ericw tools/vis",
                                                 "GameFolder=/opt/quake data",
                                                 "ModFolder=mymod",
                                                 "QuickRebuild=False",
                                                 "CompileOnSave=True",
                                                 "RestartGame=False",
                                                 "LeakInTextViewer=True"};

// ---------------------------------------------------------------- the form

struct ControlRow {
  // The object name. It is the key for finding the widget and also the trace text when a row
  // fails.
  const char* name;
  const char* panel;  // nullptr: on the dialog itself
  // Compared exactly with the meta-object's class name, namespace included, so a subclass in place
  // of the plain Qt class fails the row.
  const char* kind;   // the Qt class
  // Caption, field content or spin text, depending on the kind. Frames and the combo box have no
  // text read from them and stay empty here.
  std::string text;
  int checked;  // -1: not a check box
};

// The dialog is checked as constructed, without LoadPreferences, so these are the designed values
// and not ones filled in from a file.
TEST(PrefsForm, EveryControlHasItsDesignedKindPanelTextAndState) {
  TempProgramFolder folder;
  Tprefs dialog;
  const std::vector<ControlRow> rows = {
      {"Panel1", nullptr, "QFrame", "", -1},
      {"Label1", "Panel1", "QLabel", "QBSP Options:", -1},
      {"Label2", "Panel1", "QLabel", "QBSP Executable:", -1},
      {"Label4", "Panel1", "QLabel", "Other Command Line Options:", -1},
      {"runqbspcheck", "Panel1", "QCheckBox", "Run QBSP", 1},
      {"qbspentonly", "Panel1", "QCheckBox", "Entities Only", 0},
      {"qbspverbose", "Panel1", "QCheckBox", "Verbose Output", 0},
      {"qbspfile", "Panel1", "QLineEdit", kDefaultQBSPExecutable, -1},
      {"qbspbrowse", "Panel1", "QPushButton", "Browse...", -1},
      {"comline", "Panel1", "QLineEdit", "", -1},
      {"Panel2", nullptr, "QFrame", "", -1},
      {"Label3", "Panel2", "QLabel", "Light Options:", -1},
      {"Label5", "Panel2", "QLabel", "Other Options:", -1},
      {"lightrun", "Panel2", "QCheckBox", "Run Light", 1},
      {"lightextra", "Panel2", "QCheckBox", "Extra Processing", 0},
      {"lightoptions", "Panel2", "QLineEdit", "", -1},
      {"Panel3", nullptr, "QFrame", "", -1},
      {"Label6", "Panel3", "QLabel", "VIS Options:", -1},
      {"Label7", "Panel3", "QLabel", "Other Options:", -1},
      {"Label11", "Panel3", "QLabel", "Level:", -1},
      {"Label12", "Panel3", "QLabel", "(0 = default, 4 = most)", -1},
      {"runvis", "Panel3", "QCheckBox", "Run VIS", 1},
      {"fastvis", "Panel3", "QCheckBox", "Fast", 0},
      {"visoptions", "Panel3", "QLineEdit", "", -1},
      {"vislevel", "Panel3", "kiln::VisLevelSpin", "0", -1},
      {"Panel4", nullptr, "QFrame", "", -1},
      {"Label8", "Panel4", "QLabel", "Program Options:", -1},
      {"Label9", "Panel4", "QLabel", "Quake Executable:", -1},
      {"Label10", "Panel4", "QLabel", "Quake Command Line:", -1},
      {"progstartcomp", "Panel4", "QCheckBox", "Start Compiling on Startup", 0},
      {"exitforvis", "Panel4", "QCheckBox", "Exit Before running VIS", 0},
      {"runquakeafter", "Panel4", "QCheckBox", "Run Quake after Successful Compile", 0},
      {"quakepath", "Panel4", "QLineEdit", DefaultQuakePath(), -1},
      {"quakebrwsbtn", "Panel4", "QPushButton", "Browse...", -1},
      {"quakecommand", "Panel4", "QLineEdit", "-nojoy", -1},
      {"Panel5", nullptr, "QFrame", "", -1},
      {"Label13", "Panel5", "QLabel", "Tools, Game and Profiles:", -1},
      {"Label14", "Panel5", "QLabel", "Light Executable:", -1},
      {"lightfile", "Panel5", "QLineEdit", "light", -1},
      {"lightbrowse", "Panel5", "QPushButton", "Browse...", -1},
      {"Label15", "Panel5", "QLabel", "VIS Executable:", -1},
      {"visfile", "Panel5", "QLineEdit", "vis", -1},
      {"visbrowse", "Panel5", "QPushButton", "Browse...", -1},
      {"Label16", "Panel5", "QLabel", "Game Data Folder:", -1},
      {"gamefolder", "Panel5", "QLineEdit", "", -1},
      {"gamebrowse", "Panel5", "QPushButton", "Browse...", -1},
      {"Label17", "Panel5", "QLabel", "Mod Folder:", -1},
      {"modfolder", "Panel5", "QLineEdit", "id1", -1},
      {"findbtn", "Panel5", "QPushButton", "Find", -1},
      {"Label18", "Panel5", "QLabel", "Profile:", -1},
      {"profilechooser", "Panel5", "QComboBox", "", -1},
      {"profilesaveas", "Panel5", "QPushButton", "Save As...", -1},
      {"profilerename", "Panel5", "QPushButton", "Rename...", -1},
      {"profileclone", "Panel5", "QPushButton", "Clone...", -1},
      {"profiledelete", "Panel5", "QPushButton", "Delete", -1},
      {"foundline", "Panel5", "QLabel", "", -1},
      {"looppanel", nullptr, "QFrame", "", -1},
      {"looplabel", "looppanel", "QLabel", "Compile and Play:", -1},
      {"quickrebuild", "looppanel", "QCheckBox",
       "Rebuild only entities when the brushes are unchanged", 1},
      {"compileonsave", "looppanel", "QCheckBox", "Compile when the map file is saved", 0},
      {"restartgame", "looppanel", "QCheckBox", "Close the game I started before starting it again",
       1},
      {"leakintextviewer", "looppanel", "QCheckBox", "Show a leak in the text viewer instead", 0},
      {"BitBtn3", nullptr, "QPushButton", "OK", -1},
      {"BitBtn4", nullptr, "QPushButton", "Cancel", -1},
      {"BitBtn5", nullptr, "QPushButton", "&Help", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto* w = Find<QWidget>(dialog, row.name);
    EXPECT_STREQ(w->metaObject()->className(), row.kind);
    // A control without a panel must be a direct child of the dialog, whose own object name is
    // "Tprefs".
    EXPECT_EQ(w->parentWidget()->objectName().toStdString(), row.panel ? row.panel : "Tprefs");
    // At most one of the four casts fits a widget, since label, button, edit and spin box are
    // separate branches of the Qt classes. When none fits, the text stays empty.
    std::string text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text().toStdString();
    if (auto* spin = qobject_cast<QSpinBox*>(w)) text = spin->text().toStdString();
    EXPECT_EQ(text, row.text);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
      EXPECT_EQ(box->isChecked() ? 1 : 0, row.checked);
    }
    // QLabel derives from QFrame, so the cast alone would also take in the labels. Comparing the
    // kind keeps the panel checks to the real panels.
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
  // The length limit belongs to the edit inside the spin box, so it has to be looked up as a
  // child.
  EXPECT_EQ(dialog.vislevel()->findChild<QLineEdit*>()->maxLength(), 1);
}

TEST(PrefsForm, WindowCaptionSizeBorderPositionAndFont) {
  TempProgramFolder folder;
  Tprefs dialog;
  EXPECT_EQ(dialog.windowTitle(), "Kilnmark - Preferences");
  EXPECT_EQ(dialog.size(), QSize(627, 678));
  // Minimum and maximum equal the size, which keeps the user from resizing the window. A stored
  // placement may still differ: a test further down expects 700 by 760 to be restored.
  EXPECT_EQ(dialog.minimumSize(), QSize(627, 678));
  EXPECT_EQ(dialog.maximumSize(), QSize(627, 678));
  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
  // The designed place, taken before any stored placement is read. Later tests use the same point
  // to tell that no placement was applied.
  EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(352, 198));
  EXPECT_EQ(dialog.font().pointSize(), FormFont().pointSize());
  // The shared face of the forms.
  EXPECT_EQ(dialog.font().family(), FormFont().family());
  // OK is the default button; only the dialog's buttons carry glyphs.
  EXPECT_TRUE(Find<QPushButton>(dialog, "BitBtn3")->isDefault());
  // Enter in a field is expected to confirm, so neither Cancel nor Help may be the default button.
  EXPECT_FALSE(Find<QPushButton>(dialog, "BitBtn4")->isDefault());
  EXPECT_FALSE(Find<QPushButton>(dialog, "BitBtn5")->isDefault());
  for (QPushButton* button : FindAll<QPushButton>(
           dialog, {"BitBtn3", "BitBtn4", "BitBtn5", "qbspbrowse", "quakebrwsbtn"})) {
    EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
  }
  // The Browse glyph has a greyed picture of its own for the disabled state.
  const QIcon browse = Find<QPushButton>(dialog, "qbspbrowse")->icon();
  // Qt makes a greyed picture itself when an icon has none for the disabled state. That would also
  // differ from the normal one, so the next check compares with the supplied picture.
  EXPECT_NE(browse.pixmap(16, 16, QIcon::Normal).toImage(),
            browse.pixmap(16, 16, QIcon::Disabled).toImage());
  // QImage counts two pictures of different formats as unequal even if they look the same, hence
  // the conversion to the format the icon returns.
  EXPECT_EQ(browse.pixmap(16, 16, QIcon::Disabled).toImage(),
            QImage(":/prefs/browse_disabled.png")
                .convertToFormat(browse.pixmap(16, 16, QIcon::Disabled).toImage().format()));
}

TEST(PrefsForm, TabOrderRunsThroughThePanelsThenTheButtons) {
  TempProgramFolder folder;
  Tprefs dialog;
  std::vector<std::string> order;
  // The focus chain is a ring through all child widgets, so the walk ends when it arrives back at
  // the dialog.
  for (QWidget* w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain()) {
    // Labels and panels do not take the Tab focus. The edit inside the spin box does, but it hands
    // its focus to the spin box and would otherwise turn up as an extra, separate stop.
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
      order.push_back(w->objectName().toStdString());
    }
  }
  // Panels in order, then OK, Cancel and Help. A control added to the dialog needs its place in
  // this list, or the comparison fails.
  const std::vector<std::string> expected = {
      "runqbspcheck",     "qbspentonly",   "qbspverbose",    "qbspfile",      "qbspbrowse",
      "comline",          "lightrun",      "lightextra",     "lightoptions",  "runvis",
      "fastvis",          "visoptions",    "vislevel",       "progstartcomp", "exitforvis",
      "runquakeafter",    "quakepath",     "quakebrwsbtn",   "quakecommand",  "lightfile",
      "lightbrowse",      "visfile",       "visbrowse",      "gamefolder",    "gamebrowse",
      "modfolder",        "findbtn",       "profilechooser", "profilesaveas", "profilerename",
      "profileclone",     "profiledelete", "quickrebuild",   "compileonsave", "restartgame",
      "leakintextviewer", "BitBtn3",       "BitBtn4",        "BitBtn5"};
  EXPECT_EQ(order, expected);
}

// Covers each way out together with the result it must give. OpenPreferences relies on that
// difference: OK stores the options, anything else leaves the file alone.
TEST(PrefsForm, EnterConfirmsAndEscapeCancelsTheCloseBoxToo) {
  const struct {
    const char* how;
    std::function<void(Tprefs&)> close;
    int result;
  } cases[] = {
      {"Enter on a check box", [](Tprefs& d) { QTest::keyClick(d.fastvis(), Qt::Key_Return); },
       QDialog::Accepted},
      {"Enter in an edit", [](Tprefs& d) { QTest::keyClick(d.comline(), Qt::Key_Enter); },
       QDialog::Accepted},
      {"Escape", [](Tprefs& d) { QTest::keyClick(d.qbspfile(), Qt::Key_Escape); },
       QDialog::Rejected},
      {"OK", [](Tprefs& d) { Find<QPushButton>(d, "BitBtn3")->click(); }, QDialog::Accepted},
      {"Cancel", [](Tprefs& d) { Find<QPushButton>(d, "BitBtn4")->click(); }, QDialog::Rejected},
      {"close box", [](Tprefs& d) { d.close(); }, QDialog::Rejected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempProgramFolder folder;
    Tprefs dialog;
    // exec() does not return until the dialog closes, so the closing action has to come from its
    // event loop. The watcher waits for the dialog and then performs the row's action on it.
    WhenModal closer([&] { return &dialog; }, [&](QWidget&) { c.close(dialog); });
    QTimer guard;  // a key that closes nothing must not hang the test
    guard.setSingleShot(true);
    // The value -1 is neither Accepted nor Rejected, so a dialog ended by the guard fails the
    // check of the result in every row.
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&] { dialog.done(-1); });
    guard.start(5000);
    EXPECT_EQ(dialog.exec(), c.result);
    // Shows that the dialog was closed by the row's own action and not before it had its turn.
    EXPECT_EQ(closer.runs, 1);
  }
}

// ---------------------------------------------------------------- VIS level

TEST(VisLevelField, ValuesSetByTheProgramOrTheArrowsArePulledIntoRange) {
  // The field works without a dialog around it, and without focus, so nothing here is typed text.
  VisLevelSpin spin;
  const struct {
    int set;
    int shown;
  } cases[] = {{7, 4}, {-3, 0}, {0, 0}, {2, 2}, {4, 4}, {1000, 4}};
  for (const auto& c : cases) {
    // For example 7 and 1000 both become 4 and -3 becomes 0, while 0, 2 and 4 stay. The text and
    // ReadValue must agree on the result.
    spin.setValue(c.set);
    EXPECT_EQ(spin.text().toStdString(), std::to_string(c.shown)) << c.set;
    EXPECT_EQ(spin.ReadValue(), c.shown) << c.set;
  }
  spin.setValue(4);
  // A step beyond either end stays at that end. With wrapping, 4 would go to 0 here and 0 to 4
  // below.
  spin.stepBy(1);
  EXPECT_EQ(spin.ReadValue(), 4);
  spin.setValue(0);
  spin.stepBy(-1);
  EXPECT_EQ(spin.ReadValue(), 0);
  // Starts from the 0 left by the step before, so three steps up give 3.
  spin.stepBy(3);
  EXPECT_EQ(spin.ReadValue(), 3);
}

// Types one key into the field of a shown dialog, replacing its text.
void TypeInto(VisLevelSpin& spin, char key) {
  // Keys should reach a field that has the focus, and ReadValue gives the raw typed digit while it
  // does. Callers therefore make the dialog the active window first.
  spin.setFocus(Qt::OtherFocusReason);
  // The field holds one character, so without the selection a new key would find it full and be
  // refused.
  spin.selectAll();
  QTest::keyClicks(&spin, QString(QChar(key)));
}

// While the field has the focus a typed digit counts as it stands; leaving the field pulls it into
// the range 0 to 4. With '7', ReadValue gives 7 before Tab and 4 after it, and the text becomes
// "4".
TEST(VisLevelField, TypedTextIsReadAsItStandsUntilTheFocusMovesOn) {
  const struct {
    char typed;
    int read;          // while the field has the focus
    const char* left;  // the text once the focus has moved on
    int readAfter;
  } cases[] = {{'7', 7, "4", 4},
               {'9', 9, "4", 4},
               {'3', 3, "3", 3},
               {'-', 0, "0", 0},
               {'x', 2, "2", 2}};  // a letter cannot be typed: the text stays "2"
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "typed '" << c.typed << "'");
    TempProgramFolder folder;
    Tprefs dialog;
    // Starting from 2 tells a refused key from one that empties the field: after 'x' the value is
    // still 2, whereas '-' replaces the text and reads as 0.
    dialog.vislevel()->setValue(2);
    dialog.show();
    dialog.activateWindow();
    // Focus needs an active window. Without this wait the keys could be sent before the window
    // system has activated the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    TypeInto(*dialog.vislevel(), c.typed);
    // Guards the next check: had the focus already left, 7 would have become 4 and the raw reading
    // could not be seen.
    ASSERT_TRUE(dialog.vislevel()->hasFocus());
    EXPECT_EQ(dialog.vislevel()->ReadValue(), c.read);
    // Tab moves the focus to the next control, and that is what makes the field correct its text.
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
  // No selection this time, so the second digit meets a full field and is dropped. The text does
  // not become "34" or "4".
  QTest::keyClicks(dialog.vislevel(), "4");
  EXPECT_EQ(dialog.vislevel()->text(), "3");
  // Removing the one character leaves the field empty while it still has the focus. ReadValue must
  // give 0 here instead of failing on a text that is no number.
  QTest::keyClick(dialog.vislevel(), Qt::Key_Backspace);
  EXPECT_EQ(dialog.vislevel()->text(), "");
  EXPECT_EQ(dialog.vislevel()->ReadValue(), 0);
}

TEST(VisLevelField, DigitConfirmedWithEnterIsStoredAsTyped) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  // The typing happens inside the running dialog, since the point is what OpenPreferences stores
  // afterwards.
  auto typer = WhenPrefsShown([](Tprefs& dialog) {
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    TypeInto(*dialog.vislevel(), '7');
    EXPECT_TRUE(dialog.vislevel()->hasFocus());
    // Enter confirms through the default button without moving the focus, so the digit has not
    // been pulled into range when the options are stored.
    QTest::keyClick(dialog.vislevel(), Qt::Key_Return);
    // Keeps the test from hanging: OpenPreferences would wait for ever on a dialog that Enter left
    // open. The stored value then shows the failure.
    if (dialog.isVisible()) dialog.reject();  // Enter failed to confirm
  });
  OpenPreferences(nullptr);
  EXPECT_EQ(typer.runs, 1);
  EXPECT_TRUE(dialogs.messages.empty());
  // Stored as 7 although the range ends at 4. The next time the preferences are filled, such a
  // value is shown as 4, as a test further down checks.
  EXPECT_EQ(ReadSetting(kPreferences, "VISLevel", "none"), "7");
}

// ---------------------------------------------------------------- filling and storing

// What the dialog's controls hold, in the saving order of their keys.
std::vector<std::string> ControlValues(Tprefs& d) {
  // Flags are turned into the same "True" and "False" the settings file uses, so the result can be
  // compared directly with stored values.
  auto flag = [](QCheckBox* box) { return BoolToText(box->isChecked()); };
  auto text = [](QLineEdit* edit) { return edit->text().toStdString(); };
  // Each position must match kKeysInSavingOrder and kStoredOptions, because the tests pair the
  // lists by index. The level comes from ReadValue, the same reading the tests above check, and
  // not from value().
  return {flag(d.runqbspcheck()),
          flag(d.qbspentonly()),
          flag(d.lightrun()),
          flag(d.qbspverbose()),
          flag(d.lightextra()),
          flag(d.runvis()),
          flag(d.fastvis()),
          flag(d.progstartcomp()),
          flag(d.exitforvis()),
          flag(d.runquakeafter()),
          text(d.qbspfile()),
          text(d.comline()),
          text(d.lightoptions()),
          text(d.visoptions()),
          text(d.quakepath()),
          text(d.quakecommand()),
          std::to_string(d.vislevel()->ReadValue()),
          text(d.lightfile()),
          text(d.visfile()),
          text(d.gamefolder()),
          text(d.modfolder()),
          flag(d.quickrebuild()),
          flag(d.compileonsave()),
          flag(d.restartgame()),
          flag(d.leakintextviewer())};
}

// Has the same 25 positions as ControlValues. One test writes shown[i] under key i, so swapping
// two entries in just one of the lists would store values under the wrong keys.
const char* const kKeysInSavingOrder[] = {
    "RunQBSP",        "QBSPEntOnly",  "LightRun",        "QBSPVerbose",   "LightExtra",
    "RunVis",         "FastVIS",      "ProgStartComp",   "ExitForVis",    "RunQuakeAfter",
    "QBSPExecutable", "QBSPComLine",  "LightOptions",    "VISOptions",    "QuakePath",
    "QuakeCommand",   "VISLevel",     "LightExecutable", "VISExecutable", "GameFolder",
    "ModFolder",      "QuickRebuild", "CompileOnSave",   "RestartGame",   "LeakInTextViewer"};

// What the settings file holds under each option key, in saving order; "-" when missing.
std::vector<std::string> StoredOptionValues() {
  std::vector<std::string> stored;
  // The marker "-" tells a missing key from one stored empty, which is a normal value for options
  // such as GameFolder.
  for (const char* key : kKeysInSavingOrder) stored.push_back(ReadSetting(kPreferences, key, "-"));
  return stored;
}

// A normal window's placement text for its outer frame.
std::string PlacementText(const QRect& frame) {
  // Top comes before left, the reverse of QPoint and QRect. A frame at x 240, y 120 of 700 by 760
  // gives "0 120 240 700 760".
  return "0 " + std::to_string(frame.top()) + " " + std::to_string(frame.left()) + " " +
         std::to_string(frame.width()) + " " + std::to_string(frame.height());
}

std::vector<std::string> ValuesOf(const std::vector<std::string>& entries) {
  std::vector<std::string> values;
  // Cuts at the first '=', so a value that contains one stays whole: "QBSPComLine=-a=b" gives
  // "-a=b".
  for (const auto& e : entries) values.push_back(e.substr(e.find('=') + 1));
  return values;
}

TEST(PrefsStorage, FillingShowsEveryKeyAndRestoresThePlacementLast) {
  TempProgramFolder folder;
  // The extra line end makes the blank line between the sections, as the program writes it.
  WriteFile(folder.SettingsFile(), Section("Preferences", kStoredOptions) + kEnd +
                                       Section("Positions", {"PrefsForm=0 120 240 627 407"}));
  Tprefs dialog;
  LoadPreferences(dialog);
  // The stored values all differ from the designed ones, so a control that was not filled shows up
  // here.
  EXPECT_EQ(ControlValues(dialog), ValuesOf(kStoredOptions));
  // The placement text holds top 120 and then left 240, which as a point is (240, 120).
  EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(240, 120));
}

TEST(PrefsStorage, MissingKeysFillTheDialogDefaults) {
  TempProgramFolder folder;
  // The section exists but has none of the option keys, so every control has to fall back to its
  // default.
  WriteFile(folder.SettingsFile(), Section("Preferences", {"CurrentMap=e1m1.map"}));
  Tprefs dialog;
  // The controls already hold the defaults after construction. Some are changed first, because
  // filling that skipped missing keys would otherwise go unnoticed.
  dialog.runqbspcheck()->setChecked(false);  // so the default has to be put back
  dialog.qbspfile()->setText("other");
  dialog.vislevel()->setValue(3);
  dialog.restartgame()->setChecked(false);
  dialog.modfolder()->setText("other");
  LoadPreferences(dialog);
  // In saving order, like ControlValues. The flags that are on by default are RunQBSP, LightRun,
  // RunVis, QuickRebuild and RestartGame.
  const std::vector<std::string> expected = {"True",
                                             "False",
                                             "True",
                                             "False",
                                             "False",
                                             "True",
                                             "False",
                                             "False",
                                             "False",
                                             "False",
                                             kDefaultQBSPExecutable,
                                             "",
                                             "",
                                             "",
                                             DefaultQuakePath(),
                                             "-nojoy",
                                             "0",
                                             "light",
                                             "vis",
                                             "",
                                             "id1",
                                             "True",
                                             "False",
                                             "True",
                                             "False"};
  EXPECT_EQ(ControlValues(dialog), expected);
  // The comparison above takes the path from the same function on both sides. This check fixes
  // part of the path itself.
  EXPECT_NE(DefaultQuakePath().find("/games/quake/quakespasm"), std::string::npos);
  // No placement is stored, so the window stays at its designed position.
  EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(352, 198));
}

// A level read from the file is pulled into range at once, unlike a typed one. A stored "7" shows
// 4, and OK then writes "4" over it; "+2" is read as a number and comes back without its sign.
TEST(PrefsStorage, StoredVisLevelIsPulledIntoRangeAndStoredBackSo) {
  const struct {
    const char* stored;
    int shown;
  } cases[] = {{"7", 4}, {"-3", 0}, {"+2", 2}, {"4", 4}, {"0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TempProgramFolder folder;
    WriteFile(folder.SettingsFile(), Section("Preferences", {std::string("VISLevel=") + c.stored}));
    Tprefs dialog;
    LoadPreferences(dialog);
    EXPECT_EQ(dialog.vislevel()->ReadValue(), c.shown);
    // Nothing is edited in between, so what is written back is exactly what filling made of the
    // stored text.
    SavePreferences(dialog);
    EXPECT_EQ(ReadSetting(kPreferences, "VISLevel", ""), std::to_string(c.shown));
  }
}

// Starts from a full set of stored values and changes each control, so a key that saving leaves
// out still holds its old value and is found.
TEST(PrefsStorage, StoringWritesEveryControlIntoItsKey) {
  TempProgramFolder folder;
  WriteFile(folder.SettingsFile(), Section("Preferences", kStoredOptions));
  Tprefs dialog;
  LoadPreferences(dialog);
  // Every control turned to something else than what is stored.
  for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->toggle();
  // The edits are named one by one, because a search for QLineEdit children would also return the
  // one inside the VIS level field.
  for (QLineEdit* edit :
       {dialog.qbspfile(), dialog.comline(), dialog.lightoptions(), dialog.visoptions(),
        dialog.quakepath(), dialog.quakecommand(), dialog.lightfile(), dialog.visfile(),
        dialog.gamefolder(), dialog.modfolder()}) {
    edit->setText(edit->text() + " changed");
  }
  // The stored level is 3, so 1 is a change and lies within the range.
  dialog.vislevel()->setValue(1);
  // Taken before saving, so the expectation cannot be affected by anything saving does to the
  // controls.
  const std::vector<std::string> shown = ControlValues(dialog);
  SavePreferences(dialog);
  const std::vector<std::string> stored = StoredOptionValues();
  EXPECT_EQ(stored, shown);
  // Makes sure the file really changed. Otherwise edits that had no effect would leave both sides
  // equal to the old values and pass.
  EXPECT_NE(stored, ValuesOf(kStoredOptions));
}

TEST(PrefsStorage, FlagInOtherLetterCaseShowsUncheckedAndIsStoredBackAsFalse) {
  TempProgramFolder folder;
  // Only the exact text "True" counts as set. The other spellings read as off, and the last entry
  // is the counter-example that must stay on.
  WriteFile(folder.SettingsFile(),
            Section("Preferences", {"RunQBSP=true", "LightRun=TRUE", "RunVis=1", "FastVIS=True"}));
  Tprefs dialog;
  LoadPreferences(dialog);
  EXPECT_FALSE(dialog.runqbspcheck()->isChecked());
  EXPECT_FALSE(dialog.lightrun()->isChecked());
  EXPECT_FALSE(dialog.runvis()->isChecked());
  EXPECT_TRUE(dialog.fastvis()->isChecked());
  // OK writes what the check boxes show, so "true", "TRUE" and "1" all become "False" in the file,
  // though the user changed nothing.
  SavePreferences(dialog);
  EXPECT_EQ(ReadSetting(kPreferences, "RunQBSP", ""), "False");
  EXPECT_EQ(ReadSetting(kPreferences, "LightRun", ""), "False");
  EXPECT_EQ(ReadSetting(kPreferences, "RunVis", ""), "False");
  EXPECT_EQ(ReadSetting(kPreferences, "FastVIS", ""), "True");
}

// ---------------------------------------------------------------- the opening sequence

TEST(PrefsOpening, OkWithoutChangesWritesEveryKeyThenThePlacementInOrder) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  // CurrentMap is no option of this dialog. It must survive and stay first, with the new keys
  // added after it.
  WriteFile(folder.SettingsFile(), Section("Preferences", {"CurrentMap=e1m1.map"}));
  QRect frame;
  auto ok = WhenPrefsShown([&](Tprefs& d) {
    // The frame has to be read while the dialog is open, since it is gone when OpenPreferences
    // returns. The window system may have moved it, so the expected placement is built from this
    // reading.
    frame = d.frameGeometry();
    Find<QPushButton>(d, "BitBtn3")->click();
  });
  OpenPreferences(nullptr);
  ASSERT_EQ(ok.runs, 1);
  // The dialog has been destroyed and no longer counts as the current one.
  EXPECT_EQ(Tprefs::Current(), nullptr);
  // The complete file text, so the order of the keys, the blank line and the line ends are checked
  // along with the values.
  const std::string expected =
      Section("Preferences",
              {"CurrentMap=e1m1.map",   "RunQBSP=True",
               "QBSPEntOnly=False",     "LightRun=True",
               "QBSPVerbose=False",     "LightExtra=False",
               "RunVis=True",           "FastVIS=False",
               "ProgStartComp=False",   "ExitForVis=False",
               "RunQuakeAfter=False",   std::string("QBSPExecutable=") + kDefaultQBSPExecutable,
               "QBSPComLine=",          "LightOptions=",
               "VISOptions=",           "QuakePath=" + DefaultQuakePath(),
               "QuakeCommand=-nojoy",   "VISLevel=0",
               "LightExecutable=light", "VISExecutable=vis",
               "GameFolder=",           "ModFolder=id1",
               "QuickRebuild=True",     "CompileOnSave=False",
               "RestartGame=True",      "LeakInTextViewer=False"}) +
      kEnd + Section("Positions", {"PrefsForm=" + PlacementText(frame)});
  EXPECT_EQ(ReadFile(folder.SettingsFile()), expected);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST(PrefsOpening, StoredOptionsComeBackUnchangedThroughOk) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  // A size other than the designed 627 by 678, so restoring the size can be told from leaving it
  // alone.
  WriteFile(folder.SettingsFile(), Section("Preferences", kStoredOptions) + kEnd +
                                       Section("Positions", {"PrefsForm=0 120 240 700 760"}));
  QRect frame;
  QSize buffer;
  auto ok = WhenPrefsShown([&](Tprefs& d) {
    frame = d.frameGeometry();
    // Read while the dialog is shown, after the stored size has been applied.
    buffer = Background(d).Buffer().size();
    Find<QPushButton>(d, "BitBtn3")->click();
  });
  OpenPreferences(nullptr);
  ASSERT_EQ(ok.runs, 1);
  // Shown where and as big as stored, the background sized to match.
  EXPECT_EQ(frame, QRect(240, 120, 700, 760));
  // The buffer is one 64-pixel tile larger than the frame each way: 700 + 64 = 764 and 760 + 64 =
  // 824.
  EXPECT_EQ(buffer, QSize(764, 824));
  // Filling and storing are exact opposites for these values: an OK without edits gives back the
  // same bytes, placement included.
  EXPECT_EQ(ReadFile(folder.SettingsFile()),
            Section("Preferences", kStoredOptions) + kEnd +
                Section("Positions", {"PrefsForm=0 120 240 700 760"}));
}

TEST(PrefsOpening, CancelEscapeAndCloseBoxLeaveTheFileByteForByte) {
  const struct {
    const char* how;
    std::function<void(Tprefs&)> close;
  } cases[] = {
      {"Cancel", [](Tprefs& d) { Find<QPushButton>(d, "BitBtn4")->click(); }},
      {"Escape", [](Tprefs& d) { QTest::keyClick(d.comline(), Qt::Key_Escape); }},
      {"close box", [](Tprefs& d) { d.close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    // The file holds all options and a placement, so any key written on the way out would change
    // it.
    const std::string before = Section("Preferences", kStoredOptions) + kEnd +
                               Section("Positions", {"PrefsForm=0 120 240 627 407"});
    WriteFile(folder.SettingsFile(), before);
    auto cancel = WhenPrefsShown([&](Tprefs& d) {
      // Controls and position are all changed before the dialog is dismissed. With nothing edited,
      // a stray save would write the old values again and go unnoticed.
      for (QCheckBox* box : d.findChildren<QCheckBox*>()) box->toggle();
      for (QLineEdit* edit : d.findChildren<QLineEdit*>()) edit->setText("x");
      // The search above also reaches the edit inside the level field and puts "x" there, so the
      // level is set after it.
      d.vislevel()->setValue(1);
      d.move(10, 10);
      c.close(d);
    });
    OpenPreferences(nullptr);
    ASSERT_EQ(cancel.runs, 1);
    EXPECT_EQ(ReadFile(folder.SettingsFile()), before);
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

TEST(PrefsOpening, NonIntegerVisLevelIsTheExceptionNoticeAndTheDialogIsNeverShown) {
  // A NUL byte, as a damaged file may hold, must not cut the message short.
  for (const std::string& stored : {std::string("2x"), std::string("2\0x", 3)}) {
    SCOPED_TRACE(stored);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    // Joining std::string values keeps the NUL byte. Passing the text through a plain C string
    // would end it there, and the damaged case would shrink to a valid "2".
    const std::string before =
        Section("Preferences", {"RunQBSP=False", "QBSPComLine=-leaktest", "VISLevel=" + stored}) +
        kEnd + Section("Positions", {"PrefsForm=0 120 240 627 407"});
    WriteFile(folder.SettingsFile(), before);
    // These start with the opposite of what is expected, so the checks fail if the notice does not
    // appear and the callback below never fills them in.
    bool dialogAlive = false;
    bool dialogVisible = true;
    bool flagsFilled = false;
    QPoint position;
    // The dialog exists only while OpenPreferences runs, so its state is looked at from within the
    // notice.
    dialogs.onMessage = [&](const MessageRequest&) {
      Tprefs* d = Tprefs::Current();
      dialogAlive = d != nullptr;
      if (!d) return;
      dialogVisible = d->isVisible();
      // RunQBSP and QBSPComLine come before VISLevel in the filling, so both already show the
      // file's values when the level turns out to be unreadable.
      flagsFilled = !d->runqbspcheck()->isChecked() && d->comline()->text() == "-leaktest";
      position = d->frameGeometry().topLeft();
    };
    // Expected not to run. Should the dialog be shown after all, it is dismissed here so that the
    // test fails instead of hanging.
    auto shown = WhenPrefsShown([](Tprefs& d) { d.reject(); });
    OpenPreferences(nullptr);
    EXPECT_EQ(shown.runs, 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The stored text is quoted in full, with the NUL byte and what follows it in the second case.
    EXPECT_EQ(dialogs.messages[0],
              (MessageRequest{"Error",
                              "Oops... An exception: '" + stored + "' is not a valid integer value",
                              MsgIcon::Error, MsgButtons::Ok}));
    EXPECT_TRUE(dialogAlive);
    EXPECT_FALSE(dialogVisible);
    EXPECT_TRUE(flagsFilled);
    // Filling stopped before the placement.
    EXPECT_EQ(position, QPoint(352, 198));
    // The error passes through without leaving a dialog behind.
    EXPECT_EQ(Tprefs::Current(), nullptr);
    EXPECT_EQ(ReadFile(folder.SettingsFile()), before);
  }
}

// OK stores every key and the placement in one replace of the file, and the
// file is the one that a write per key would have left: hand-made lines,
// letter case, line ends and the order of new keys included.
TEST(PrefsOpening, OkIsOneReplaceLeavingWhatOneWritePerKeyWould) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  // As a file edited by hand might look: a comment, plain LF line ends, section and key names in
  // another letter case, and a last line that is no entry and has no line end.
  const std::string before =
      "; mine\n[positions]\nMainForm=2\n\n[PREFERENCES]\nrunvis=False\nCurrentMap=e1m1.map\n"
      "quakepath=/opt/quake/ironwail\nstray line";
  WriteFile(folder.SettingsFile(), before);
  std::vector<std::string> shown;
  std::string placement;
  auto ok = WhenPrefsShown([&](Tprefs& d) {
    // A changed flag, a text with quotes, a level and a moved window, so values of each sort and
    // the placement take part in the single write.
    d.lightextra()->setChecked(true);
    d.comline()->setText("-bsp2 \"quoted words\"");
    d.vislevel()->setValue(2);
    d.move(30, 40);
    // Captured just before OK, to be written again one key at a time further down.
    shown = ControlValues(d);
    placement = PlacementText(d.frameGeometry());
    Find<QPushButton>(d, "BitBtn3")->click();
  });
  // The watch starts after the file is written and before the dialog opens, so it counts the
  // dialog's own replaces and not the test's preparation.
  ReplaceWatch watch(folder.Dir(), "kilnmark.INI");
  // A watch that could not start would have nothing to count, and the numbers below would mean
  // nothing.
  ASSERT_TRUE(watch.Watching());
  OpenPreferences(nullptr);
  ASSERT_EQ(ok.runs, 1);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(watch.Replaces(), 1);
  EXPECT_EQ(watch.Creations(), 1) << "one temporary file";
  // Kept aside, since the same file is about to be set back and written in the other way.
  const std::string saved = ReadFile(folder.SettingsFile());

  // Replays the save from the same starting text: each option in saving order through
  // WriteSetting, then the placement. The result serves as the model for the single replace.
  WriteFile(folder.SettingsFile(), before);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    WriteSetting(kPreferences, kKeysInSavingOrder[i], shown[i]);
  }
  WriteSetting(kPositions, "PrefsForm", placement);
  EXPECT_EQ(saved, ReadFile(folder.SettingsFile()));
  // Comparing the two files would not show quotes that both ways had mangled, so the value is also
  // read back by itself.
  EXPECT_EQ(ReadSetting(kPreferences, "QBSPComLine", ""), "-bsp2 \"quoted words\"");
}

// A tmpfs of two pages over the program folder: a settings file that grows
// past one page can no longer be replaced beside its old self.
TEST(PrefsOpening, FailedWriteChangesNothingAndIsTheExceptionNotice) {
  TempProgramFolder folder;
  // Covers the program folder with the small disk. It is declared after the folder and so is
  // destroyed first, which ends the cover before the folder itself is removed.
  TinyTmpfs disk(folder.Dir(), "8k");
  // Mounting depends on the rights the test runs with. Without them the test is skipped and not
  // counted as failed.
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Problem();
  ScriptedDialogs dialogs;
  // Just under one page, so the long LightOptions value makes it need a second.
  std::string file = Section("Preferences", kStoredOptions) + kEnd +
                     Section("Positions", {"PrefsForm=0 120 240 627 407"}) + kEnd;
  // The padding brings the file to 3818 bytes: 3800, plus 18 for the section's header, key name
  // and line ends. That fits one page of 4096. The text before it must stay shorter than 3800, or
  // the unsigned subtraction would wrap around.
  file += Section("Padding", {"Fill=" + std::string(3800 - file.size(), 'p')});
  WriteFile(folder.SettingsFile(), file);
  // Confirms that the prepared file itself fits on the small disk, so a later failure comes from
  // the save.
  ASSERT_EQ(ReadFile(folder.SettingsFile()), file);
  auto ok = WhenPrefsShown([](Tprefs& d) {
    for (QCheckBox* box : d.findChildren<QCheckBox*>()) box->toggle();
    d.qbspfile()->setText("ericw-qbsp");
    // Takes the place of "-soft" and adds 595 bytes, which carries the file well past 4096 and
    // into a second page.
    d.lightoptions()->setText(QString(600, 'L'));
    d.vislevel()->setValue(1);
    d.move(30, 40);
    Find<QPushButton>(d, "BitBtn3")->click();
  });
  OpenPreferences(nullptr);
  ASSERT_EQ(ok.runs, 1);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text,
            "Oops... An exception: Unable to write to " + folder.SettingsFile());
  EXPECT_EQ(dialogs.messages[0].title, "Error");
  // The dialog is gone even though storing failed after it was confirmed.
  EXPECT_EQ(Tprefs::Current(), nullptr);
  // Not one key of the failed OK is stored, the placement included.
  EXPECT_EQ(ReadFile(folder.SettingsFile()), file);
}

// ---------------------------------------------------------------- Browse and Help

TEST(PrefsBrowse, QbspKeepsTheFileNameGameKeepsThePathAndTheChooserRemembers) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  Tprefs dialog;
  // Both buttons must offer the same two filters, so one list serves for all four requests.
  const std::vector<FileFilter> filters = {{"Programs", "*"}, {"All files", "*.*"}};

  dialogs.QueueChoice(ChooserResult{"/opt/tools/qbsp2", 0});
  // The handlers are called directly here. That the buttons lead to them is covered by the next
  // test.
  dialog.qbspbrowseClick();
  // The folder is dropped: "/opt/tools/qbsp2" leaves "qbsp2" in the field, while the chooser below
  // still remembers the whole path.
  EXPECT_EQ(dialog.qbspfile()->text(), "qbsp2");
  // Answers with the second filter selected. The requests that follow must start from filter 0
  // again, so the path is remembered but the filter is not.
  dialogs.QueueChoice(ChooserResult{"/home/me/quake/run quake.sh", 1});
  dialog.quakebrwsbtnClick();
  EXPECT_EQ(dialog.quakepath()->text(), "/home/me/quake/run quake.sh");
  // Cancelled: nothing changes, and the chooser still offers the last path.
  dialogs.QueueChoice(std::nullopt);
  dialog.qbspbrowseClick();
  EXPECT_EQ(dialog.qbspfile()->text(), "qbsp2");
  dialogs.QueueChoice(std::nullopt);
  dialog.quakebrwsbtnClick();
  EXPECT_EQ(dialog.quakepath()->text(), "/home/me/quake/run quake.sh");

  // Both buttons share one chooser, so each request starts from the last path chosen with either
  // of them. The two cancelled requests do not change it, which is why the last two rows hold the
  // same path.
  const struct {
    const char* title;
    const char* initialPath;
  } expected[] = {{"Select QBSP File", ""},
                  {"Select Quake Executable File", "/opt/tools/qbsp2"},
                  {"Select QBSP File", "/home/me/quake/run quake.sh"},
                  {"Select Quake Executable File", "/home/me/quake/run quake.sh"}};
  // Stops the test on a wrong count, since the loop reads four entries.
  ASSERT_EQ(dialogs.choosers.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dialogs.choosers[i].title, expected[i].title);
    EXPECT_EQ(dialogs.choosers[i].initialPath, expected[i].initialPath);
    EXPECT_EQ(dialogs.choosers[i].filters, filters);
    EXPECT_EQ(dialogs.choosers[i].filterIndex, 0);
  }

  // A new dialog's chooser starts afresh.
  Tprefs next;
  dialogs.QueueChoice(std::nullopt);
  next.qbspbrowseClick();
  // The remembered path belongs to the one dialog and is not carried over, although the first
  // dialog still exists.
  EXPECT_EQ(dialogs.choosers.back().initialPath, "");
}

TEST(PrefsBrowse, ButtonsRunTheirHandlers) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  Tprefs dialog;
  // The answer is queued before each press because the chooser is asked for within click().
  dialogs.QueueChoice(ChooserResult{"/x/y/qbsp-fast", 0});
  Find<QPushButton>(dialog, "qbspbrowse")->click();
  dialogs.QueueChoice(ChooserResult{"/x/y/quake", 0});
  Find<QPushButton>(dialog, "quakebrwsbtn")->click();
  EXPECT_EQ(dialog.qbspfile()->text(), "qbsp-fast");
  EXPECT_EQ(dialog.quakepath()->text(), "/x/y/quake");
}

TEST(PrefsHelp, EachPressShowsAFreshAboutDialogAndThePreferencesStayOpen) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  int abouts = 0;
  int aboutsAliveAtOnce = 0;
  bool prefsStayedOpen = true;
  int handShown = 0;
  // Overwritten before each press: a dialog that did not register the hand
  // again would show this one instead.
  const QImage hand = QPixmap(QStringLiteral(":/HAND")).toImage();
  // An empty picture would make the comparison with the link's cursor meaningless.
  ASSERT_FALSE(hand.isNull());
  // Kept outside the handler because the watcher must be in place before a press, which blocks
  // until the About dialog closes. Each press gets a new watcher in place of the old one.
  std::unique_ptr<WhenModal> closer;
  auto pressHelpTwice = WhenPrefsShown([&](Tprefs& d) {
    for (int press = 0; press < 2; ++press) {
      closer = std::make_unique<WhenModal>(
          [] { return qobject_cast<Taboutbox*>(QApplication::activeModalWidget()); },
          [&](QWidget& about) {
            ++abouts;
            // Counts the About dialogs owned by the preferences while one is open. If the first
            // were merely hidden when closed, the second press would count 2.
            aboutsAliveAtOnce = std::max<int>(
                aboutsAliveAtOnce, static_cast<int>(d.findChildren<Taboutbox*>().size()));
            EXPECT_EQ(about.windowTitle(), "About...");
            EXPECT_EQ(about.parentWidget(), &d);
            // Each fresh dialog shows the hand over its links.
            QLabel* link = static_cast<Taboutbox&>(about).LinkLabels().front();
            // The pointer is moved over the link first, since the cursor is read from the link in
            // the state it has under the mouse.
            test::MoveOver(link);
            // The check yields 0 or 1, so the sum is 2 when both dialogs showed the hand. The
            // attribute tells a cursor set on the link itself from one inherited from its parent.
            handShown +=
                link->testAttribute(Qt::WA_SetCursor) && link->cursor().pixmap().toImage() == hand;
            // Lets the blocked click() below return.
            about.close();
          });
      RegisterCursor(kHandCursor, QCursor(Qt::CrossCursor));
      Find<QPushButton>(d, "BitBtn5")->click();
      // A result of 0 is also what Rejected gives, so the dialog must be visible as well to count
      // as still open.
      prefsStayedOpen = prefsStayedOpen && d.isVisible() && d.result() == 0;
      EXPECT_TRUE(d.findChildren<Taboutbox*>().empty()) << "destroyed when it closed";
    }
    // Closes the preferences, or OpenPreferences would not return.
    d.reject();
  });
  OpenPreferences(nullptr);
  // The counts are checked after the dialogs are gone: one run of the handler, two presses, one
  // About dialog at a time.
  EXPECT_EQ(pressHelpTwice.runs, 1);
  EXPECT_EQ(abouts, 2);
  EXPECT_EQ(aboutsAliveAtOnce, 1);
  EXPECT_EQ(handShown, 2);
  EXPECT_TRUE(prefsStayedOpen);
}

}  // namespace
}  // namespace kiln
