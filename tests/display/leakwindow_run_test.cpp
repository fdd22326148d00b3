// SPDX-License-Identifier: GPL-3.0-or-later
// The leak view from the main window: Yes to either leak question opens it,
// the next leak refreshes the same window, and the QBSP output window
// offers it whatever was answered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "app/mainunit.h"
#include "fixtures/map_fixture.h"
#include "output/leakview/leakview.h"
#include "output/leakview/leakwindow.h"
#include "output/outform.h"
#include "support/buildrunfixture.h"

namespace kiln::test {
namespace {

// Runs builds from the main window with a QBSP that leaves a chosen trail, answers the leak
// question from a queue, and checks which leak view is open and which hole it names. RunLeaking is
// the one path for a leaking run: it writes the tool's control, empties the recorded messages,
// queues the answer and presses Start. The tests compare window pointers and hole lines between
// runs to tell a refreshed window from a new or an untouched one.
int LeakWindows() {
  int count = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) count += qobject_cast<LeakWindow*>(w) ? 1 : 0;
  return count;
}

class LeakWindowRun : public BuildRunTest {
 protected:
  LeakWindowRun() {
    Stages(true, false, false);
    WriteFile(folder.Path("castle.map"), RoomMap(Wall::PlusX));
    main.SetMapName("castle.map");
    main.show();
  }
  // One run whose QBSP leaks along the trail, answered so.
  void RunLeaking(const std::string& trail, bool levelWritten, MsgResult answer) {
    // The trail is written as points parted by semicolons. Adding a level to it decides which
    // question comes: kLeakWithLevelQuestion with one, kLeakQuestion without.
    std::map<std::string, std::string> control{{"qbsp.trail", trail}};
    if (levelWritten) control["qbsp.create"] = "bsp";
    Tools(control);
    // Emptied so that a test compares the messages of its latest run alone. The answer has to be
    // queued before the click, since the question is asked during the run.
    dialogs.messages.clear();
    dialogs.QueueAnswer(answer);
    main.startbtnClick();
    QApplication::processEvents();
  }

  // A member of the derived class, so it is destroyed before the members of BuildRunTest.
  Tmain main;
};

TEST_F(LeakWindowRun, YesToEitherQuestionOpensOneWindowThatTheNextLeakRefreshes) {
  RunLeaking("0 0 64;128 0 64;400 0 64", false, MsgResult::Yes);
  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{kLeakQuestion});
  LeakWindow* window = main.ShownLeakWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Leak in castle.map");
  EXPECT_EQ(window->HoleLine(), "The hole: (272 0 64), nearest brush on line 5 of castle.map");

  RunLeaking("0 0 64;0 128 64;0 128 400", true, MsgResult::Yes);
  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{kLeakWithLevelQuestion});
  // The same pointer and a count of one together show that the open window was reused and no
  // second one was left behind.
  EXPECT_EQ(main.ShownLeakWindow(), window);
  EXPECT_EQ(LeakWindows(), 1);
  EXPECT_EQ(window->HoleLine(), "The hole: (0 128 272), nearest brush on line 13 of castle.map");
  EXPECT_EQ(window->View()->Camera().TrailPoint(), 0);
  // The new trail starts along +y, from (0 0 64) to (0 128 64), so the camera was turned as well
  // as put back at the first point.
  EXPECT_GT(window->View()->Camera().Forward().y(), 0.99f);
}

TEST_F(LeakWindowRun, AnOpenViewShowsTheNextLeakEvenWhenItIsNotAskedFor) {
  RunLeaking("0 0 64;128 0 64;400 0 64", false, MsgResult::Yes);
  LeakWindow* window = main.ShownLeakWindow();
  ASSERT_NE(window, nullptr);
  RunLeaking("0 0 64;0 128 64;0 128 400", false, MsgResult::No);
  EXPECT_EQ(main.ShownLeakWindow(), window);
  EXPECT_EQ(window->HoleLine(), "The hole: (0 128 272), nearest brush on line 13 of castle.map");
  // A closed view stays closed.
  window->close();
  // The pointer is still used after close(), so closing must hide the window and not delete it.
  // The old hole line shows that a No leaves the closed view as it was.
  RunLeaking("0 0 64;128 0 64;400 0 64", false, MsgResult::No);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->HoleLine(), "The hole: (0 128 272), nearest brush on line 13 of castle.map");
}

TEST_F(LeakWindowRun, TheQbspOutputWindowOffersTheViewAfterALeakAnsweredNo) {
  RunLeaking("0 0 64;128 0 64;400 0 64", false, MsgResult::No);
  // Checked before the click below, so that the window found afterwards can only come from the
  // button.
  EXPECT_EQ(main.ShownLeakWindow(), nullptr);
  Toutputform* output = main.OutputWindow(Stage::QBSP);
  ASSERT_NE(output, nullptr);
  ASSERT_NE(output->LeakButton(), nullptr);
  EXPECT_EQ(output->LeakButton()->text(), "Show &Leak");
  QTest::mouseClick(output->LeakButton(), Qt::LeftButton);
  ASSERT_NE(main.ShownLeakWindow(), nullptr);
  EXPECT_TRUE(main.ShownLeakWindow()->isVisible());
  EXPECT_EQ(main.ShownLeakWindow()->HoleLine(),
            "The hole: (272 0 64), nearest brush on line 5 of castle.map");
}

TEST_F(LeakWindowRun, NoLeakNoOffer) {
  Tools({{"qbsp.create", "bsp,prt"}});
  main.startbtnClick();
  ASSERT_NE(main.OutputWindow(Stage::QBSP), nullptr);
  // The button is absent, not merely disabled, when QBSP left no trail.
  EXPECT_EQ(main.OutputWindow(Stage::QBSP)->LeakButton(), nullptr);
}

TEST_F(LeakWindowRun, ThePreferenceGivesTheTextViewerBack) {
  Set("LeakInTextViewer", "True");
  // No text viewer is registered in the test's XDG folders: the viewer's
  // start fails quietly or with LaunchProgram's notice, never the view.
  RunLeaking("0 0 64;128 0 64;400 0 64", false, MsgResult::Yes);
  // The answer was Yes, so the setting alone keeps the view from opening.
  EXPECT_EQ(main.ShownLeakWindow(), nullptr);
  EXPECT_EQ(LeakWindows(), 0);
}

}  // namespace
}  // namespace kiln::test
