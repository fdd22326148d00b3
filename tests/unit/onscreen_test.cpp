// SPDX-License-Identifier: GPL-3.0-or-later
// A frame that lies on no screen that exists comes back onto the nearest one.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "util/settings/onscreen.h"

// Readable failures: gtest would print a rectangle as raw bytes.
inline void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace kiln {
namespace {

// Two monitors side by side, the left one with a 30-pixel panel at its top,
// the right one taller and reaching higher.
const std::vector<ScreenArea> kTwoScreens = {
    {QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)},
    {QRect(1920, -200, 1280, 1400), QRect(1920, -200, 1280, 1400)},
};

TEST(KeepOnScreens, AFrameOnNoScreenMovesOntoTheNearestAvailableArea) {
  const struct {
    const char* what;
    QRect frame;
    QRect expected;
  } cases[] = {
      {"on the left screen", QRect(100, 100, 640, 480), QRect(100, 100, 640, 480)},
      {"across both", QRect(1800, 100, 640, 480), QRect(1800, 100, 640, 480)},
      {"partly off the left edge", QRect(-300, 100, 640, 480), QRect(-300, 100, 640, 480)},
      {"under the left screen's panel", QRect(100, 0, 640, 480), QRect(100, 0, 640, 480)},
      {"one pixel on by a corner", QRect(-639, -479, 640, 480), QRect(-639, -479, 640, 480)},
      // A third monitor, gone now.
      {"right of the right screen", QRect(3500, 100, 640, 480), QRect(2560, 100, 640, 480)},
      {"left of the left screen", QRect(-2000, 500, 640, 480), QRect(0, 500, 640, 480)},
      {"above the left screen", QRect(100, -900, 640, 480), QRect(100, 30, 640, 480)},
      {"above the right screen", QRect(2500, -900, 640, 480), QRect(2500, -200, 640, 480)},
      {"below both, nearer the left", QRect(500, 3000, 640, 480), QRect(500, 600, 640, 480)},
      {"below both, nearer the right", QRect(2600, 3000, 640, 480), QRect(2560, 720, 640, 480)},
      {"just off the corner", QRect(-640, -480, 640, 480), QRect(0, 30, 640, 480)},
      // Below the left screen but overlapping the right one's columns, and
      // so nearer the taller right one; wider than it.
      {"wider than the nearest area", QRect(100, 2000, 2500, 1200), QRect(1920, 0, 2500, 1200)},
      {"an empty frame off screen", QRect(5000, 100, 0, 0), QRect(3200, 100, 0, 0)},
      {"an empty frame on screen", QRect(50, 60, 0, 0), QRect(50, 60, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeepOnScreens(c.frame, kTwoScreens), c.expected) << c.what;
  }
}

TEST(KeepOnScreens, WithNoScreensTheFrameStays) {
  EXPECT_EQ(KeepOnScreens(QRect(5000, 5000, 300, 200), {}), QRect(5000, 5000, 300, 200));
}

}  // namespace
}  // namespace kiln
