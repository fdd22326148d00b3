// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A brush's faces from its planes: each plane's polygon, cut by every other
// plane, so the faces meet at the brush's edges.
#include <optional>
#include <string>
#include <vector>

#include "util/map/mapfile.h"

namespace kiln {

struct BrushFace {
  Vec3 normal;               // out of the brush
  std::vector<Vec3> points;  // a convex polygon, in order around its normal
};

// The faces, one per plane that bounds the brush: a plane that lies wholly
// outside the others, or repeats one, gives none. No value when the planes
// enclose nothing (too few, three points on a line, no volume).
std::optional<std::vector<BrushFace>> BuildBrushFaces(const MapBrush& brush);

// Every brush of a map, built; each remembers where it came from.
struct LevelBrush {
  std::vector<BrushFace> faces;
  Box bounds;
  int entity = 0;  // index in MapFile::entities
  int brush = 0;   // index in that entity's brushes
  int line = 0;    // of the brush's "{"
};

struct Level {
  std::vector<LevelBrush> brushes;
  // One line for each brush that was skipped, naming its line in the map.
  std::vector<std::string> notices;
  Box bounds;  // of every face point
};

Level BuildLevel(const MapFile& map);

}  // namespace kiln
