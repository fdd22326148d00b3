// The main window while a run is under way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include "app/buildrun.h"
#include "app/mainunit.h"
#include "output/outform.h"
#include "platform/handler.h"
#include "support/buildrunfixture.h"
#include "support/findcontrol.h"

namespace kiln::test {
namespace {

struct ClosedRun {
  bool closedWhileRunning = false;
  bool runReturned = false;
  bool loopEnded = false;  // false: the watchdog had to end it
};

// Starts a run from inside the event loop, closes the main window while the
// QBSP stand-in sleeps, and tells whether the event loop ended after the run.
ClosedRun StartThenCloseDuringQbsp(Tmain& w) {
  QApplication::setQuitOnLastWindowClosed(false);  // as start-up sets it
  ClosedRun result;
  QObject scope;
  QTimer::singleShot(0, &scope, [&] {
    QTimer::singleShot(100, &scope, [&] {
      result.closedWhileRunning = BuildRunning();
      w.close();
    });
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

// Closing the main window during a run lets the run carry on: its boxes still
// wait for the user, and the event loop ends only once the run has returned.
TEST_F(BuildRunTest, ClosingDuringARunKeepsItsBoxesWaitingAndEndsAfterIt) {
  Stages(true, false, false);
  Tools({{"qbsp.sleep_ms", "600"}});  // leaves no .bsp: the "no level" box follows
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

  const ClosedRun run = StartThenCloseDuringQbsp(w);

  EXPECT_TRUE(run.closedWhileRunning);
  EXPECT_TRUE(w.WasClosed());
  EXPECT_TRUE(run.runReturned);
  EXPECT_TRUE(run.loopEnded) << "the event loop did not end after the run";
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kNoLevel.text);
  EXPECT_EQ(boxResult, 42);
  EXPECT_FALSE(BuildRunning());
}

// A run that ends with an escaping error after the close still ends the program.
TEST_F(BuildRunTest, ClosingDuringARunThatFailsStillEndsTheEventLoop) {
  Stages(true, false, true);
  Set("VISLevel", "high");
  Tools({{"qbsp.sleep_ms", "600"}, {"qbsp.create", "bsp,prt"}});
  Tmain w;
  w.SetMapName("castle.map");
  w.show();

  const ClosedRun run = StartThenCloseDuringQbsp(w);

  EXPECT_TRUE(run.closedWhileRunning);
  EXPECT_TRUE(run.loopEnded) << "the event loop did not end after the failed run";
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "'high' is not a valid integer value.");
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

}  // namespace
}  // namespace kiln::test
