// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the leak view shows, read from the map and its trace: the
// level's brushes, the trail, the hole, and the line that tells about them.
#include <string>

#include "util/map/brushfaces.h"
#include "util/map/leakhole.h"
#include "util/map/leaktrail.h"
#include "util/map/mapfile.h"

namespace kiln {

struct LeakScene {
  MapFile map;
  Level level;
  LeakTrail trail;
  LeakHole hole;
  // The status line: the hole, or why there is none, and what of the map
  // could not be shown.
  std::string status;
};

// mapName is the map as the designer knows it, for the status line.
LeakScene ReadLeakScene(const std::string& mapPath, const std::string& tracePath,
                        const std::string& mapName);

}  // namespace kiln
