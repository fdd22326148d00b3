// SPDX-License-Identifier: GPL-3.0-or-later
// A stage's live output window while its tool runs, through the real process
// layer with the stand-in tool printing in steps the test sets going.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/mainunit.h"
#include "app/run/buildrun.h"
#include "output/outform.h"
#include "support/buildrunfixture.h"
#include "support/findcontrol.h"
#include "support/textcolour.h"
#include "util/base/files.h"
#include "util/logtext/terminaltext.h"

namespace kiln::test {
namespace {

constexpr const char* kRunningTitle =
    "Output from QBSP for MAP castle.map  File: QBSP.txt  (running)";
constexpr const char* kTitle = "Output from QBSP for MAP castle.map  File: QBSP.txt";

// What the test does while the run waits for the tool: each step acts once
// its condition holds, in order. A step that waits more than ten seconds
// fails the test and lets the tool run to its end.
class WhileToolRuns {
 public:
  struct Step {
    const char* what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  WhileToolRuns(const BuildRunSetup& setup, std::vector<Step> steps)
      : setup_(setup), steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(5);
  }
  // Sets the tool's piece K (2, 3, ...) going.
  void Go(int piece) const { WriteFile(setup_.folder.Path("qbsp.go" + std::to_string(piece)), ""); }
  // Empty once every step has acted; else the one that did not.
  std::string Missed() const { return next_ < steps_.size() ? steps_[next_].what : ""; }

 private:
  void Look() {
    if (next_ >= steps_.size()) return timer_.stop();
    if (since_ == Clock::time_point{}) since_ = Clock::now();
    Step& step = steps_[next_];
    if (step.ready()) {
      step.act();
      ++next_;
      since_ = {};
    } else if (Clock::now() - since_ > std::chrono::seconds(10)) {
      timer_.stop();
      for (int piece = 2; piece < 10; ++piece) Go(piece);
    }
  }
  using Clock = std::chrono::steady_clock;
  const BuildRunSetup& setup_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  Clock::time_point since_{};
  QTimer timer_;
};

// The output window on screen captioned as given, if any.
Toutputform* WindowTitled(const char* title) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<Toutputform*>(top);
    if (form && form->isVisible() && form->windowTitle() == QString::fromUtf8(title)) return form;
  }
  return nullptr;
}

int OutputWindowsOnScreen() {
  int count = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    count += qobject_cast<Toutputform*>(top) && top->isVisible();
  }
  return count;
}

std::string Lines(int from, int to) {
  std::string lines;
  for (int k = from; k < to; ++k) lines += "line " + std::to_string(k) + "\n";
  return lines;
}

// The stand-in's "pieces" key: each piece written as it reads them.
std::string Pieces(const std::vector<std::string>& pieces) {
  std::string list;
  for (const std::string& piece : pieces) {
    if (!list.empty()) list += '|';
    for (char c : piece) {
      switch (c) {
        case '\x1b':
          list += "\\e";
          break;
        case '\r':
          list += "\\r";
          break;
        case '\n':
          list += "\\n";
          break;
        case '\\':
        case '|':
          list += std::string("\\") + c;
          break;
        default:
          list += c;
      }
    }
  }
  return list;
}

std::string Text(const Toutputform* form) {
  return form ? form->outbox()->toPlainText().toStdString() : std::string("<no window>");
}

bool Following(const Toutputform& form) {
  const QScrollBar* bar = form.outbox()->verticalScrollBar();
  return bar->maximum() > 0 && bar->value() == bar->maximum();
}

// Turns the mouse wheel over the view, as the window system hands it over.
void WheelUp(QPlainTextEdit& view, int notches) {
  QWidget* viewport = view.viewport();
  const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
  QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
}

// A program folder with the stand-in tools and a main window on screen, for
// a run of QBSP alone; plain, so a table test makes a fresh one per row.
struct LiveRun : BuildRunSetup {
  LiveRun() {
    Stages(true, false, false);
    window.SetMapName("castle.map");
    window.show();
  }
  QPushButton* View(const char* name) { return Find<QPushButton>(window, name); }
  // The stand-in QBSP writes the pieces as the test sets them going.
  void PiecedQbsp(const std::vector<std::string>& pieces) {
    Tools({{"qbsp.pieces", Pieces(pieces)}, {"qbsp.piece_go", "1"}, {"qbsp.create", "bsp,prt"}});
  }
  // Once the tool has written its first piece, ending "[ 10%]": View Output
  // pressed, and the live window it opened.
  WhileToolRuns::Step OpenOnceWritten(QPointer<Toutputform>& live) {
    return {"the tool writes",
            [this] { return ReadFile(folder.Path("QBSP.txt")).ends_with("[ 10%]"); },
            [this, &live] {
              QTest::mouseClick(View("viewqbsp"), Qt::LeftButton);
              live = WindowTitled(kRunningTitle);
            }};
  }
  Tmain window;
};

class LiveOutputTest : public ::testing::Test, protected LiveRun {};

// Opened once the tool has written its first lines, the live window shows
// the whole log so far and then what follows, coloured and rewritten as
// every output window shows a log, following the end until the user scrolls
// up; it answers the user while the rest of the input waits. When the tool
// ends the stage's new window takes its place and size, and it goes.
TEST_F(LiveOutputTest, ShowsTheLogAsTheToolWritesItAndHandsOverAtTheEnd) {
  Tools({{"qbsp.pieces",
          Pieces({Lines(0, 80) + "\x1b[33mWARNING: brush 3\x1b[0m\n[ 10%]",
                  "\r\x1b[90m[ 60%]\x1b[0m", "\r[100%] done\n" + Lines(80, 160), "last\n", ""})},
         {"qbsp.piece_go", "1"},
         {"qbsp.create", "bsp,prt"}});
  const Rgb amber = ReadableColour(BasicColour(3), 0xFFFFFF);
  const Rgb grey = ReadableColour(BasicColour(8), 0xFFFFFF);
  const std::string shownFirst = Lines(0, 80) + "WARNING: brush 3\n[ 10%]";
  QLineEdit* field = Find<QLineEdit>(window, "mapname");
  QPointer<Toutputform> live;
  QRect placed;
  bool enabledDuringWait = false;
  bool othersDisabled = false;
  QString fieldDuringWait;
  WhileToolRuns* steps = nullptr;
  WhileToolRuns script(
      *this,
      {
          {"the tool writes its first piece",
           [&] { return ReadFile(folder.Path("QBSP.txt")).ends_with("[ 10%]"); },
           [&] {
             enabledDuringWait = View("viewqbsp")->isEnabled();
             othersDisabled = !View("viewlight")->isEnabled() && !View("viewvis")->isEnabled();
             QTest::mouseClick(View("viewqbsp"), Qt::LeftButton);
             live = WindowTitled(kRunningTitle);
           }},
          {"the live window shows the log so far", [&] { return live && Text(live) == shownFirst; },
           [&] {
             EXPECT_EQ(ColourAt(*live->outbox(), static_cast<int>(shownFirst.find("WARNING"))),
                       amber);
             EXPECT_TRUE(Following(*live)) << "not at the end of the text";
             // The rest of the program still waits for the tool.
             QTest::keyClicks(field, "x");
             fieldDuringWait = field->text();
             live->setGeometry(120, 140, 520, 260);
             steps->Go(2);
           }},
          {"a rewrite of the open line",
           [&] { return Text(live).ends_with("WARNING: brush 3\n[ 60%]"); },
           [&] {
             EXPECT_EQ(ColourAt(*live->outbox(), static_cast<int>(shownFirst.size()) - 3), grey);
             WheelUp(*live->outbox(), 5);
             EXPECT_FALSE(Following(*live)) << "the wheel did not scroll up during the wait";
             steps->Go(3);
           }},
          {"more lines after a scroll up", [&] { return Text(live).ends_with(Lines(150, 160)); },
           [&] {
             EXPECT_FALSE(Following(*live)) << "followed the end after the user scrolled up";
             EXPECT_TRUE(Contains(Text(live), "WARNING: brush 3\n[100%] done\n"));
             EXPECT_FALSE(Contains(Text(live), "[ 60%]"));
             live->outbox()->setFocus();
             QTest::keyClick(live->outbox(), Qt::Key_End, Qt::ControlModifier);
             EXPECT_TRUE(Following(*live)) << "Ctrl+End did not reach the end during the wait";
             steps->Go(4);
           }},
          {"following the end again", [&] { return Text(live).ends_with("last\n"); },
           [&] {
             EXPECT_TRUE(Following(*live));
             placed = live->frameGeometry();
             steps->Go(5);  // the tool ends
           }},
      });
  steps = &script;

  window.startbtnClick();

  ASSERT_EQ(script.Missed(), "") << "the live window is at " << Text(live);
  EXPECT_TRUE(enabledDuringWait) << "View Output was disabled while the tool ran";
  EXPECT_TRUE(othersDisabled) << "a stage that has not run offered its output";
  EXPECT_EQ(fieldDuringWait.toStdString(), "castle.map") << "typing acted during the wait";
  EXPECT_TRUE(live.isNull()) << "the live window stayed";
  Toutputform* output = window.OutputWindow(Stage::QBSP);
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(output->isVisible());
  EXPECT_EQ(output->windowTitle().toStdString(), kTitle);
  EXPECT_EQ(output->frameGeometry(), placed) << "not where the live window stood";
  EXPECT_EQ(OutputWindowsOnScreen(), 1);
  EXPECT_EQ(Text(output),
            Lines(0, 80) + "WARNING: brush 3\n[100%] done\n" + Lines(80, 160) + "last\n");
  EXPECT_TRUE(View("viewqbsp")->isEnabled());
  EXPECT_EQ(field->text().toStdString(), "castle.mapx") << "the typing held was lost";
}

// The output windows there are, on screen or not.
int OutputWindows() {
  int count = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    count += qobject_cast<Toutputform*>(top) != nullptr;
  return count;
}

// A log that the tool starts over, or that is replaced while it runs, starts
// the live text over with the new log.
TEST(LiveOutput, ALogStartedOverOrReplacedStartsTheTextOver) {
  const struct {
    const char* how;
    std::map<std::string, std::string> tool;
    std::function<void(LiveRun&)> startOver;
  } rows[] = {
      {"the tool starts its output over",
       {{"qbsp.pieces", Pieces({"old line\n\x1b[31m[ 10%]", "new line\n", ""})},
        {"qbsp.truncate_at", "2"}},
       [](LiveRun&) {}},
      {"the log replaced",
       {{"qbsp.pieces", Pieces({"old line\n\x1b[31m[ 10%]", "", ""})}},
       [](LiveRun& run) {
         DeleteFile(run.folder.Path("QBSP.txt"));
         WriteFile(run.folder.Path("QBSP.txt"), "new line\n");
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    LiveRun run;
    auto tool = row.tool;
    tool["qbsp.piece_go"] = "1";
    tool["qbsp.create"] = "bsp,prt";
    run.Tools(tool);
    QPointer<Toutputform> live;
    WhileToolRuns* steps = nullptr;
    WhileToolRuns script(
        run, {
                 {"the tool writes the old log",
                  [&] { return ReadFile(run.folder.Path("QBSP.txt")).ends_with("[ 10%]"); },
                  [&] {
                    QTest::mouseClick(run.View("viewqbsp"), Qt::LeftButton);
                    live = WindowTitled(kRunningTitle);
                  }},
                 {"the live window shows it", [&] { return Text(live) == "old line\n[ 10%]"; },
                  [&] {
                    row.startOver(run);
                    steps->Go(2);
                  }},
                 {"the live window starts over", [&] { return Text(live) == "new line\n"; },
                  [&] {
                    EXPECT_EQ(ColourAt(*live->outbox(), 0), 0x000000u) << "the old colour stayed";
                    steps->Go(3);
                  }},
             });
    steps = &script;

    run.window.startbtnClick();

    EXPECT_EQ(script.Missed(), "") << "the live window is at " << Text(live);
    EXPECT_EQ(Text(run.window.OutputWindow(Stage::QBSP)), "new line\n");
  }
}

// A live window never opened costs the run nothing it did not do before,
// and one closed before the end leaves nothing on screen: either way the
// stage's window is made, titled and loaded as ever, and View Output shows it.
TEST(LiveOutput, NeverOpenedOrClosedBeforeTheEndTheRunGoesAsBefore) {
  const struct {
    const char* how;
    bool open;
  } rows[] = {{"never opened", false}, {"opened, then closed", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    LiveRun run;
    run.Tools({{"qbsp.pieces", Pieces({"compiling\n[ 10%]", "\r[100%]\n"})},
               {"qbsp.piece_go", "1"},
               {"qbsp.create", "bsp,prt"}});
    const int windowsBefore = OutputWindows();
    bool enabled = false;
    WhileToolRuns* steps = nullptr;
    WhileToolRuns script(
        run,
        {
            {"the tool writes",
             [&] { return ReadFile(run.folder.Path("QBSP.txt")).ends_with("[ 10%]"); },
             [&] {
               enabled = run.View("viewqbsp")->isEnabled();
               if (row.open) QTest::mouseClick(run.View("viewqbsp"), Qt::LeftButton);
             }},
            {"the live window, if opened, shows it",
             [&] { return !row.open || Text(WindowTitled(kRunningTitle)) == "compiling\n[ 10%]"; },
             [&] {
               if (row.open) {
                 Toutputform* live = WindowTitled(kRunningTitle);
                 QTest::mouseClick(Find<QPushButton>(*live, "BitBtn1"), Qt::LeftButton);
                 EXPECT_FALSE(live->isVisible()) << "Close did not act during the wait";
               }
               EXPECT_EQ(OutputWindowsOnScreen(), 0);
               steps->Go(2);
             }},
        });
    steps = &script;

    run.window.startbtnClick();

    EXPECT_EQ(script.Missed(), "");
    EXPECT_TRUE(enabled);
    EXPECT_EQ(OutputWindowsOnScreen(), 0);
    EXPECT_EQ(OutputWindows(), windowsBefore + 1) << "a live window stayed behind";
    Toutputform* output = run.window.OutputWindow(Stage::QBSP);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->windowTitle().toStdString(), kTitle);
    EXPECT_EQ(Text(output), "compiling\n[100%]\n");
    ASSERT_TRUE(run.View("viewqbsp")->isEnabled());
    QTest::mouseClick(run.View("viewqbsp"), Qt::LeftButton);
    EXPECT_TRUE(output->isVisible());
    EXPECT_EQ(WindowTitled(kTitle), output);
  }
}

// Whether each output window, as it was shown, asked not to be activated.
class ShowingWatch final : public QObject {
 public:
  ShowingWatch() { QCoreApplication::instance()->installEventFilter(this); }
  std::map<const QObject*, bool> quiet;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* form = qobject_cast<Toutputform*>(object)) {
        quiet[form] = form->testAttribute(Qt::WA_ShowWithoutActivating);
      }
    }
    return false;
  }
};

// The stage's new window takes the live one's place, and the focus with it
// only when the user was in the live window: one who has gone to another
// program keeps working there, and no window of ours being active is what
// lets the run's end be told on the desktop. Qt's offscreen platform
// activates every window it shows, so there the test sees what the window
// asked for as it was shown.
TEST(LiveOutput, TheHandOverTakesTheFocusOnlyFromTheLiveWindow) {
  const struct {
    const char* where;
    bool elsewhere;  // the user went to another program's window
  } rows[] = {{"in the live window", false}, {"in another program", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.where);
    LiveRun run;
    run.PiecedQbsp({"compiling\n[ 10%]", "\r[100%]\n"});
    QWindow other;  // no widget of Kilnmark's
    QPointer<Toutputform> live;
    QRect placed;
    WhileToolRuns* steps = nullptr;
    WhileToolRuns script(run, {
                                  run.OpenOnceWritten(live),
                                  {"the live window shows it, active",
                                   [&] {
                                     return Text(live) == "compiling\n[ 10%]" &&
                                            QApplication::activeWindow() == live;
                                   },
                                   [&] {
                                     if (!row.elsewhere) return;
                                     other.show();
                                     other.requestActivate();
                                   }},
                                  {"the user is where the row puts him",
                                   [&] {
                                     return row.elsewhere
                                                ? QGuiApplication::focusWindow() == &other &&
                                                      QApplication::activeWindow() == nullptr
                                                : QApplication::activeWindow() == live;
                                   },
                                   [&] {
                                     placed = live->frameGeometry();
                                     steps->Go(2);
                                   }},
                              });
    steps = &script;
    ShowingWatch showings;

    run.window.startbtnClick();
    QCoreApplication::processEvents();

    ASSERT_EQ(script.Missed(), "");
    Toutputform* output = run.window.OutputWindow(Stage::QBSP);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(live.isNull()) << "the live window stayed";
    EXPECT_TRUE(output->isVisible());
    EXPECT_EQ(output->frameGeometry(), placed) << "not where the live window stood";
    ASSERT_EQ(showings.quiet.count(output), 1u);
    EXPECT_EQ(showings.quiet[output], row.elsewhere)
        << (row.elsewhere ? "shown to take the focus" : "shown not to take the focus");
    if (!row.elsewhere) {
      EXPECT_EQ(QApplication::activeWindow(), output) << "the focus did not go with the window";
    }
    EXPECT_FALSE(output->testAttribute(Qt::WA_ShowWithoutActivating))
        << "shown again later, it would not come to the front";
  }
}

// On screen with all the tool wrote, under the stage's title, editable.
void ExpectKeptAsAnyOutputWindow(const Toutputform& kept) {
  EXPECT_TRUE(kept.isVisible());
  EXPECT_EQ(kept.windowTitle().toStdString(), kTitle);
  EXPECT_EQ(Text(&kept), "compiling\n[ 10%]");
  EXPECT_FALSE(kept.outbox()->isReadOnly());
  EXPECT_TRUE(Find<QPushButton>(kept, "BitBtn2")->isEnabled());
}

// Abort while the live window is open ends the tool; with no log loaded
// there is nothing to hand over to, so the live window stays on screen with
// all the tool wrote, under the stage's title, editable like any other. A
// next run leaves it as a stage's old window; once the user closes it, before
// a next run or after, it goes.
TEST(LiveOutput, AbortLeavesTheLiveWindowWithAllTheToolWroteUntilTheUserClosesIt) {
  const struct {
    const char* when;
    bool nextRun;
  } rows[] = {{"closed after the aborted run", false}, {"closed after the next run", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.when);
    LiveRun run;
    run.PiecedQbsp({"compiling\n[ 10%]", "never written\n"});
    QPointer<Toutputform> live;
    WhileToolRuns script(
        run, {
                 run.OpenOnceWritten(live),
                 {"the live window shows it", [&] { return Text(live) == "compiling\n[ 10%]"; },
                  [&] { QTest::mouseClick(run.View("abortbtn"), Qt::LeftButton); }},
             });

    run.window.startbtnClick();

    ASSERT_EQ(script.Missed(), "");
    EXPECT_EQ(Find<QLabel>(run.window, "StatusCaption")->text().toStdString(),
              "Compilation aborted...");
    Toutputform* const kept = live.data();
    ASSERT_NE(kept, nullptr);
    ExpectKeptAsAnyOutputWindow(*kept);
    EXPECT_FALSE(run.View("viewqbsp")->isEnabled()) << "no log was loaded, yet View Output is on";

    if (row.nextRun) {
      run.Tools({{"qbsp.stdout", "second run"}, {"qbsp.create", "bsp,prt"}});
      run.window.startbtnClick();
      EXPECT_EQ(Text(run.window.OutputWindow(Stage::QBSP)), "second run\n");
    }
    QCoreApplication::processEvents();
    ASSERT_FALSE(live.isNull()) << "went while on screen";
    QTest::mouseClick(Find<QPushButton>(*live, "BitBtn1"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return live.isNull(); })) << "a closed live window stayed";
  }
}

// A tool that writes its log faster than the live window reads it, far past
// what any window loads: the live window kept on screen after the run reads
// on to the log's end while the program goes on, and then says no more than
// the stage's title.
TEST(LiveOutput, KeptOnScreenAfterAFastToolItReadsTheLogToItsEnd) {
  LiveRun run;
  constexpr long kLines = 4'300'800;  // lines of 64 bytes: past the 256 MB a window loads
  run.Tools({{"qbsp.stdout_bytes", std::to_string(kLines * 64)},
             {"qbsp.sleep_ms", "1500"},
             {"qbsp.create", "bsp,prt"}});
  QPointer<Toutputform> live;
  WhileToolRuns script(
      run, {{"the tool writes",
             [&] {
               std::error_code none;
               return std::filesystem::file_size(run.folder.Path("QBSP.txt"), none) > 0 && !none;
             },
             [&] {
               QTest::mouseClick(run.View("viewqbsp"), Qt::LeftButton);
               live = WindowTitled(kRunningTitle);
             }}});

  run.window.startbtnClick();

  ASSERT_EQ(script.Missed(), "");
  ASSERT_FALSE(live.isNull());
  EXPECT_EQ(live->windowTitle().toStdString(),
            std::string(kTitle) + "  (reading the rest of the log)");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return live && live->windowTitle().toStdString() == kTitle; }, 120'000))
      << (live ? live->windowTitle().toStdString() : "the window went");
  ASSERT_FALSE(live.isNull());
  const QTextDocument& doc = *live->outbox()->document();
  EXPECT_EQ(doc.characterCount() - 1, kLines * 64) << "not all of the log";
  const std::string last(63, static_cast<char>('a' + (kLines - 1) % 26));
  EXPECT_TRUE(doc.lastBlock().previous().text().endsWith(QString::fromStdString(last)))
      << "ends on a line cut in half";
  EXPECT_FALSE(live->outbox()->isReadOnly());
}

}  // namespace
}  // namespace kiln::test
