// SPDX-License-Identifier: GPL-3.0-or-later
// The wait for a window manager's frame runs only where frames come late
// (X11); elsewhere (offscreen here, Wayland) nothing is watched, and the
// windows still open as stored or designed.
#include <gtest/gtest.h>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <functional>

#include "about/about.h"
#include "app/mainunit.h"
#include "output/outform.h"
#include "platform/framewatch.h"
#include "support/framescomelate.h"
#include "support/programfolder.h"
#include "util/settings/settings.h"

namespace kiln::test {
namespace {

struct Showing {
  const char* name;
  // Shows a window and checks where it stands; the watches its window had
  // once shown.
  std::function<int()> run;
  int watchesWhereLate;  // watches started where frames come late
};

const Showing kShowings[] = {
    // Its frame is known once its platform window is made, before it is
    // shown, so nothing is left to wait for even where frames come late.
    {"main window restored before it is shown",
     [] {
       WriteSetting(kPositions, "MainForm", "0 120 96 400 350");
       Tmain window;
       window.show();
       const int watches = FrameWatches(window);
       EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
       EXPECT_EQ(window.frameGeometry(), QRect(96, 120, 400, 350));
       return watches;
     },
     0},
    {"output window shown again after Close",
     [] {
       Toutputform window;
       window.show();
       int watches = FrameWatches(window);
       EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
       window.setGeometry(120, 90, 510, 330);
       const QRect frame = window.frameGeometry();
       window.close();
       window.show();
       watches += FrameWatches(window);
       EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
       EXPECT_EQ(window.frameGeometry(), frame);
       return watches;
     },
     1},
    {"about dialog shown",
     [] {
       Taboutbox window;
       window.show();
       const int watches = FrameWatches(window);
       EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
       const QPoint offCentre =
           window.frameGeometry().center() - window.screen()->geometry().center();
       EXPECT_LE(offCentre.manhattanLength(), 1);
       return watches;
     },
     1},
};

TEST(FrameWatch, NothingIsWatchedWhereFramesDoNotComeLate) {
  ASSERT_FALSE(FramesComeLate()) << "the offscreen platform tells frames at once";
  TempProgramFolder folder;
  for (const Showing& showing : kShowings) {
    SCOPED_TRACE(showing.name);
    EXPECT_EQ(showing.run(), 0);
  }
}

// The same showings where frames come late: the windows wait for the frame
// and still stand where they should.
TEST(FrameWatch, WhereFramesComeLateTheWindowsWaitForTheirFrame) {
  const FramesComeLateHere x11(true);
  TempProgramFolder folder;
  for (const Showing& showing : kShowings) {
    SCOPED_TRACE(showing.name);
    EXPECT_EQ(showing.run(), showing.watchesWhereLate);
  }
}

}  // namespace
}  // namespace kiln::test
