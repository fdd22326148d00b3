// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window's outer frame brought back onto the screens that exist now.
#include <QRect>
#include <vector>

namespace kiln {

struct ScreenArea {
  QRect geometry;   // the whole screen
  QRect available;  // what panels and docks leave of it
};

// A frame that lies at least partly on a screen stays where it is. One that
// lies on none (its monitor unplugged, a smaller set-up) keeps its size and
// moves onto the available area of the nearest screen: as little as brings
// it inside, or to the area's top-left corner where it is larger than the
// area. With no screens at all the frame stays as it is.
QRect KeepOnScreens(const QRect& frame, const std::vector<ScreenArea>& screens);

}  // namespace kiln
