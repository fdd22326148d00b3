// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/settings/onscreen.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kiln {

namespace {
// How far two rectangles lie apart, squared; 0 where they overlap or touch.
std::int64_t GapSquared(const QRect& a, const QRect& b) {
  const std::int64_t dx = std::max<std::int64_t>(
      {0, std::int64_t{b.left()} - a.right() - 1, std::int64_t{a.left()} - b.right() - 1});
  const std::int64_t dy = std::max<std::int64_t>(
      {0, std::int64_t{b.top()} - a.bottom() - 1, std::int64_t{a.top()} - b.bottom() - 1});
  return dx * dx + dy * dy;
}

// The start of a span of the given length moved inside [low, low + room).
int Inside(int start, int length, int low, int room) {
  if (length >= room) return low;
  return std::clamp(start, low, low + room - length);
}
}  // namespace

QRect KeepOnScreens(const QRect& frame, const std::vector<ScreenArea>& screens) {
  const ScreenArea* nearest = nullptr;
  std::int64_t nearestGap = std::numeric_limits<std::int64_t>::max();
  for (const ScreenArea& screen : screens) {
    // An empty frame (a stored size of 0) is on a screen where its corner is.
    if (frame.isEmpty() ? screen.geometry.contains(frame.topLeft())
                        : screen.geometry.intersects(frame)) {
      return frame;
    }
    const std::int64_t gap = GapSquared(frame, screen.geometry);
    if (gap < nearestGap) {
      nearestGap = gap;
      nearest = &screen;
    }
  }
  if (!nearest) return frame;
  const QRect& area = nearest->available;
  QRect moved = frame;
  moved.moveTo(Inside(frame.left(), frame.width(), area.left(), area.width()),
               Inside(frame.top(), frame.height(), area.top(), area.height()));
  return moved;
}

}  // namespace kiln
