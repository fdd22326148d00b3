// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the leak trail leaves the level: the hole the designer has to close,
// and the brushes around it by their lines in the map file.
#include <cstddef>
#include <string>
#include <vector>

#include "util/map/brushfaces.h"
#include "util/map/leaktrail.h"

namespace kiln {

// Brushes that keep the void out: the world's, and those of the entities
// QBSP folds into the world.
bool SealsTheLevel(const MapEntity& entity, std::size_t index);

struct LeakHole {
  bool found = false;  // false for a trail without points
  Vec3 point;
  // The trail point before the hole: the hole lies between it and the next.
  std::size_t after = 0;
  // Indices into Level::brushes, nearest first; only those about as near as
  // the nearest.
  std::vector<std::size_t> nearest;
};

// The outer hull is the box around the sealing brushes. The hole is where
// the trail crosses it from inside for the last time; a trail that never
// leaves it ends in the void at its last point, and one that starts outside
// starts at the hole.
LeakHole FindLeakHole(const MapFile& map, const Level& level, const LeakTrail& trail);

// "(x y z)" with whole numbers, as an editor's status line shows them.
std::string PointText(Vec3 p);
// The status line's text: the hole's point and the lines of its nearest
// brushes in the map file.
std::string HoleText(const Level& level, const LeakHole& hole, const std::string& mapName);

}  // namespace kiln
