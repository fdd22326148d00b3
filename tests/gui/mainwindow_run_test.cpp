// The main window while a run is under way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include "app/buildrun.h"
#include "app/mainunit.h"
#include "support/buildrunfixture.h"

namespace kiln::test {
namespace {

// Closing the main window during a run lets the run carry on: its boxes still
// wait for the user, and the event loop ends only once the run has returned.
TEST_F(BuildRunTest, ClosingDuringARunKeepsItsBoxesWaitingAndEndsAfterIt) {
  Stages(true, false, false);
  Tools({{"qbsp.sleep_ms", "300"}});  // leaves no .bsp: the "no level" box follows
  QApplication::setQuitOnLastWindowClosed(false);  // as start-up sets it
  Tmain w;
  w.mapname()->setText("castle.map");
  w.show();

  int boxResult = -1;
  dialogs.onMessage = [&](const MessageRequest&) {
    // A modal loop like the real box's: it must run until it is answered.
    QDialog box;
    QTimer::singleShot(20, &box, [&box] { box.done(42); });
    boxResult = box.exec();
  };
  bool runReturned = false;
  bool loopOutlivedRun = true;
  QTimer::singleShot(0, &w, [&] {
    QTimer::singleShot(100, &w, [&w] { w.close(); });  // while QBSP runs
    w.startbtnClick();
    runReturned = true;
  });
  QTimer::singleShot(10000, qApp, [&] {
    loopOutlivedRun = false;
    QCoreApplication::exit(1);
  });
  const int loop = QApplication::exec();

  EXPECT_TRUE(w.WasClosed());
  EXPECT_TRUE(runReturned);
  EXPECT_TRUE(loopOutlivedRun) << "the event loop did not end after the run";
  EXPECT_EQ(loop, 0);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text,
            "QBSP was unable to create a BSP file for your level.  View the QBSP output for the "
            "reason.");
  EXPECT_EQ(boxResult, 42);
  EXPECT_FALSE(BuildRunning());
}

}  // namespace
}  // namespace kiln::test
