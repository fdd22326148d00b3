// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its designed controls, Browse, View Output, Abort, and the
// placement and map name it restores and stores.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/mainunit.h"
#include "app/run/buildrun.h"
#include "output/outform.h"
#include "platform/formfont.h"
#include "support/buildrunfixture.h"
#include "support/findcontrol.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "support/scripteddialogs.h"
#include "support/whenmodal.h"
#include "util/base/errors.h"
#include "util/base/files.h"
#include "util/base/workingdirectory.h"
#include "util/settings/settings.h"

namespace kiln::test {
namespace {

// gtest builds a new fixture for each test, so queued choices and recorded messages do not pass
// from one test to the next. Within a test they do carry over from case to case, which is why
// several loops below remove the settings file or clear the messages before they build a window.
class MainWindowTest : public ::testing::Test {
 protected:
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
};

// The Problems button is not in this list. Tests that enable these buttons in a loop leave it
// disabled, and the tab walk relies on that.
std::vector<QPushButton*> PushButtons(const Tmain& w) {
  return FindAll<QPushButton>(
      w, {"browsebtn", "viewqbsp", "viewlight", "viewvis", "startbtn", "prefbtn", "abortbtn"});
}

std::vector<QLabel*> Marks(const Tmain& w) {
  return FindAll<QLabel>(w, {"qcheck", "lcheck", "vcheck"});
}

// One row of the design table. The name is the object name the control is found by, and the kind
// is compared with the exact class name, so a subclass or a look-alike widget fails. The hidden
// flag means hidden on its own account: a control of a window that was not shown yet still counts
// as not hidden.
struct ControlCase {
  const char* name;
  const char* kind;
  const char* text;  // nullptr: a control without a text
  const char* tooltip;
  bool enabled;
  bool hidden;
};

TEST_F(MainWindowTest, ControlsAreThoseOfTheDesign) {
  const char* kViewHint = "View output from this operation";
  const std::vector<ControlCase> cases = {
      {"Label1", "QLabel", "Map Name:", "", true, false},
      {"mapname", "QLineEdit", "", "Name of your MAP file to process", true, false},
      {"browsebtn", "QPushButton", "Browse...", "Select new MAP file", true, false},
      {"Quakerunbtn", "QToolButton", "",
       "Run Quake with the specified MAP (must have been compiled already...)", true, false},
      {"Label2", "QLabel", "Status:", "", true, false},
      {"StatusCaption", "QLabel", "Idle", "", true, false},
      {"Label5", "QLabel", "Action:", "", true, false},
      {"Label9", "QLabel", "Completed:", "", true, false},
      {"Label6", "QLabel", "QBSP", "", true, false},
      {"qcheck", "QLabel", "", "", true, true},
      {"viewqbsp", "QPushButton", "View Output", kViewHint, false, false},
      {"Label7", "QLabel", "Light", "", true, false},
      {"lcheck", "QLabel", "", "", true, true},
      {"viewlight", "QPushButton", "View Output", kViewHint, false, false},
      {"Label8", "QLabel", "VIS", "", true, false},
      {"vcheck", "QLabel", "", "", true, true},
      {"viewvis", "QPushButton", "View Output", kViewHint, false, false},
      {"Label4", "QLabel", "Overall Progress:", "", true, false},
      {"ProgressBar1", "QProgressBar", nullptr, "", true, false},
      {"startbtn", "QPushButton", "Start!",
       "Start compiling the specified level (F5: compile and play, Ctrl+F5: full build and play, "
       "Shift+click: full build)",
       true, false},
      {"prefbtn", "QPushButton", "Preferences",
       "Change the various program options plus access the \"Help\" screen", true, false},
      {"abortbtn", "QPushButton", "Abort", "Stop the running tool and end the build", false, false},
      // Beside each mark its stage's warnings and errors, once a run has found any.
      {"qcount", "QLabel", "", "", true, true},
      {"lcount", "QLabel", "", "", true, true},
      {"vcount", "QLabel", "", "", true, true},
      {"problemsbtn", "QPushButton", "Problems", "The warnings and errors of the last run", false,
       false},
      {"Label10", "QLabel", "Profile:", "", true, false},
      {"profilechooser", "QComboBox", nullptr, "The options the next build uses", true, false},
  };

  Tmain w;
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* control = Find<QWidget>(w, c.name);
    // Direct parentage matters for the count after the loop, which looks at direct children alone;
    // a control nested in a panel would escape it.
    EXPECT_EQ(control->parentWidget(), &w);
    EXPECT_STREQ(control->metaObject()->className(), c.kind);
    if (c.text) {
      // Reading the text as a property by name serves labels, line edits and buttons alike,
      // without a cast for each class.
      EXPECT_EQ(control->property("text").toString(), QString(c.text));
    }
    EXPECT_EQ(control->toolTip(), QString(c.tooltip));
    auto* label = qobject_cast<QLabel*>(control);
    // The marks and the warning counts are labels too, but start without a text, so the size rule
    // for captions is not applied to them.
    if (label && !label->text().isEmpty()) {
      // A caption sizes itself to its text, whole and no more than that.
      EXPECT_EQ(control->size(), control->sizeHint());
      // The second check measures the text itself: a size equal to the hint proves little if the
      // hint came out too narrow for the words.
      EXPECT_GE(control->width(), control->fontMetrics().horizontalAdvance(c.text));
    }
    EXPECT_EQ(control->isEnabled(), c.enabled);
    EXPECT_EQ(control->isHidden(), c.hidden);
  }
  // Every control of the window is in the table.
  EXPECT_EQ(w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
            static_cast<qsizetype>(cases.size()));
}

TEST_F(MainWindowTest, WindowHasItsDesignedFrame) {
  Tmain w;
  EXPECT_EQ(w.objectName(), "main");
  EXPECT_EQ(w.windowTitle(), "Kilnmark");
  EXPECT_TRUE(w.isWindow());
  const Qt::WindowFlags flags = w.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // Equal size, minimum and maximum make the window one that cannot be resized, in keeping with
  // the missing maximize button.
  EXPECT_EQ(w.size(), QSize(310, 326));
  EXPECT_EQ(w.minimumSize(), QSize(310, 326));
  EXPECT_EQ(w.maximumSize(), QSize(310, 326));
  // The position is that of the frame's corner, which is also what move() sets and what the stored
  // placement is compared with further down.
  EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(411, 223));
  EXPECT_FALSE(w.windowIcon().isNull());
  EXPECT_EQ(w.font(), FormFont());
  EXPECT_EQ(Find<QLineEdit>(w, "mapname")->font().pointSize(), FormFont().pointSize());

  // The designed 25 never shows: creation puts the bar at 0.
  EXPECT_EQ(Find<QProgressBar>(w, "ProgressBar1")->minimum(), 0);
  EXPECT_EQ(Find<QProgressBar>(w, "ProgressBar1")->maximum(), 100);
  EXPECT_EQ(Find<QProgressBar>(w, "ProgressBar1")->value(), 0);

  // No length limit on the map field.
  const QString longName(40000, 'm');
  // A QLineEdit cuts its text at 32767 characters unless told otherwise, so 40000 characters come
  // back whole only if the limit was raised.
  Find<QLineEdit>(w, "mapname")->setText(longName);
  EXPECT_EQ(Find<QLineEdit>(w, "mapname")->text(), longName);
}

TEST_F(MainWindowTest, ButtonsCarryTheirPictures) {
  Tmain w;
  // A greyed picture of our own for the disabled look, not one Qt makes up.
  std::vector<QAbstractButton*> pictured = {Find<QToolButton>(w, "Quakerunbtn")};
  // The tool button and the push buttons share just the QAbstractButton base, so the list is held
  // by that type and one loop can check both kinds.
  for (QPushButton* b : PushButtons(w)) pictured.push_back(b);
  for (QAbstractButton* b : pictured) {
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_FALSE(b->icon().availableSizes(QIcon::Normal).isEmpty());
    // The sizes listed for a mode are those of pictures supplied for that mode. An icon given a
    // normal picture alone has an empty list here, even though Qt would still draw a greyed one
    // from it.
    EXPECT_FALSE(b->icon().availableSizes(QIcon::Disabled).isEmpty());
  }
  // The pictures of the View Output buttons stand right of the text.
  for (QPushButton* b : FindAll<QPushButton>(w, {"viewqbsp", "viewlight", "viewvis"})) {
    // QPushButton has no setting for the side its icon stands on; the reversed layout direction is
    // what moves it behind the text.
    EXPECT_EQ(b->layoutDirection(), Qt::RightToLeft);
  }
  for (QPushButton* b : FindAll<QPushButton>(w, {"browsebtn", "startbtn", "prefbtn", "abortbtn"})) {
    EXPECT_EQ(b->layoutDirection(), Qt::LeftToRight);
  }

  // The game button is its emblem alone, 38 by 38.
  EXPECT_EQ(Find<QToolButton>(w, "Quakerunbtn")->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(Find<QToolButton>(w, "Quakerunbtn")->iconSize(), QSize(38, 38));
  // A picture of exactly the icon size must be among those supplied, so that the emblem is drawn
  // without scaling.
  EXPECT_TRUE(Find<QToolButton>(w, "Quakerunbtn")->icon().availableSizes().contains(QSize(38, 38)));

  // The completion mark: a red tick on a light grey square.
  for (QLabel* mark : Marks(w)) {
    SCOPED_TRACE(mark->objectName().toStdString());
    const QImage image = mark->pixmap().toImage();
    // An assertion rather than an expectation, because the pixel reads below need a full 16 by 16
    // image. The marks are still hidden at this point, so their picture has to be set at creation.
    ASSERT_EQ(image.size(), QSize(16, 16));
    // Pixel (2, 2) lies in the square's corner, away from the tick. High lightness with low
    // saturation is what makes it a light grey rather than a pale colour.
    const QColor corner = image.pixelColor(2, 2);
    EXPECT_GT(corner.lightness(), 180);
    EXPECT_LT(corner.saturation(), 20);
    int red = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const QColor c = image.pixelColor(x, y);
        // The limits take in clear reds and leave out the blended pixels at the tick's edge: (220,
        // 40, 40) counts, while a half-blended (210, 120, 120) does not.
        if (c.red() > 180 && c.green() < 80 && c.blue() < 80) ++red;
      }
    }
    // At least nine of the 256 pixels have to be red, enough for a stroke and more than a few
    // stray dots.
    EXPECT_GT(red, 8);
  }
}

TEST_F(MainWindowTest, OnlyTheDesignedControlsTakeTheFocus) {
  Tmain w;
  for (QWidget* control : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // A QToolButton is not a QPushButton, so the game button falls on the side that must refuse
    // the focus, together with the labels and the progress bar. Going through the window's
    // children brings in the Problems button as well.
    const bool takesFocus = qobject_cast<QLineEdit*>(control) ||
                            qobject_cast<QPushButton*>(control) ||
                            qobject_cast<QComboBox*>(control);
    // The comparison works both ways: a control that should take the focus but has no focus policy
    // fails, and so does one that should refuse it but has one.
    EXPECT_EQ(control->focusPolicy() == Qt::NoFocus, !takesFocus)
        << control->objectName().toStdString();
  }
  // No default button: Enter or Escape elsewhere presses none of them.
  for (QPushButton* b : PushButtons(w)) {
    EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
  }
}

// Shows the window and makes it the active one, as a click on it would.
bool ShownActive(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  // The wait can time out and return false, so callers assert on the result. Without an active
  // window there is no focus widget, and the key tests would have nothing to send their keys to.
  return QTest::qWaitForWindowActive(&w);
}

// Walks the focus with the Tab key from the map field once round.
std::vector<std::string> TabWalk(Tmain& w) {
  // The field is focused directly, so the walk starts at the same place whatever the focus was
  // before. It needs the window to be active already.
  Find<QLineEdit>(w, "mapname")->setFocus();
  std::vector<std::string> names;
  // The longest round expected has nine stops. The bound of twelve ends a walk that gets caught
  // among other controls and never returns to the map field.
  for (int i = 0; i < 12; ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) break;
    // The name is noted before Tab is pressed, so the list opens with the map field and closes
    // with the control from which Tab leads back to it. The map field is not listed a second time.
    names.push_back(focus->objectName().toStdString());
    QTest::keyClick(focus, Qt::Key_Tab);
    if (QApplication::focusWidget() == Find<QLineEdit>(w, "mapname")) break;
  }
  return names;
}

TEST_F(MainWindowTest, TabKeyFollowsTheDesignedOrder) {
  Tmain w;
  ASSERT_TRUE(ShownActive(w));

  // As created: the disabled Abort and View Output buttons are passed over.
  EXPECT_EQ(TabWalk(w), (std::vector<std::string>{"mapname", "browsebtn", "prefbtn", "startbtn",
                                                  "profilechooser"}));

  // With these enabled, Abort joins between Browse and Preferences, and the three View Output
  // buttons between Preferences and Start. The Problems button stays disabled and is therefore
  // missing from the expected order.
  for (QPushButton* b : PushButtons(w)) b->setEnabled(true);
  EXPECT_EQ(TabWalk(w),
            (std::vector<std::string>{"mapname", "browsebtn", "abortbtn", "prefbtn", "viewqbsp",
                                      "viewlight", "viewvis", "startbtn", "profilechooser"}));
}

TEST_F(MainWindowTest, EnterAndEscapePressNoButton) {
  Tmain w;
  ASSERT_TRUE(ShownActive(w));
  // A QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds pointers to
  // them.
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (QPushButton* b : PushButtons(w)) {
    // A disabled button ignores a press anyway; enabling it first makes a count of zero say
    // something about the keys.
    b->setEnabled(true);
    spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
  }
  Find<QLineEdit>(w, "mapname")->setFocus();
  // Return is the key of the main block and Enter that of the number pad. Qt reports them as two
  // different keys, so both are sent.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(Find<QLineEdit>(w, "mapname"), key);
  }
  for (const auto& spy : spies) EXPECT_EQ(spy->count(), 0);
  // This would also catch an abort raised by Escape without a click on the button, which the spies
  // could not see.
  EXPECT_FALSE(w.Stop().Aborted());
}

TEST_F(MainWindowTest, EnterPressesTheFocusedButtonAndEscapeDoesNot) {
  Tmain w;
  ASSERT_TRUE(ShownActive(w));
  for (QPushButton* b : PushButtons(w)) {
    SCOPED_TRACE(b->objectName().toStdString());
    b->setEnabled(true);
    // Only the key's effect is checked here; the handlers have tests of their own.
    QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
    // The spy has to come after the disconnect, which drops whatever is connected to the signal
    // and would cut off the spy too.
    QSignalSpy clicks(b, &QPushButton::clicked);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Escape);
    EXPECT_EQ(clicks.count(), 0);
    QTest::keyClick(b, Qt::Key_Return);
    QTest::keyClick(b, Qt::Key_Enter);
    // The count covers the whole sequence: none from Escape, then one each from Return and Enter.
    EXPECT_EQ(clicks.count(), 2);
  }
}

TEST_F(MainWindowTest, AButtonDisabledWithTheFocusLeavesTheMapFieldAlone) {
  // A run disables the button that started it while a tool runs; the keys
  // typed meanwhile reach the window at the next pump.
  const struct {
    const char* what;
    const char* button;
    std::function<void(Tmain&)> disable;
  } cases[] = {
      {"Start", "startbtn", [](Tmain& w) { w.SetStartEnabled(false); }},
      {"Abort", "abortbtn", [](Tmain& w) { w.SetAbortEnabled(false); }},
      {"View Output", "viewvis", [](Tmain& w) { w.SetViewEnabled(Stage::VIS, false); }},
  };
  // Each case gets a window of its own, since the keys and the disabled button of one would alter
  // the starting point of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tmain w;
    w.SetMapName("castle.map");
    ASSERT_TRUE(ShownActive(w));
    QPushButton* button = Find<QPushButton>(w, c.button);
    // Abort and View Output are disabled in a new window, and a disabled button cannot take the
    // focus.
    button->setEnabled(true);
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    c.disable(w);
    // Left to itself, Qt hands the focus of a disabled widget to the next one in the tab order.
    // Here the window must hold it instead, so that keys typed meanwhile land on no control.
    EXPECT_EQ(QApplication::focusWidget(), &w);
    // A line edit reached by way of the tab order selects its whole text, and the next character
    // typed would replace it. A selection here would show that the focus had passed through the
    // field.
    EXPECT_FALSE(Find<QLineEdit>(w, "mapname")->hasSelectedText());
    // Space would press a button that had received the focus, and the x would end up in the map
    // field if that had it. With the window holding the focus, the name stays castle.map.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    EXPECT_EQ(Find<QLineEdit>(w, "mapname")->text(), "castle.map");
    // Tab still leads into the controls.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), &w);
  }
}

// The state that a finished run leaves behind, so Browse has something to reset.
void SetRunState(Tmain& w) {
  // Each value set here differs from that of a new window: an empty name, hidden marks, the bar at
  // 0, Idle, Start enabled, Abort and View Output disabled. A reset that misses one of them, or a
  // cancel that touches one, therefore shows.
  w.SetMapName("old.map");
  for (Stage s : {Stage::QBSP, Stage::Light, Stage::VIS}) w.SetMark(s, MarkKind::Done);
  w.SetProgress(66);
  w.SetStatus("Light finished");
  w.SetStartEnabled(false);
  w.SetAbortEnabled(true);
  w.SetViewEnabled(Stage::QBSP, true);
}

// A bare name is looked for in the program folder: Browse keeps the folder
// of a map anywhere else, and sets the idle state.
TEST_F(MainWindowTest, BrowseKeepsTheFolderOfAMapOutsideTheProgramFolder) {
  const ScopedTempDir elsewhere;
  const std::string link = elsewhere.Path() + "program";
  // The link gives the program folder a second path. A choice made through it must still be cut
  // down to the bare name, so comparing the folder names as text is not enough. A map in the maps
  // folder below, on the other hand, keeps its full path.
  std::filesystem::create_directory_symlink(folder.Dir(), link);
  const struct {
    std::string chosen;
    std::string field;
  } cases[] = {
      {folder.Path("castle.map"), "castle.map"},
      {link + "/castle.map", "castle.map"},
      {"/home/mapper/levels/castle.map", "/home/mapper/levels/castle.map"},
      {folder.Path("maps/castle.map"), folder.Path("maps/castle.map")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    Tmain w;
    // The window is brought into the after-run state for each case, or the checks on the reset
    // would pass on the values of a new window.
    SetRunState(w);
    // The number beside the path is the index of the file filter that was in use when the file was
    // chosen.
    dialogs.QueueChoice(ChooserResult{c.chosen, 0});
    Find<QPushButton>(w, "browsebtn")->click();

    EXPECT_EQ(Find<QLineEdit>(w, "mapname")->text().toStdString(), c.field);
    EXPECT_EQ(w.MapName(), c.field);
    for (QLabel* mark : Marks(w)) EXPECT_TRUE(mark->isHidden());
    EXPECT_EQ(Find<QProgressBar>(w, "ProgressBar1")->value(), 0);
    EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(), "Idle");
    EXPECT_TRUE(Find<QPushButton>(w, "startbtn")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(w, "abortbtn")->isEnabled());
    // The View Output buttons stay as the run left them.
    EXPECT_TRUE(Find<QPushButton>(w, "viewqbsp")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(w, "viewlight")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(w, "viewvis")->isEnabled());
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

TEST_F(MainWindowTest, BrowseCancelledChangesNothing) {
  Tmain w;
  SetRunState(w);
  Find<QPushButton>(w, "browsebtn")->click();  // nothing queued: the chooser is cancelled

  // One recorded chooser proves that the click did open it, so the unchanged state below comes
  // from the cancel and not from a click without effect.
  ASSERT_EQ(dialogs.choosers.size(), 1u);
  EXPECT_EQ(Find<QLineEdit>(w, "mapname")->text(), "old.map");
  for (QLabel* mark : Marks(w)) EXPECT_FALSE(mark->isHidden());
  EXPECT_EQ(Find<QProgressBar>(w, "ProgressBar1")->value(), 66);
  EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(), "Light finished");
  EXPECT_FALSE(Find<QPushButton>(w, "startbtn")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(w, "abortbtn")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(w, "viewqbsp")->isEnabled());
}

TEST_F(MainWindowTest, BrowseStartsFromTheLastChoice) {
  Tmain w;
  dialogs.QueueChoice(ChooserResult{"/srv/maps/e1m1.map", 1});
  dialogs.QueueChoice(std::nullopt);
  dialogs.QueueChoice(std::nullopt);
  // One choice is followed by two cancels. The second chooser shows that the choice was kept, and
  // the third that the cancel in between did not wipe it.
  for (int i = 0; i < 3; ++i) w.browsebtnClick();

  // The requests are read by index below, so the count is asserted first.
  ASSERT_EQ(dialogs.choosers.size(), 3u);
  const ChooserRequest& first = dialogs.choosers[0];
  EXPECT_EQ(first.title, "Select MAP File to Process");
  EXPECT_EQ(first.filters, (std::vector<FileFilter>{{"3D MAPs", "*.map"}, {"All Files", "*.*"}}));
  EXPECT_EQ(first.filterIndex, 0);
  // A new window has no earlier choice to offer, so the first chooser gets an empty path and
  // filter 0.
  EXPECT_EQ(first.initialPath, "");
  EXPECT_TRUE(first.mustExist);
  // The next ones start from the chosen file and filter; a cancel forgets nothing.
  for (std::size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dialogs.choosers[i].initialPath, "/srv/maps/e1m1.map");
    EXPECT_EQ(dialogs.choosers[i].filterIndex, 1);
    EXPECT_EQ(dialogs.choosers[i].title, first.title);
    EXPECT_EQ(dialogs.choosers[i].filters, first.filters);
    EXPECT_TRUE(dialogs.choosers[i].mustExist);
  }
  EXPECT_EQ(Find<QLineEdit>(w, "mapname")->text(), "/srv/maps/e1m1.map");
}

TEST_F(MainWindowTest, AbortOnlyRaisesTheFlag) {
  Tmain w;
  // This also enables Abort, which is disabled in a new window; click() does nothing on a disabled
  // button.
  SetRunState(w);
  ASSERT_FALSE(w.Stop().Requested());
  Find<QPushButton>(w, "abortbtn")->click();
  EXPECT_TRUE(w.Stop().Aborted());
  // The stop request tells two reasons apart, and a click on Abort must raise the one without the
  // other.
  EXPECT_FALSE(w.Stop().Ending());
  // The click leaves the caption and both buttons as they were, so it does nothing to the display
  // beyond raising the flag.
  EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(), "Light finished");
  EXPECT_TRUE(Find<QPushButton>(w, "abortbtn")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(w, "startbtn")->isEnabled());
}

TEST_F(MainWindowTest, PreferencesOpenModallyOverTheWindow) {
  struct Case {
    const char* what;
    bool confirm;
  };
  for (const Case c : {Case{"cancelled", false}, Case{"confirmed", true}}) {
    SCOPED_TRACE(c.what);
    // The confirmed case leaves a settings file behind. Removing it first keeps the check on the
    // file's existence independent of the order of the cases.
    std::remove(folder.SettingsFile().c_str());
    Tmain w;
    w.show();
    // What the dialog looks like is copied out while it is up, because it no longer exists once
    // the click returns.
    std::string shownClass;
    QWidget* shownParent = nullptr;
    // Looks until the dialog is up, so a slow start cannot leave it open for ever.
    const auto answer = WhenShown<QDialog>([&](QDialog& dialog) {
      shownClass = dialog.metaObject()->className();
      shownParent = dialog.parentWidget();
      c.confirm ? dialog.accept() : dialog.reject();
    });
    // The dialog is modal, so this call returns only after the dialog is closed. The answer has to
    // be arranged beforehand, as no line of the test runs in the meantime.
    Find<QPushButton>(w, "prefbtn")->click();

    EXPECT_EQ(shownClass, "kiln::Tprefs");
    EXPECT_EQ(shownParent, &w);
    // Cancel stores nothing; OK stores the options, and so creates the file.
    EXPECT_EQ(SettingsFileExists(), c.confirm);
    // The dialog must be destroyed and not just hidden, or one more would hang on the window after
    // each visit.
    EXPECT_TRUE(w.findChildren<QDialog*>().isEmpty());
  }
}

// A case of the game button: the settings it starts from, the map field, and the arguments
// expected. With no QuakeCommand stored the game gets -nojoy, while a stored command takes its
// place and is split at the spaces. A map extension is dropped, so e1m1.map is passed as e1m1.
struct GameButtonCase {
  const char* what;
  std::map<std::string, std::string> settings;  // besides QuakePath
  std::string map;
  std::vector<std::string> args;  // what the game received
};

TEST_F(MainWindowTest, GameButtonStartsTheGameFromItsFolder) {
  const std::vector<GameButtonCase> cases = {
      {"no options stored", {}, "e1m1.map", {"-nojoy", "+map", "e1m1"}},
      {"options of its own",
       {{"QuakeCommand", "-game hipnotic -nosound"}},
       "maps/castle",
       {"-game", "hipnotic", "-nosound", "+map", "maps/castle"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedTempDir gameDir("kilnmark-game-");
    const std::string record = gameDir.Path() + "record.txt";
    // A script stands in for the game and writes down its working folder, followed by its
    // arguments, one entry each.
    WriteRecordingScript(gameDir.Path() + "quakespasm", record);
    // Otherwise the settings of the case before, such as its QuakeCommand, would still be in
    // force.
    std::remove(folder.SettingsFile().c_str());
    WriteSetting(kPreferences, "QuakePath", gameDir.Path() + "quakespasm");
    for (const auto& [key, value] : c.settings) WriteSetting(kPreferences, key, value);
    // Starting from the program folder makes the change of folder visible: the game's folder as
    // working directory can then only come from the click.
    std::filesystem::current_path(folder.Dir());
    Tmain w;
    w.SetMapName(c.map);

    Find<QToolButton>(w, "Quakerunbtn")->click();
    // The game runs as a process of its own and may write its record after the click has returned,
    // so the test waits for it.
    const auto game = WaitForRecord(record);
    // An empty record would make the reads of the first entry and the range after it invalid, so
    // the case stops here.
    ASSERT_FALSE(game.empty()) << "the game did not start";
    EXPECT_EQ(game[0] + "/", RealFolder(gameDir.Path()));
    EXPECT_EQ(std::vector<std::string>(game.begin() + 1, game.end()), c.args);
    // Outside a run the game's folder stays the working directory.
    EXPECT_EQ(RealFolder(std::filesystem::current_path().string()), RealFolder(gameDir.Path()));
    EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{});
    // The temporary folder is removed at the end of the pass. If it were still the working
    // directory then, later calls that ask for the current path would fail.
    std::filesystem::current_path(folder.Dir());  // before the game's folder goes
  }
}

// A game folder that cannot become the working directory. The make function sets up the obstacle
// inside a new temporary folder, and does nothing where the obstacle is that the folder is
// missing.
struct UnenterableGameCase {
  const char* what;
  std::function<void(const std::string& gameDir)> make;  // what stands in the way
  std::string folder;                                    // under the game's folder
};

TEST_F(MainWindowTest, GameFolderThatCannotBeEnteredIsReportedAndTheWindowGoesOn) {
  const std::vector<UnenterableGameCase> cases = {
      {"missing folder", [](const std::string&) {}, "gone/"},
      {"missing folder below a missing one", [](const std::string&) {}, "gone/deeper/"},
      {"a file where the folder should be",
       [](const std::string& dir) { WriteFile(dir + "plain", "not a folder"); }, "plain/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorded messages are compared as a whole below, so those of the previous case have to
    // go.
    dialogs.messages.clear();
    const ScopedTempDir gameDir("kilnmark-game-");
    c.make(gameDir.Path());
    const std::string unenterable = gameDir.Path() + c.folder;
    // The report carries the working-directory error's own message.
    std::string message;
    // The expected wording is taken from the same function the button's path depends on, so the
    // test does not fix the text of a system error. The failed call leaves the working directory
    // as it was.
    try {
      SetWorkingDirectory(unenterable);
    } catch (const InOutError& error) {
      message = error.what();
    }
    // The message is still empty if no exception came, which would mean that the folder is no
    // obstacle and the case tests nothing.
    ASSERT_FALSE(message.empty()) << "the folder could be entered";
    EXPECT_NE(message.find(unenterable), std::string::npos) << message;

    const std::string record = gameDir.Path() + "record.txt";
    WriteRecordingScript(gameDir.Path() + "quakespasm", record);
    std::remove(folder.SettingsFile().c_str());
    // A start of the game after the failed change would show LaunchProgram's
    // "was not found" notice as a second box.
    WriteSetting(kPreferences, "QuakePath", unenterable + "quakespasm");
    std::filesystem::current_path(folder.Dir());
    Tmain w;
    w.SetMapName("castle.map");

    Find<QToolButton>(w, "Quakerunbtn")->click();
    // Comparing the whole list also proves that there was one box and no more. The full stop is
    // added by the report; it is not part of the error's own message.
    EXPECT_EQ(
        dialogs.messages,
        (std::vector<MessageRequest>{{"Kilnmark", message + ".", MsgIcon::Stop, MsgButtons::Ok}}));
    EXPECT_EQ(RealFolder(std::filesystem::current_path().string()), RealFolder(folder.Dir()));

    // The window goes on: once the game is where QuakePath says, it starts.
    WriteSetting(kPreferences, "QuakePath", gameDir.Path() + "quakespasm");
    // The same window is used again without being rebuilt, so the changed path must be read at the
    // click and not kept from creation.
    Find<QToolButton>(w, "Quakerunbtn")->click();
    const auto game = WaitForRecord(record);
    ASSERT_FALSE(game.empty()) << "the game did not start after the error";
    EXPECT_EQ(game[0] + "/", RealFolder(gameDir.Path()));
    EXPECT_EQ(std::vector<std::string>(game.begin() + 1, game.end()),
              (std::vector<std::string>{"-nojoy", "+map", "castle"}));
    // The one box is still that of the failed attempt; the start that worked added none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    std::filesystem::current_path(folder.Dir());  // before the game's folder goes
  }
}

struct StageCase {
  Stage stage;
  const char* button;
  const char* mark;
};

// The table is built on the first call and shared after that. The reference stays valid for the
// rest of the program, so nested loops over it are fine.
const std::vector<StageCase>& StageCases() {
  static const std::vector<StageCase> cases = {
      {Stage::QBSP, "viewqbsp", "qcheck"},
      {Stage::Light, "viewlight", "lcheck"},
      {Stage::VIS, "viewvis", "vcheck"},
  };
  return cases;
}

// QImage counts two images of different formats as unequal in general, even when they look the
// same. Both sides are brought to this format before they are compared.
constexpr QImage::Format kArgb = QImage::Format_ARGB32;

TEST_F(MainWindowTest, BuildViewReachesEachStagesOwnControls) {
  Tmain w;
  for (const StageCase& c : StageCases()) {
    SCOPED_TRACE(static_cast<int>(c.stage));
    // A new window has no output window for a stage until NewOutputWindow makes one. Loading then
    // answers false and does not throw.
    EXPECT_EQ(w.OutputWindow(c.stage), nullptr);
    EXPECT_FALSE(w.LoadOutput(c.stage, folder.Path("missing.txt")));
    w.SetMark(c.stage, MarkKind::Done);
    w.SetViewEnabled(c.stage, true);
    // Looking at all three stages after changing one catches a call wired to the wrong stage's
    // mark or button, which a check on the changed stage alone might miss.
    for (const StageCase& other : StageCases()) {
      const bool same = other.stage == c.stage;
      EXPECT_EQ(Find<QLabel>(w, other.mark)->isHidden(), !same);
      EXPECT_EQ(Find<QPushButton>(w, other.button)->isEnabled(), same);
    }
    // The failure mark takes the tick's place, and the tick comes back.
    QLabel* mark = Find<QLabel>(w, c.mark);
    // The picture is fetched anew at each call, so one lambda serves for the state after every
    // change of the mark.
    const auto picture = [mark] { return mark->pixmap().toImage().convertToFormat(kArgb); };
    EXPECT_EQ(picture(), QImage(":/mainwindow/tick.png").convertToFormat(kArgb));
    w.SetMark(c.stage, MarkKind::Failed);
    // The main window is not shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the mark would appear once the window does.
    EXPECT_TRUE(mark->isVisibleTo(&w));
    EXPECT_EQ(picture(), QImage(":/mainwindow/cross.png").convertToFormat(kArgb));
    w.SetMark(c.stage, MarkKind::Done);
    EXPECT_EQ(picture(), QImage(":/mainwindow/tick.png").convertToFormat(kArgb));
    // The stage is put back to its idle state, because the next pass expects the other two marks
    // hidden and their buttons disabled.
    w.SetMark(c.stage, MarkKind::Hidden);
    w.SetViewEnabled(c.stage, false);
  }

  Find<QLineEdit>(w, "mapname")->setText(QString::fromUtf8("château.map"));
  // Names pass through the interface as UTF-8: the one character with the circumflex comes back as
  // the two bytes C3 A2.
  EXPECT_EQ(w.MapName(), "ch\xc3\xa2teau.map");
  w.SetStatus("Executing QBSP... and a status longer than the designed caption");
  EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(),
            "Executing QBSP... and a status longer than the designed caption");
  EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->size(), Find<QLabel>(w, "StatusCaption")->sizeHint());
  // A folder name that looks like markup is shown as it is, tags and all.
  const QString folderLike = "Copying BSP to /home/me/<b>quake</b>/id1/maps/";
  w.SetStatus(folderLike.toStdString());
  EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->size(), Find<QLabel>(w, "StatusCaption")->sizeHint());
  // A QLabel guesses by default whether its text is markup. If it took this one for markup, the
  // bold tags would vanish and the caption would be narrower than the full string measured here.
  EXPECT_GE(Find<QLabel>(w, "StatusCaption")->width(),
            Find<QLabel>(w, "StatusCaption")->fontMetrics().horizontalAdvance(folderLike));
  w.SetProgress(33);
  EXPECT_EQ(Find<QProgressBar>(w, "ProgressBar1")->value(), 33);
}

QString OutboxText(const Toutputform& window) {
  return window.outbox()->toPlainText();
}

TEST_F(MainWindowTest, ViewOutputShowsTheStagesCurrentWindow) {
  // The log has CRLF line ends, while the text read back from the window is compared with a bare
  // newline between the lines.
  WriteFile(folder.Path("log.txt"), "first line\r\nsecond line\r\n");
  Tmain w;
  w.show();
  for (const StageCase& c : StageCases()) {
    SCOPED_TRACE(static_cast<int>(c.stage));
    // The window must exist before it is given a title or a text, as these calls address it by its
    // stage.
    w.NewOutputWindow(c.stage);
    Toutputform* window = w.OutputWindow(c.stage);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    // Having no parent makes it a window in its own right, not one kept above the main window. It
    // also means that Qt's parent and child clean-up does not delete it; the main window has to
    // see to that.
    EXPECT_EQ(window->parent(), nullptr);
    EXPECT_TRUE(window->isHidden());
    w.SetOutputTitle(c.stage, "Output for this stage");
    EXPECT_EQ(window->windowTitle(), "Output for this stage");
    ASSERT_TRUE(w.LoadOutput(c.stage, folder.Path("log.txt")));
    w.SetViewEnabled(c.stage, true);

    Find<QPushButton>(w, c.button)->click();
    EXPECT_TRUE(window->isVisible());
    for (const StageCase& other : StageCases()) {
      // Stages later in the table have no window yet. The earlier ones were closed at the end of
      // their pass, so one that is visible now was opened by the wrong button.
      if (other.stage != c.stage && w.OutputWindow(other.stage)) {
        EXPECT_TRUE(w.OutputWindow(other.stage)->isHidden());
      }
    }

    // Closed, edited, shown again: the same window with its text.
    window->outbox()->appendPlainText("an edit");
    // Closing must hide the window without deleting it, or the pointer used in the next lines
    // would dangle and the edit would be lost.
    window->close();
    EXPECT_TRUE(window->isHidden());
    Find<QPushButton>(w, c.button)->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(w.OutputWindow(c.stage), window);
    // The start and the end are checked apart, which leaves open how many line breaks stand
    // between the log's last line and the edit.
    EXPECT_TRUE(OutboxText(*window).startsWith("first line\nsecond line"));
    EXPECT_TRUE(OutboxText(*window).endsWith("an edit"));
    window->close();
  }
}

TEST_F(MainWindowTest, NewRunsWindowReplacesTheOldOneWithoutDestroyingIt) {
  WriteFile(folder.Path("first.txt"), "first run");
  WriteFile(folder.Path("second.txt"), "second run");
  // A QPointer turns null when its object is destroyed, so it can tell whether the old window
  // still lives, which a plain pointer cannot.
  QPointer<Toutputform> old;
  {
    // The inner block ends the main window's life before the last check, which then finds out
    // whether the replaced output window was destroyed with it.
    Tmain w;
    w.NewOutputWindow(Stage::Light);
    ASSERT_TRUE(w.LoadOutput(Stage::Light, folder.Path("first.txt")));
    Toutputform& first = *w.OutputWindow(Stage::Light);
    old = &first;
    w.viewlightClick();
    ASSERT_TRUE(first.isVisible());

    w.NewOutputWindow(Stage::Light);
    ASSERT_NE(w.OutputWindow(Stage::Light), &first);
    ASSERT_TRUE(w.LoadOutput(Stage::Light, folder.Path("second.txt")));
    // This comes before the reference to the first window is used again, since reading through it
    // would be invalid if the window had been deleted.
    ASSERT_FALSE(old.isNull());
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(OutboxText(first), "first run");
    EXPECT_EQ(OutboxText(*w.OutputWindow(Stage::Light)), "second run");
    EXPECT_TRUE(w.OutputWindow(Stage::Light)->isHidden());
  }
  // Both went with the main window.
  EXPECT_TRUE(old.isNull());
}

TEST_F(MainWindowTest, StoredPlacementIsRestoredAtCreation) {
  // The entry names the top before the left: of 0 140 60 310 295, the 140 becomes y and the 60
  // becomes x, giving the point (60, 140).
  WriteFile(folder.SettingsFile(), "[Positions]\r\nMainForm=0 140 60 310 295\r\n");
  Tmain w;
  EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(60, 140));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindowTest, MalformedPlacementIsReportedAndTheDesignKept) {
  WriteFile(folder.SettingsFile(), "[Positions]\r\nMainForm=default\r\n");
  // The pointer lets the window be created inside the no-throw check and still be there for the
  // checks after it.
  std::unique_ptr<Tmain> w;
  ASSERT_NO_THROW(w = std::make_unique<Tmain>());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // The report quotes just the first character of the word default, the one at which reading a
  // number fails.
  EXPECT_EQ(dialogs.messages[0], (MessageRequest{"Kilnmark", "'d' is not a valid integer value.",
                                                 MsgIcon::Stop, MsgButtons::Ok}));
  EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(411, 223));
  EXPECT_EQ(w->size(), QSize(310, 326));
  // The failed placement must not keep the rest of creation from taking effect: the bar stands at
  // 0 and not at its designed 25.
  EXPECT_EQ(Find<QProgressBar>(*w, "ProgressBar1")->value(), 0);
  // Called again by hand, the failure travels to the caller.
  EXPECT_THROW(w->FormCreate(), ConvertError);
}

struct DestroyCase {
  const char* what;
  bool settingsFileExists;
  const char* map;
};

TEST_F(MainWindowTest, FormDestroyStoresPlacementOnlyWithASettingsFile) {
  const std::vector<DestroyCase> cases = {
      {"settings file present", true, "castle.map"},
      {"no settings file", false, "castle.map"},
      {"typed path, never used", true, "/home/mapper/ch\xc3\xa2teau.map"},
      {"empty field", false, ""},
  };
  for (const DestroyCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(folder.SettingsFile().c_str());
    // The file starts with a setting the window does not store here, so that the last check can
    // tell whether it survives.
    if (c.settingsFileExists) WriteFile(folder.SettingsFile(), "[Preferences]\r\nRunQBSP=True\r\n");
    {
      Tmain w;
      // The window is moved to x 50 and y 70, and the entry expected is 0 70 50 310 326: top,
      // left, width and height after the leading 0.
      w.move(50, 70);
      w.SetMapName(c.map);
      w.FormDestroy();
    }
    // The file has to be there in each case, even where it was missing at the start, because
    // storing the map name creates it.
    ASSERT_TRUE(SettingsFileExists());
    // The fallback text tells a missing entry from an empty one: for the empty field the result
    // must be an empty string, so the entry was written.
    EXPECT_EQ(ReadSetting(kPreferences, "CurrentMap", "<none>"), c.map);
    // Whether a file was present has to be settled before the map name is stored, as that creates
    // the file and would make the placement be stored each time.
    EXPECT_EQ(ReadSetting(kPositions, "MainForm", "<none>"),
              c.settingsFileExists ? "0 70 50 310 326" : "<none>");
    if (c.settingsFileExists) {
      EXPECT_EQ(ReadSetting(kPreferences, "RunQBSP", ""), "True");
    }
  }
}

TEST_F(MainWindowTest, FormDestroyFailsWhenTheSettingsCannotBeWritten) {
  // A folder where the settings file should be: nothing can be written there.
  std::filesystem::create_directory(folder.SettingsFile());
  Tmain w;
  w.SetMapName("castle.map");
  // The failure is passed on to the caller and not swallowed, so whoever calls this at the end of
  // the program has to deal with it.
  EXPECT_THROW(w.FormDestroy(), InOutError);
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheEventLoop) {
  // As in the program: an open output window alone does not keep the loop going.
  QApplication::setQuitOnLastWindowClosed(false);
  Tmain w;
  w.show();
  w.NewOutputWindow(Stage::QBSP);
  Toutputform& window = *w.OutputWindow(Stage::QBSP);
  const QPointer<Toutputform> output = &window;
  // The output window is opened so that a visible window remains when the main one closes; the
  // loop has to end in spite of it.
  w.viewqbspClick();
  ASSERT_TRUE(window.isVisible());
  EXPECT_FALSE(w.WasClosed());

  bool timedOut = false;
  // A delay of zero runs the close once the loop is turning. A request to quit made before exec()
  // would have no effect on it.
  QTimer::singleShot(0, &w, [&] { w.close(); });
  // Tied to a local so it cannot fire into a finished test.
  QObject watchdogContext;
  // If the close does not end the loop, this does so after ten seconds with exit code 1, and the
  // test fails rather than hangs.
  QTimer::singleShot(10000, &watchdogContext, [&] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(w.WasClosed());
  EXPECT_FALSE(w.isVisible());
  // Closed, not destroyed: the run that may still be going on keeps its windows.
  EXPECT_FALSE(output.isNull());
}

TEST_F(MainWindowTest, ClosedByTheUserCountsAsClosed) {
  Tmain w;
  w.show();
  EXPECT_FALSE(w.WasClosed());
  // close() returns true when the window accepted the event, so nothing held it back. No event
  // loop is needed for this.
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(w.WasClosed());
  EXPECT_TRUE(w.isHidden());
}

}  // namespace
}  // namespace kiln::test
