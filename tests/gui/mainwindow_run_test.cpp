// SPDX-License-Identifier: GPL-3.0-or-later
// The main window while a run is under way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>

#include "app/mainunit.h"
#include "app/run/buildrun.h"
#include "output/outform.h"
#include "platform/handler.h"
#include "seams/eventpumpseam.h"
#include "support/buildrunfixture.h"
#include "support/findcontrol.h"
#include "support/runningprocess.h"
#include "util/base/files.h"
#include "util/face/eventpump.h"

namespace kiln::test {
namespace {

struct ClosedRun {
  bool runReturned = false;
  bool loopEnded = false;  // false: the watchdog had to end it
};

// Starts a run from inside the event loop and tells whether the event loop
// ended after the run; what closes the window is the caller's.
ClosedRun RunInsideTheEventLoop(Tmain& w) {
  QApplication::setQuitOnLastWindowClosed(false);  // as start-up sets it
  ClosedRun result;
  QObject scope;
  QTimer::singleShot(0, &scope, [&] {
    RunHandler([&] { w.startbtnClick(); });
    result.runReturned = true;
  });
  result.loopEnded = true;
  QTimer::singleShot(20000, &scope, [&] {
    result.loopEnded = false;
    QCoreApplication::exit(1);
  });
  QApplication::exec();
  return result;
}

// The first pump of the run (after QBSP's log has loaded) runs first.
class AtFirstPump {
 public:
  explicit AtFirstPump(std::function<void()> act) {
    UseEventPump([this, act = std::move(act)](int) {
      if (!done_) {
        done_ = true;
        act();
      }
      QCoreApplication::processEvents();
    });
  }
  ~AtFirstPump() { UseEventPump({}); }
  AtFirstPump(const AtFirstPump&) = delete;
  AtFirstPump& operator=(const AtFirstPump&) = delete;

 private:
  bool done_ = false;
};

void SleepingQbsp(BuildRunSetup& setup) {
  setup.Stages(true, true, true);
  setup.Tools({{"qbsp.record_pid", "1"},
               {"qbsp.child", "1"},
               {"qbsp.stdout", "begun"},
               {"qbsp.sleep_ms", "60000"}});
}

// Closing the main window while a tool runs ends the tool's whole group
// first; the run then ends as an aborted one (no box, no later stage) and
// the event loop ends after it.
TEST_F(BuildRunTest, ClosingWhileAToolRunsEndsItsGroupAndThenTheProgram) {
  SleepingQbsp(*this);
  Tmain w;
  w.SetMapName("castle.map");
  w.show();
  OnceStarted close(
      *this, "qbsp", [&] { w.close(); }, "QBSP.txt");

  const ClosedRun run = RunInsideTheEventLoop(w);

  EXPECT_TRUE(close.acted);
  EXPECT_TRUE(run.runReturned);
  EXPECT_TRUE(run.loopEnded) << "the event loop did not end after the run";
  EXPECT_TRUE(ProcessesRunning(folder.Path("qbsp")).empty());
  EXPECT_EQ(ToolCalls().size(), 1u);
  EXPECT_EQ(ReadFile(folder.Path("QBSP.txt")), "begun\n");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(BuildRunning());
}

// Closed at a pumping point the run carries on to its next look at the
// flag: QBSP's checks still run and their box still waits for the user, but
// no later tool starts, and the event loop ends once the run has returned.
TEST_F(BuildRunTest, ClosingAtAPumpKeepsItsBoxesWaitingAndEndsAfterIt) {
  Stages(true, true, false);
  Tools({{"qbsp.stdout", "no level"}});  // leaves no .bsp: the "no level" box follows
  Tmain w;
  w.SetMapName("castle.map");
  w.show();
  int boxResult = -1;
  dialogs.onMessage = [&](const MessageRequest&) {
    // A modal loop like the real box's: it must run until it is answered.
    QDialog box;
    QTimer::singleShot(20, &box, [&box] { box.done(42); });
    boxResult = box.exec();
  };
  AtFirstPump close([&] { w.close(); });

  const ClosedRun run = RunInsideTheEventLoop(w);

  EXPECT_TRUE(w.WasClosed());
  EXPECT_TRUE(run.runReturned);
  EXPECT_TRUE(run.loopEnded) << "the event loop did not end after the run";
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kNoLevel.text);
  EXPECT_EQ(boxResult, 42);
  EXPECT_EQ(ToolCalls().size(), 1u);
  EXPECT_FALSE(BuildRunning());
}

// A run that ends with an escaping error after the close still ends the program.
TEST_F(BuildRunTest, ClosingDuringARunThatFailsStillEndsTheEventLoop) {
  Stages(true, false, false);
  Tools({{"qbsp.stdout", "no level"}});
  Tmain w;
  w.SetMapName("castle.map");
  w.show();
  // The box fails; the report of that failure is a box too, and shows.
  bool failed = false;
  dialogs.onMessage = [&](const MessageRequest&) {
    if (std::exchange(failed, true)) return;
    throw std::runtime_error("box failed");
  };
  AtFirstPump close([&] { w.close(); });

  const ClosedRun run = RunInsideTheEventLoop(w);

  EXPECT_TRUE(run.loopEnded) << "the event loop did not end after the failed run";
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[1].text, "box failed.");
  EXPECT_FALSE(BuildRunning());
}

// Today's tools colour their output and rewrite percent lines: the logs keep
// every byte, the windows show what a terminal would, and a tool's failure
// shows in the status and as the cross in its mark's place.
TEST_F(BuildRunTest, TodaysToolOutputShowsCleanWhileTheLogsKeepEveryByte) {
  Stages(true, true, false);
  Tools({{"qbsp.create", "bsp,prt"},
         {"qbsp.ansi_colours", "1"},
         {"light.percent_rewrites", "3"},
         {"light.exit", "1"}});
  Tmain w;
  w.SetMapName("castle.map");
  w.startbtnClick();

  EXPECT_EQ(ReadFile(folder.Path("QBSP.txt")),
            "\x1b[36m---- statistics ----\x1b[0m\n"
            "\x1b[33mWARNING: brush 3 has a duplicate plane\x1b[0m\n"
            "\x1b[31mERROR: texture not found\x1b[0m\n"
            "\x1b[38;2;255;0;0mERROR: leak near (0 0 0)\x1b[0m\n");
  EXPECT_EQ(ReadFile(folder.Path("Light.txt")),
            "\x1b[90m[  0%]  ...\r[ 33%]  est: 00:00:00\r[ 66%]  est: 00:00:00\r"
            "[100%] time elapsed: 00:00:00.000080\x1b[0m\n");
  ASSERT_NE(w.OutputWindow(Stage::QBSP), nullptr);
  ASSERT_NE(w.OutputWindow(Stage::Light), nullptr);
  EXPECT_EQ(w.OutputWindow(Stage::QBSP)->outbox()->toPlainText(),
            "---- statistics ----\nWARNING: brush 3 has a duplicate plane\nERROR: texture not "
            "found\nERROR: leak near (0 0 0)\n");
  EXPECT_EQ(w.OutputWindow(Stage::Light)->outbox()->toPlainText(),
            "[100%] time elapsed: 00:00:00.000080\n");

  EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(),
            "Compilation Failed - Light exited with code 1");
  const auto picture = [&w](const char* mark) {
    return Find<QLabel>(w, mark)->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  };
  EXPECT_EQ(picture("qcheck"),
            QImage(":/mainwindow/tick.png").convertToFormat(QImage::Format_ARGB32));
  EXPECT_EQ(picture("lcheck"),
            QImage(":/mainwindow/cross.png").convertToFormat(QImage::Format_ARGB32));
  EXPECT_TRUE(Find<QLabel>(w, "lcheck")->isVisibleTo(&w));
  EXPECT_FALSE(Find<QLabel>(w, "vcheck")->isVisibleTo(&w));
}

// How a run ends shows in the window's own controls: the status, Abort gone
// at every end, Start as the end leaves it, and QBSP's cross after a leak.
TEST(MainWindowRunEnds, TheStatusMarksAndButtonsOfAnEnd) {
  const struct {
    const char* what;
    std::string qbspCreates;
    bool mapsFolder;  // the game's maps folder is there to take the level
    std::string status;
    bool startEnabled;
    const char* qbspMark;  // the picture in QBSP's mark
  } rows[] = {
      {"the level could not be copied", "bsp,prt", false,
       "Compilation Failed - the level could not be copied to the game", true,
       ":/mainwindow/tick.png"},
      {"a leak, not viewed", "pts", true, "Error - No BSP Created, PTS file exists...", false,
       ":/mainwindow/cross.png"},
      {"a leak with a level written, not viewed", "bsp,prt,pts", true,
       "Error - Leak found, PTS file exists...", false, ":/mainwindow/cross.png"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    BuildRunSetup setup;
    setup.Stages(true, false, false);
    setup.Set("RunQuakeAfter", "True");
    setup.Tools({{"qbsp.create", row.qbspCreates}});
    if (!row.mapsFolder) std::filesystem::remove_all(setup.gameDir + "id1");
    setup.dialogs.QueueAnswer(MsgResult::No);
    Tmain w;
    w.SetMapName("castle.map");
    w.startbtnClick();

    EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text().toStdString(), row.status);
    EXPECT_FALSE(Find<QPushButton>(w, "abortbtn")->isEnabled());
    EXPECT_EQ(Find<QPushButton>(w, "startbtn")->isEnabled(), row.startEnabled);
    EXPECT_TRUE(Find<QLabel>(w, "qcheck")->isVisibleTo(&w));
    EXPECT_EQ(Find<QLabel>(w, "qcheck")->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(row.qbspMark).convertToFormat(QImage::Format_ARGB32));
    EXPECT_FALSE(Exists(setup.GameRecord())) << "a game was started";
  }
}

// Clicks the disabled Start button `clicks` times and then Abort once,
// through the window as the window system hands them over, 40 ms apart.
void ClickStartThenAbort(int clicks, QPushButton* abort) {
  QWidget* main = abort->window();
  QWindow* window = main->windowHandle();
  auto* start = main->findChild<QPushButton*>("startbtn");
  const QPoint onStart = start->mapTo(main, start->rect().center());
  const QPoint onAbort = abort->mapTo(main, abort->rect().center());
  int time = QTest::lastMouseTimestamp;
  const auto send = [&](QPoint at, Qt::MouseButtons held, QEvent::Type type) {
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), held,
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type,
                        Qt::NoModifier, time += 40);
    QCoreApplication::processEvents();
  };
  send(onStart, Qt::NoButton, QEvent::MouseMove);
  for (int i = 0; i < clicks; ++i) {
    send(onStart, Qt::LeftButton, QEvent::MouseButtonPress);
    send(onStart, Qt::NoButton, QEvent::MouseButtonRelease);
  }
  for (int x = onStart.x(); x < onAbort.x(); x += 20) {
    send(QPoint(x, onAbort.y()), Qt::NoButton, QEvent::MouseMove);
  }
  send(onAbort, Qt::NoButton, QEvent::MouseMove);
  send(onAbort, Qt::LeftButton, QEvent::MouseButtonPress);
  send(onAbort, Qt::NoButton, QEvent::MouseButtonRelease);
  QTest::lastMouseTimestamp = time + QTest::mouseDoubleClickInterval;
}

// The Abort button acts at once while a tool runs: the tool ends, and the
// run ends as aborted. Every other control's input still waits for the pump,
// and a click on a control that could not act when it was made never acts
// later.
TEST_F(BuildRunTest, AbortActsDuringTheWaitWhileOtherInputWaits) {
  const struct {
    const char* how;
    std::function<void(QPushButton*)> press;
  } presses[] = {
      {"clicked", [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
      // As the window system hands a click over: to the window first.
      {"clicked through its window",
       [](QPushButton* b) {
         QTest::mouseClick(b->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           b->mapTo(b->window(), b->rect().center()));
       }},
      // A habit: clicks on the disabled Start first, then Abort, as a hand
      // makes them: the pointer moves between them, all inside the window
      // system's double-click time.
      {"clicked through its window after a click on Start",
       [](QPushButton* b) { ClickStartThenAbort(1, b); }},
      {"clicked through its window after a double click on Start",
       [](QPushButton* b) { ClickStartThenAbort(2, b); }},
      {"Space with the focus",
       [](QPushButton* b) {
         b->setFocus();
         QTest::keyClick(b, Qt::Key_Space);
       }},
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(press.how);
    for (const char* name : {"qbsp.pid", "qbsp.child.pid", "standin-calls.log"}) {
      DeleteFile(folder.Path(name));
    }
    SleepingQbsp(*this);
    Tmain w;
    w.SetMapName("castle.map");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QLineEdit* field = Find<QLineEdit>(w, "mapname");
    QPushButton* abort = Find<QPushButton>(w, "abortbtn");
    bool abortAtOnce = false;
    QString fieldDuringWait;
    OnceStarted act(*this, "qbsp", [&] {
      QTest::keyClicks(field, "x");
      fieldDuringWait = field->text();
      press.press(abort);
      abortAtOnce = w.Stop().Aborted();
    });
    w.startbtnClick();
    // The event loop goes on after the run: what was held must not start
    // anything then.
    QTest::qWait(100);

    EXPECT_TRUE(act.acted);
    EXPECT_TRUE(abortAtOnce) << "Abort waited for the tool";
    EXPECT_EQ(fieldDuringWait, "castle.map") << "typing reached the field during the wait";
    EXPECT_TRUE(ProcessesRunning(folder.Path("qbsp")).empty());
    EXPECT_EQ(ToolCalls().size(), 1u);
    EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(), "Compilation aborted...");
    EXPECT_TRUE(dialogs.messages.empty());
    w.close();
  }
}

// While a tool writes percent marks the bar moves inside the stage's share
// and reads e.g. "Light 45%"; once the tool has ended, its designed value
// without text.
TEST_F(BuildRunTest, TheBarShowsTheToolsPercentInsideItsStage) {
  Stages(false, true, false);
  Tools({{"light.percent_list", "5,45"}, {"light.percent_ms", "20"}, {"light.wait_for", "go"}});
  Tmain w;
  w.SetMapName("castle.map");
  w.show();
  QProgressBar* bar = Find<QProgressBar>(w, "ProgressBar1");
  int valueWhileRunning = -1;
  QString textWhileRunning;
  bool textShown = false;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (bar->format() != "Light 45%") return;
    watch.stop();
    valueWhileRunning = bar->value();
    textWhileRunning = bar->text();
    textShown = bar->isTextVisible();
    WriteFile(folder.Path("go"), "");
  });
  watch.start();
  w.startbtnClick();

  EXPECT_EQ(valueWhileRunning, 33 + 33 * 45 / 100);
  EXPECT_EQ(textWhileRunning, "Light 45%");
  EXPECT_TRUE(textShown);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_FALSE(bar->isTextVisible());
  w.close();
}

}  // namespace
}  // namespace kiln::test
