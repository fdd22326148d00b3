// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/map/leakscene.h"

namespace kiln {

// Reads the map and the trace, then derives the level, the hole and the status line from them. The
// order matters: BuildLevel needs the parsed map, and FindLeakHole needs map, level and trail. A
// failed read doesn't stop the rest.
LeakScene ReadLeakScene(const std::string& mapPath, const std::string& tracePath,
                        const std::string& mapName) {
  LeakScene scene;
  scene.map = ReadMapFile(mapPath);
  scene.level = BuildLevel(scene.map);
  scene.trail = ReadLeakTrail(tracePath);
  scene.hole = FindLeakHole(scene.map, scene.level, scene.trail);
  scene.status =
      scene.trail.error.empty() ? HoleText(scene.level, scene.hole, mapName) : scene.trail.error;
  if (!scene.map.error.empty()) {
    // A file that could not be opened names itself; a damaged one gives its line.
    scene.status += scene.map.error.rfind("line ", 0) == 0
                        ? ". " + mapName + " is shown up to its " + scene.map.error
                        : ". " + scene.map.error;
  }
  // BuildLevel adds one notice per skipped brush, so their number is the brush count.
  const auto skipped = scene.level.notices.size();
  if (skipped > 0) {
    scene.status += ". " + std::to_string(skipped) +
                    (skipped == 1 ? " brush encloses nothing and is left out"
                                  : " brushes enclose nothing and are left out");
  }
  return scene;
}

}  // namespace kiln
