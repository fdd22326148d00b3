// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's loop in the main window: F5 and Ctrl+F5 from every window
// of ours, Shift+Start and the Start button's "Full build", and compile on
// save, through the real process layer with the stand-in tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/loop/mapwatcher.h"
#include "app/mainunit.h"
#include "app/run/buildrun.h"
#include "fixtures/map_fixture.h"
#include "output/outform.h"
#include "prefs/prefsunit.h"
#include "support/buildrunfixture.h"
#include "support/findcontrol.h"
#include "support/whenmodal.h"
#include "support/whenprefs.h"
#include "util/base/files.h"

namespace kiln::test {
namespace {

constexpr int kCapMs = 20000;

void Activate(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// A key pressed as the window system hands it over: to the window that is active.
void Press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers held = Qt::NoModifier) {
  QTest::keyClick(window.windowHandle(), key, held);
}

// A click on a control as the window system hands it over.
void ClickThroughWindow(QWidget& control, Qt::MouseButton button,
                        Qt::KeyboardModifiers held = Qt::NoModifier) {
  QWidget* top = control.window();
  QTest::mouseClick(top->windowHandle(), button, held, control.mapTo(top, control.rect().center()));
}

// The menu the right button opens on Start, and its "Full build" chosen in it.
std::vector<std::string> ChooseFullBuild(QPushButton& start) {
  std::vector<std::string> offered;
  WhenModal choose([] { return QApplication::activePopupWidget(); },
                   [&](QWidget& popup) {
                     auto& menu = static_cast<QMenu&>(popup);
                     QAction* full = nullptr;
                     for (QAction* action : menu.actions()) {
                       offered.push_back(action->text().toStdString());
                       if (action->text() == "Full build") full = action;
                     }
                     if (!full) {
                       menu.close();
                       return;
                     }
                     QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier,
                                       menu.actionGeometry(full).center());
                   });
  ClickThroughWindow(start, Qt::RightButton);
  EXPECT_EQ(choose.runs, 1) << "no menu opened";
  return offered;
}

std::vector<std::string> Names(const std::vector<StandinCall>& calls) {
  std::vector<std::string> names;
  for (const StandinCall& call : calls) names.push_back(call.name);
  return names;
}

bool Holds(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

// Serves events until the runs have made this many tool calls and none is under way.
bool RunsEnded(const BuildRunSetup& setup, std::size_t calls) {
  return QTest::qWaitFor([&] { return !BuildRunning() && setup.ToolCalls().size() >= calls; },
                         kCapMs);
}

// Serves events for longer than a save takes to be told, so a run it would
// start has started.
void ServeBeyondTheQuietTime() {
  QTest::qWait(kMapQuietMs * 2 + 300);
}

// Calls act from the event loop, as a handler reached during the wait for a
// tool, once the tool has written its pid file.
class WhileRunning {
 public:
  WhileRunning(const BuildRunSetup& setup, const std::string& tool, std::function<void()> act) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &setup, tool, act = std::move(act)] {
      if (!Exists(setup.folder.Path(tool + ".pid"))) return;
      timer_.stop();
      acted = true;
      act();
    });
    timer_.start(5);
  }
  bool acted = false;

 private:
  QTimer timer_;
};

// The game's arguments, once it has started (empty when it did not).
std::vector<std::string> GameStarted(const BuildRunSetup& setup) {
  std::vector<std::string> lines = WaitForRecord(setup.GameRecord());
  if (!lines.empty()) lines.erase(lines.begin());  // its working directory
  return lines;
}
const std::vector<std::string> kCastle = {"-nojoy", "+map", "castle"};

// How a run is started from the main window.
struct Starter {
  const char* how;
  std::function<void(Tmain&)> start;
  bool game;  // the game starts at the end, RunQuakeAfter off
  bool full;  // a full build even where a quick rebuild would do
};

const Starter kStarters[] = {
    {"Start",
     [](Tmain& w) { ClickThroughWindow(*Find<QPushButton>(w, "startbtn"), Qt::LeftButton); }, false,
     false},
    {"F5", [](Tmain& w) { Press(w, Qt::Key_F5); }, true, false},
    {"Ctrl+F5", [](Tmain& w) { Press(w, Qt::Key_F5, Qt::ControlModifier); }, true, true},
    {"Shift+Start",
     [](Tmain& w) {
       ClickThroughWindow(*Find<QPushButton>(w, "startbtn"), Qt::LeftButton, Qt::ShiftModifier);
     },
     false, true},
    {"the Start button's Full build",
     [](Tmain& w) {
       EXPECT_EQ(ChooseFullBuild(*Find<QPushButton>(w, "startbtn")),
                 std::vector<std::string>{"Full build"});
     },
     false, true},
};

// Each way of starting a run, on a map whose last run left everything a quick
// rebuild of the entities needs: F5 and Ctrl+F5 start the game at the end,
// whatever RunQuakeAfter says; Ctrl+F5, Shift+Start and "Full build" build
// everything anew.
TEST(MainWindowLoop, EachWayOfStartingARunGivesItsKindOfRunAndGame) {
  for (const Starter& starter : kStarters) {
    SCOPED_TRACE(starter.how);
    BuildRunSetup setup;
    setup.Stages(true, true, true);
    setup.Set("RunQuakeAfter", "False");
    setup.Tools({{"qbsp.create", "bsp,prt"}});
    WriteFile(setup.folder.Path("castle.map"), RoomMap());
    Tmain w;
    w.SetMapName("castle.map");
    Activate(w);
    w.startbtnClick();
    ASSERT_EQ(setup.ToolCalls().size(), 3u);
    ASSERT_FALSE(Exists(setup.GameRecord()));

    starter.start(w);
    ASSERT_TRUE(RunsEnded(setup, 4));

    const std::vector<StandinCall> calls = setup.ToolCalls();
    const std::vector<StandinCall> second(calls.begin() + 3, calls.end());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0].name, "qbsp");
    if (starter.full) {
      EXPECT_EQ(Names(second), (std::vector<std::string>{"qbsp", "light", "vis"}));
      EXPECT_FALSE(Holds(second[0].args, "-onlyents"));
    } else {
      EXPECT_EQ(Names(second), (std::vector<std::string>{"qbsp", "light"}));
      EXPECT_TRUE(Holds(second[0].args, "-onlyents"));
    }
    EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(), "Compilation Complete - No errors");
    if (starter.game) {
      EXPECT_EQ(GameStarted(setup), kCastle);
    } else {
      QTest::qWait(200);
      EXPECT_FALSE(Exists(setup.GameRecord())) << "a game was started";
    }
    w.close();
  }
}

// A leak leaves Start disabled until a map is chosen again; the designer who
// has mended the map in the editor compiles again with F5 all the same.
TEST_F(BuildRunTest, F5RunsAfterALeakLeftStartDisabled) {
  Stages(true, false, false);
  Tools({{"qbsp.create", "pts"}});
  dialogs.QueueAnswer(MsgResult::No);
  Tmain w;
  w.SetMapName("castle.map");
  Activate(w);
  w.startbtnClick();
  ASSERT_EQ(Find<QLabel>(w, "StatusCaption")->text(), "Error - No BSP Created, PTS file exists...");
  ASSERT_FALSE(Find<QPushButton>(w, "startbtn")->isEnabled());

  Tools({{"qbsp.create", "bsp,prt"}});
  Press(w, Qt::Key_F5);
  ASSERT_TRUE(RunsEnded(*this, 2));
  EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(), "Compilation Complete - No errors");
  EXPECT_TRUE(Find<QPushButton>(w, "startbtn")->isEnabled());
  EXPECT_EQ(GameStarted(*this), kCastle);
  w.close();
}

// A run that failed starts no game, even from F5. Disabled: the run still
// starts the game after a failed tool once the level was copied.
TEST_F(BuildRunTest, F5StartsTheGameOnlyAfterARunThatSucceeded) {
  Stages(true, false, false);
  Tools({{"qbsp.exit", "1"}, {"qbsp.create", "bsp,prt"}});
  Tmain w;
  w.SetMapName("castle.map");
  Activate(w);
  Press(w, Qt::Key_F5);
  ASSERT_TRUE(RunsEnded(*this, 1));
  EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(),
            "Compilation Failed - QBSP exited with code 1");
  QTest::qWait(200);
  EXPECT_FALSE(Exists(GameRecord())) << "a game was started after a failed run";
  w.close();
}

// The stage's output window, and a live window left on screen by an aborted
// run, hand F5 and Ctrl+F5 to the main window.
TEST_F(BuildRunTest, TheKeysWorkFromTheOutputWindowAndALiveWindow) {
  Stages(true, false, false);
  Set("RunQuakeAfter", "False");
  Tools({{"qbsp.create", "bsp,prt"},
         {"qbsp.record_pid", "1"},
         {"qbsp.child", "1"},
         {"qbsp.stdout", "begun"},
         {"qbsp.wait_for", "go"}});
  Tmain w;
  w.SetMapName("castle.map");
  Activate(w);
  // The first run is aborted while its live window is open: the window stays.
  OnceStarted abort(
      *this, "qbsp",
      [&] {
        QTest::mouseClick(Find<QPushButton>(w, "viewqbsp"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(w, "abortbtn"), Qt::LeftButton);
      },
      "QBSP.txt");
  w.startbtnClick();
  ASSERT_TRUE(abort.acted);
  ASSERT_EQ(Find<QLabel>(w, "StatusCaption")->text(), "Compilation aborted...");
  Toutputform* live = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* form = qobject_cast<Toutputform*>(top); form && form->isVisible()) live = form;
  }
  ASSERT_NE(live, nullptr) << "the aborted run left no live window";
  // No helper left behind this time: it would hold the folder for a minute.
  Tools({{"qbsp.create", "bsp,prt"}});

  Activate(*live);
  Press(*live, Qt::Key_F5);
  ASSERT_TRUE(RunsEnded(*this, 2));
  EXPECT_EQ(Names(ToolCalls()), (std::vector<std::string>{"qbsp", "qbsp"}));
  EXPECT_EQ(GameStarted(*this), kCastle);
  DeleteFile(GameRecord());

  w.viewqbspClick();
  Toutputform* output = w.OutputWindow(Stage::QBSP);
  ASSERT_NE(output, nullptr);
  Activate(*output);
  Press(*output, Qt::Key_F5, Qt::ControlModifier);
  ASSERT_TRUE(RunsEnded(*this, 3));
  EXPECT_EQ(Names(ToolCalls()), (std::vector<std::string>{"qbsp", "qbsp", "qbsp"}));
  EXPECT_EQ(GameStarted(*this), kCastle);
  EXPECT_TRUE(dialogs.messages.empty());
  w.close();
}

// Pressed while a tool runs, in the main window or in the running stage's
// live window, the keys do nothing: not then, and not once the run is over.
TEST(MainWindowLoop, TheKeysDuringARunStartNothingThenOrLater) {
  const struct {
    const char* what;
    std::function<void(const BuildRunSetup&, Tmain&)> end;
    const char* status;
  } rows[] = {
      {"the tool ends", [](const BuildRunSetup& s, Tmain&) { WriteFile(s.folder.Path("go"), ""); },
       "Compilation Complete - No errors"},
      // Nothing pumps between the aborted tool and the end of the run.
      {"Abort ends it",
       [](const BuildRunSetup&, Tmain& w) {
         QTest::mouseClick(Find<QPushButton>(w, "abortbtn"), Qt::LeftButton);
       },
       "Compilation aborted..."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    BuildRunSetup setup;
    setup.Stages(true, false, false);
    setup.Tools({{"qbsp.create", "bsp,prt"}, {"qbsp.record_pid", "1"}, {"qbsp.wait_for", "go"}});
    Tmain w;
    w.SetMapName("castle.map");
    Activate(w);
    WhileRunning press(setup, "qbsp", [&] {
      Press(w, Qt::Key_F5);
      Press(w, Qt::Key_F5, Qt::ControlModifier);
      QTest::mouseClick(Find<QPushButton>(w, "viewqbsp"), Qt::LeftButton);
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<Toutputform*>(top);
        if (!form || !form->isVisible()) continue;
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        Press(*form, Qt::Key_F5);
        Press(*form, Qt::Key_F5, Qt::ControlModifier);
      }
      row.end(setup, w);
    });
    w.startbtnClick();
    ASSERT_TRUE(press.acted);
    // The event loop goes on after the run: what was held must not start anything then.
    QTest::qWait(300);
    EXPECT_EQ(setup.ToolCalls().size(), 1u);
    EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(), row.status);
    EXPECT_FALSE(Exists(setup.GameRecord()));
    w.close();
  }
}

// ---------------------------------------------------------------- compile on save

class CompileOnSaveTest : public BuildRunTest {
 protected:
  void SetUp() override {
    Stages(true, false, false);
    Set("CompileOnSave", "True");
    Set("RunQuakeAfter", "False");
    Tools({{"qbsp.create", "bsp,prt"}});
    WriteFile(map, RoomMap());
  }
  // Writes a new file beside the map and renames it over the map, as many
  // editors save.
  void SaveByRename(const std::string& text) const {
    WriteFile(map + ".part", text);
    ASSERT_EQ(std::rename((map + ".part").c_str(), map.c_str()), 0);
  }
  std::string Status() const { return Find<QLabel>(*w, "StatusCaption")->text().toStdString(); }
  std::size_t QbspCalls() const {
    const std::vector<std::string> names = Names(ToolCalls());
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), "qbsp"));
  }
  // The window comes after the settings: it follows the option from its start.
  void Open() {
    w = std::make_unique<Tmain>();
    w->SetMapName("castle.map");
    w->show();
  }
  void TearDown() override {
    if (w) w->close();
  }

  std::string map = folder.Path("castle.map");
  std::unique_ptr<Tmain> w;
};

// A save by a rename over the map starts one run, as F5 does (the game at
// its end); a save in place does the same.
TEST_F(CompileOnSaveTest, ASaveStartsOneRunAsF5Does) {
  Open();
  ServeBeyondTheQuietTime();
  EXPECT_EQ(ToolCalls().size(), 0u) << "a run started without a save";

  SaveByRename(RoomMap() + "{\n\"classname\" \"light\"\n\"origin\" \"0 0 128\"\n}\n");
  ASSERT_TRUE(RunsEnded(*this, 1));
  ServeBeyondTheQuietTime();
  EXPECT_EQ(QbspCalls(), 1u);
  EXPECT_EQ(ToolCalls()[0].args.back(), "castle.map");
  EXPECT_EQ(Status(), "Compilation Complete - No errors");
  EXPECT_EQ(GameStarted(*this), kCastle);

  WriteFile(map, RoomMap());
  ASSERT_TRUE(RunsEnded(*this, 2));
  ServeBeyondTheQuietTime();
  EXPECT_EQ(QbspCalls(), 2u);
}

// Saves close together (an editor that writes in steps) are one save.
TEST_F(CompileOnSaveTest, TwoQuickSavesGiveOneRun) {
  Open();
  SaveByRename(RoomMap() + "// first\n");
  QTest::qWait(100);
  SaveByRename(RoomMap() + "// second\n");
  ASSERT_TRUE(RunsEnded(*this, 1));
  ServeBeyondTheQuietTime();
  EXPECT_EQ(QbspCalls(), 1u);
}

// Saves while a run is under way give exactly one more run once it has
// ended, however many there were.
TEST_F(CompileOnSaveTest, SavesDuringARunGiveExactlyOneMore) {
  Tools({{"qbsp.create", "bsp,prt"}, {"qbsp.record_pid", "1"}, {"qbsp.wait_for", "go"}});
  Open();
  // While the first run's QBSP waits: two saves, each told on its own, then
  // QBSP may end.
  std::size_t callsDuringTheRun = 0;
  QObject scope;
  const int told = kMapQuietMs * 2 + 300;
  WhileRunning during(*this, "qbsp", [&] {
    SaveByRename(RoomMap() + "// during, first\n");
    QTimer::singleShot(told, &scope, [&] { SaveByRename(RoomMap() + "// during, second\n"); });
    QTimer::singleShot(told * 2, &scope, [&] {
      callsDuringTheRun = QbspCalls();
      WriteFile(folder.Path("go"), "");
    });
  });
  SaveByRename(RoomMap() + "// first\n");
  ASSERT_TRUE(RunsEnded(*this, 2));
  EXPECT_TRUE(during.acted);
  EXPECT_EQ(callsDuringTheRun, 1u) << "a run started inside the run";
  ServeBeyondTheQuietTime();
  EXPECT_EQ(QbspCalls(), 2u);
  EXPECT_EQ(Status(), "Compilation Complete - No errors");
}

// A map that is gone, or saved so that it no longer reads as a map, is told
// in the status line and starts nothing; saved whole again, it compiles.
TEST_F(CompileOnSaveTest, AMapGoneOrBrokenIsToldAndStartsNothing) {
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string status;
  } rows[] = {
      {"deleted", [this] { DeleteFile(map); }, "Map file not found - compile on save waits for it"},
      {"saved halfway",
       [this] {
         SaveByRename(
             "{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1\n");
       },
       "The map does not read as a map: line 4: the file ends inside a brush"},
      {"emptied", [this] { WriteFile(map, ""); },
       "The map does not read as a map: it holds no entity"},
  };
  Open();
  std::size_t runs = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    row.spoil();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status() == row.status; }, kCapMs)) << Status();
    ServeBeyondTheQuietTime();
    EXPECT_EQ(QbspCalls(), runs) << "a run started";
    EXPECT_EQ(Status(), row.status);

    SaveByRename(RoomMap());
    ASSERT_TRUE(RunsEnded(*this, ++runs));
    EXPECT_EQ(Status(), "Compilation Complete - No errors");
  }
}

// The option off watches nothing; turned on in the preferences, the map is
// watched from their close on, and turned off again, no more.
TEST_F(CompileOnSaveTest, ThePreferencesTurnItOnAndOff) {
  Set("CompileOnSave", "False");
  Open();
  SaveByRename(RoomMap() + "// off\n");
  ServeBeyondTheQuietTime();
  EXPECT_EQ(ToolCalls().size(), 0u);

  const auto turn = [&](bool on) {
    auto ok = WhenPrefsShown([on](Tprefs& d) {
      d.compileonsave()->setChecked(on);
      Find<QPushButton>(d, "BitBtn3")->click();
    });
    w->prefbtnClick();
    EXPECT_EQ(ok.runs, 1);
  };
  turn(true);
  SaveByRename(RoomMap() + "// on\n");
  ASSERT_TRUE(RunsEnded(*this, 1));

  turn(false);
  SaveByRename(RoomMap() + "// off again\n");
  ServeBeyondTheQuietTime();
  EXPECT_EQ(QbspCalls(), 1u);
}

// The map watched is the one the map field names, as it changes.
TEST_F(CompileOnSaveTest, TheWatchFollowsTheMapField) {
  const std::string other = folder.Path("keep.map");
  WriteFile(other, RoomMap());
  Open();
  w->SetMapName("keep.map");
  SaveByRename(RoomMap() + "// not the one named\n");
  ServeBeyondTheQuietTime();
  EXPECT_EQ(ToolCalls().size(), 0u);

  WriteFile(other, RoomMap() + "// the one named\n");
  ASSERT_TRUE(RunsEnded(*this, 1));
  EXPECT_EQ(ToolCalls()[0].args.back(), "keep.map");

  // A path typed in full is watched where it points.
  w->SetMapName(map);
  SaveByRename(RoomMap() + "// named by its path\n");
  ASSERT_TRUE(RunsEnded(*this, 2));
  EXPECT_EQ(ToolCalls()[1].args.back(), map);
}

}  // namespace
}  // namespace kiln::test
