// SPDX-License-Identifier: GPL-3.0-or-later
// Placement on real (offscreen) Qt windows: the four numbers are the outer
// frame's, whether the window is placed before it is shown or after.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QTest>
#include <QWidget>
#include <memory>
#include <ostream>
#include <string>

#include "platform/framewatch.h"
#include "platform/widgetplacement.h"
#include "support/framescomelate.h"
#include "support/programfolder.h"
#include "util/base/errors.h"
#include "util/settings/placement.h"
#include "util/settings/settings.h"

// Readable failures: gtest would print a rectangle as raw bytes.
inline void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace kiln::test {
namespace {

class PlacementWindowTest : public ::testing::Test {
 protected:
  // A window shown with the given outer frame.
  static std::unique_ptr<QWidget> ShownWindow(const QRect& frame) {
    auto window = std::make_unique<QWidget>();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    WidgetPlacement placed(*window);
    placed.SetTop(frame.top());
    placed.SetLeft(frame.left());
    placed.SetWidth(frame.width());
    placed.SetHeight(frame.height());
    EXPECT_EQ(window->frameGeometry(), frame);
    return window;
  }

  static std::string Stored() { return ReadSetting(kPositions, "MainForm", "<none>"); }

  TempProgramFolder folder_;
};

// The main window restores its placement while it is created, before it is shown.
TEST_F(PlacementWindowTest, RestoredBeforeShowTheWindowOpensAsStored) {
  struct Case {
    const char* text;
    WindowState state;
    QRect frame;  // checked unless maximised
  };
  const Case cases[] = {
      {"0 120 96 640 480", WindowState::Normal, QRect(96, 120, 640, 480)},
      {"0 -4 -4 800 600", WindowState::Normal, QRect(-4, -4, 800, 600)},
      {"2", WindowState::Maximized, {}},
      {"1 120 96 640 480", WindowState::Minimized, QRect(96, 120, 640, 480)},
  };
  // A fixed border (the main window, the preferences dialog) keeps the user
  // from dragging the size, not the stored size from being applied.
  for (const bool fixedBorder : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (fixedBorder ? ", fixed border" : ""));
      WriteSetting(kPositions, "MainForm", c.text);
      QWidget window;
      if (fixedBorder) {
        window.setFixedSize(300, 200);
      } else {
        window.resize(300, 200);
      }
      WidgetPlacement placed(window);
      RestoreFormPlacement(placed, "MainForm");
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      // A minimised start is made once the window is shown.
      EXPECT_TRUE(QTest::qWaitFor([&] { return placed.State() == c.state; }, 2000));
      if (c.state != WindowState::Maximized) {
        EXPECT_EQ(window.frameGeometry(), c.frame);
      }
      if (fixedBorder) {
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the border became sizeable";
      }

      SaveFormPlacement(placed, "MainForm");
      EXPECT_EQ(Stored(), c.text) << "a save and restore must not creep";
    }
  }
}

// An X11 window manager tells the frame only once the window is mapped. The
// frame arriving late is played here by a window created without one, whose
// frame comes with the platform window made when it is shown.
TEST_F(PlacementWindowTest, AFrameKnownOnlyAfterShowStillGivesTheStoredFrame) {
  const FramesComeLateHere x11(true);
  const struct {
    const char* text;
    QRect frame;
    const char* stored;  // by the next run
  } cases[] = {
      {"0 120 96 640 480", QRect(96, 120, 640, 480), "0 120 96 640 480"},
      // Off every screen: brought onto the 800 x 800 one, by its frame.
      {"0 120 5000 640 480", QRect(160, 120, 640, 480), "0 120 160 640 480"},
  };
  for (const auto& c : cases) {
    for (const bool fixedBorder : {false, true}) {
      SCOPED_TRACE(std::string(c.text) + (fixedBorder ? ", fixed border" : ", sizeable border"));
      WriteSetting(kPositions, "MainForm", c.text);
      QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
      if (fixedBorder) {
        window.setFixedSize(300, 200);
      } else {
        window.resize(300, 200);
      }
      WidgetPlacement placed(window);
      RestoreFormPlacement(placed, "MainForm");
      ASSERT_EQ(window.frameGeometry().size(), window.size()) << "the frame was known already";
      EXPECT_EQ(FrameWatches(window), 1) << "one watch for the four numbers";
      window.setWindowFlags(Qt::Window);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      ASSERT_NE(window.frameGeometry().size(), window.size()) << "no frame came";
      EXPECT_EQ(window.frameGeometry(), c.frame);
      if (fixedBorder) {
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
      }

      SaveFormPlacement(placed, "MainForm");
      EXPECT_EQ(Stored(), c.stored);
    }
  }
}

// Numbers stored under a bare X server are the client area's (no frame):
// under a window manager a window of one fixed size still gets its whole
// designed client area, where it stood; a sizeable one takes the numbers
// as its frame.
TEST_F(PlacementWindowTest, AFixedSizeWindowNeverGetsLessThanItsDesignedClientArea) {
  for (const bool framesComeLate : {false, true}) {
    const FramesComeLateHere late(framesComeLate);
    for (const bool fixedBorder : {false, true}) {
      SCOPED_TRACE(std::string(framesComeLate ? "frame known after show" : "frame known at once") +
                   (fixedBorder ? ", fixed border" : ", sizeable border"));
      WriteSetting(kPositions, "MainForm", "0 223 411 310 295");
      QWidget window(nullptr, framesComeLate ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
      if (fixedBorder) {
        window.setFixedSize(310, 295);
      } else {
        window.resize(310, 295);
      }
      WidgetPlacement placed(window);
      RestoreFormPlacement(placed, "MainForm");
      window.setWindowFlags(Qt::Window);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      const QSize frame = window.frameGeometry().size() - window.size();
      ASSERT_FALSE(frame.isNull()) << "no frame came";

      EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(411, 223));
      if (fixedBorder) {
        EXPECT_EQ(window.size(), QSize(310, 295));
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
      } else {
        EXPECT_EQ(window.frameGeometry().size(), QSize(310, 295));
      }
      // The next start under the same window manager gets the same window.
      SaveFormPlacement(placed, "MainForm");
      QWidget again;
      again.setFixedSize(310, 295);
      WidgetPlacement placedAgain(again);
      RestoreFormPlacement(placedAgain, "MainForm");
      if (fixedBorder) {
        EXPECT_EQ(again.size(), QSize(310, 295));
      }
    }
  }
}

// A placement stored while another monitor was plugged in: the offscreen
// platform has one screen, 800 x 800 at the origin.
TEST_F(PlacementWindowTest, AFrameOnNoScreenComesBackOntoTheScreen) {
  ASSERT_EQ(QGuiApplication::screens().size(), 1);
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
  const struct {
    const char* text;
    QRect frame;
  } cases[] = {
      {"0 100 1700 300 200", QRect(500, 100, 300, 200)},   // right of the screen
      {"0 -900 -2000 300 200", QRect(0, 0, 300, 200)},     // above and left
      {"0 5000 5000 300 200", QRect(500, 600, 300, 200)},  // far below and right
      {"0 100 1700 1000 900", QRect(0, 0, 1000, 900)},     // larger than the screen
      {"0 -4 -4 800 600", QRect(-4, -4, 800, 600)},        // on it, partly off the edge
      {"0 790 790 300 200", QRect(790, 790, 300, 200)},    // on it by a corner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteSetting(kPositions, "MainForm", c.text);
    QWidget window;
    window.resize(300, 200);
    WidgetPlacement placed(window);
    RestoreFormPlacement(placed, "MainForm");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.frameGeometry(), c.frame);
  }
}

TEST_F(PlacementWindowTest, SaveThenRestoreGivesTheSameFrame) {
  const struct {
    QRect frame;
    const char* text;
  } cases[] = {{QRect(96, 120, 640, 480), "0 120 96 640 480"},
               {QRect(-4, -4, 800, 600), "0 -4 -4 800 600"},
               {QRect(250, 10, 333, 217), "0 10 250 333 217"}};
  for (const auto& [frame, text] : cases) {
    const auto saved = ShownWindow(frame);
    SaveFormPlacement(WidgetPlacement(*saved), "MainForm");
    EXPECT_EQ(Stored(), text);

    const auto restored = ShownWindow(QRect(30, 40, 200, 150));
    WidgetPlacement placed(*restored);
    RestoreFormPlacement(placed, "MainForm");
    EXPECT_EQ(restored->frameGeometry(), frame);
    EXPECT_EQ(placed.State(), WindowState::Normal);
  }
}

TEST_F(PlacementWindowTest, MaximisedIsSavedAsTwoAndRestoresOnlyTheState) {
  const auto saved = ShownWindow(QRect(50, 60, 300, 200));
  saved->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return saved->isMaximized(); }));
  SaveFormPlacement(WidgetPlacement(*saved), "MainForm");
  EXPECT_EQ(Stored(), "2");

  const auto restored = ShownWindow(QRect(30, 40, 200, 150));
  const QRect normal = restored->normalGeometry();
  WidgetPlacement placed(*restored);
  RestoreFormPlacement(placed, "MainForm");
  EXPECT_EQ(placed.State(), WindowState::Maximized);
  EXPECT_EQ(restored->normalGeometry(), normal) << "the designed frame stays underneath";
}

TEST_F(PlacementWindowTest, MalformedTextChangesNothingOfTheWindow) {
  const QRect frame(30, 40, 200, 150);
  const auto window = ShownWindow(frame);
  WidgetPlacement placed(*window);
  for (const char* text : {"default", "", "0 120 96 640", "0  120 96 640 480", "1"}) {
    WriteSetting(kPositions, "MainForm", text);
    EXPECT_THROW(RestoreFormPlacement(placed, "MainForm"), ConvertError) << text;
    EXPECT_EQ(window->frameGeometry(), frame) << text;
    EXPECT_EQ(placed.State(), WindowState::Normal) << text;
  }
}

TEST_F(PlacementWindowTest, MinimisedIsSavedWithItsNumbers) {
  const auto saved = ShownWindow(QRect(50, 60, 300, 200));
  saved->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return saved->isMinimized(); }));
  SaveFormPlacement(WidgetPlacement(*saved), "MainForm");
  EXPECT_EQ(Stored(), "1 60 50 300 200");

  const auto restored = ShownWindow(QRect(30, 40, 200, 150));
  WidgetPlacement placed(*restored);
  RestoreFormPlacement(placed, "MainForm");
  EXPECT_EQ(placed.State(), WindowState::Minimized);
  EXPECT_EQ(restored->frameGeometry(), QRect(50, 60, 300, 200));
}

}  // namespace
}  // namespace kiln::test
