// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The .map file as level editors write it: entities of quoted keys and
// values, brushes of three-point planes, in the Quake form (texture offsets,
// rotation and scales after the texture) and the Valve 220 form (texture
// axes in brackets). "//" starts a comment that runs to the end of the line.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/map/vec3.h"

namespace kiln {

// The plane through three points, its normal pointing out of the brush: a
// point p lies inside when Dot(p, normal) <= dist.
struct MapPlane {
  Vec3 points[3];
  Vec3 normal;  // zero when the three points lie on one line
  double dist = 0;
  std::string texture;
};

struct MapBrush {
  std::vector<MapPlane> planes;
  // The brush exactly as the file holds it, from its "{" to its "}": what a
  // change to the brush changes, in file order.
  std::string text;
  int firstLine = 0;  // of its "{", counted from 1
  int lastLine = 0;   // of its "}"
};

struct MapEntity {
  std::vector<std::pair<std::string, std::string>> keys;  // in file order
  std::vector<MapBrush> brushes;
  int line = 0;  // of its "{"

  // The value of the first key of that name; empty when there is none.
  std::string Value(const std::string& key) const;
  std::string ClassName() const { return Value("classname"); }
  // Its "origin" as three numbers; false when it has none that reads so.
  bool Origin(Vec3& origin) const;
};

enum class MapFormat { Quake, Valve220 };

struct MapFile {
  std::vector<MapEntity> entities;  // the first is normally worldspawn
  MapFormat format = MapFormat::Quake;
  // Empty when the whole file was read; otherwise what stopped the reading,
  // with its line, and the entities read up to there stay.
  std::string error;
};

MapFile ParseMap(std::string_view text);
// Reads the file; a file that cannot be read gives an error naming it.
MapFile ReadMapFile(const std::string& path);

}  // namespace kiln
