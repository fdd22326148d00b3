// The main window while a run is under way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/buildrun.h"
#include "app/mainunit.h"
#include "platform/handler.h"
#include "support/buildrunfixture.h"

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

}  // namespace
}  // namespace kiln::test
