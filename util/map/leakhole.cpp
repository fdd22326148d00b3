// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/map/leakhole.h"

#include <algorithm>
#include <cmath>

namespace kiln {

namespace {

// Finds where a leak trail escapes the level and words the result for the status line.
// FindLeakHole boxes the sealing brushes into a hull, looks for the trail's last step from inside
// to outside, then ranks the level's brushes by distance from that point. HoleText turns the
// stored brush indices back into map line numbers, so it needs the same Level, and that Level must
// have been built from the map passed in.
constexpr double kNear = 1.0;  // on the hull's surface
// Brushes this much further away than the nearest still count as around the hole.
constexpr double kAlsoNear = 16.0;
constexpr std::size_t kMostNearest = 3;

// The box is shrunk by kNear on every side, so a point on the surface already counts as outside.
bool Inside(const Box& box, Vec3 p) {
  return p.x > box.min.x + kNear && p.x < box.max.x - kNear && p.y > box.min.y + kNear &&
         p.y < box.max.y - kNear && p.z > box.min.z + kNear && p.z < box.max.z - kNear;
}

// Where the segment from a (inside) leaves the box, by the axis slabs.
Vec3 Exit(const Box& box, Vec3 a, Vec3 b) {
  // Starting at 1 caps the result at b. With hi at 100, a step from x 50 to 150 leaves at 50 / 100
  // = 0.5, so at x 100; a step to 99.5 is outside for Inside but short of 100, and gives b itself.
  double leave = 1.0;
  const double from[3] = {a.x, a.y, a.z};
  const double to[3] = {b.x, b.y, b.z};
  const double lo[3] = {box.min.x, box.min.y, box.min.z};
  const double hi[3] = {box.max.x, box.max.y, box.max.z};
  for (int axis = 0; axis < 3; ++axis) {
    const double d = to[axis] - from[axis];
    if (d > 0) leave = std::min(leave, (hi[axis] - from[axis]) / d);
    if (d < 0) leave = std::min(leave, (lo[axis] - from[axis]) / d);
  }
  return a + (b - a) * std::clamp(leave, 0.0, 1.0);
}

// How far the point lies from the convex brush: its box's distance, or how
// far it stands out of the plane it is furthest out of, whichever is more.
double BrushDistance(const LevelBrush& brush, Vec3 p) {
  double out = brush.bounds.DistanceTo(p);
  for (const auto& face : brush.faces) {
    // A sloped brush leaves corners of its box empty, and only the plane distances show that a
    // point there is outside. One point per face is enough, since they all lie in its plane.
    out = std::max(out, Dot(p - face.points.front(), face.normal));
  }
  return out;
}

}  // namespace

bool SealsTheLevel(const MapEntity& entity, std::size_t index) {
  const std::string name = entity.ClassName();
  return index == 0 || name == "worldspawn" || name == "func_group" || name == "func_detail" ||
         name == "func_detail_wall";
}

LeakHole FindLeakHole(const MapFile& map, const Level& level, const LeakTrail& trail) {
  LeakHole hole;
  if (trail.points.empty()) return hole;
  hole.found = true;
  Box hull;
  for (const auto& brush : level.brushes) {
    if (SealsTheLevel(map.entities[static_cast<std::size_t>(brush.entity)],
                      static_cast<std::size_t>(brush.entity))) {
      hull.Add(brush.bounds);
    }
  }
  if (hull.Empty()) hull = level.bounds;
  const auto& points = trail.points;
  hole.point = points.back();
  hole.after = points.size() - 1;
  if (!hull.Empty() && !Inside(hull, points.front())) {
    hole.point = points.front();
    hole.after = 0;
  } else if (!hull.Empty()) {
    // The loop runs on after a match because a trail may come back in: the last crossing
    // overwrites earlier ones.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      if (Inside(hull, points[i]) && !Inside(hull, points[i + 1])) {
        hole.point = Exit(hull, points[i], points[i + 1]);
        hole.after = i;
      }
    }
  }
  std::vector<std::pair<double, std::size_t>> byDistance;
  for (std::size_t i = 0; i < level.brushes.size(); ++i) {
    byDistance.emplace_back(BrushDistance(level.brushes[i], hole.point), i);
  }
  std::sort(byDistance.begin(), byDistance.end());
  for (const auto& [distance, index] : byDistance) {
    // With distances 5, 20 and 22 the limit is 5 + 16 = 21, so two brushes are kept.
    if (hole.nearest.size() == kMostNearest || distance > byDistance.front().first + kAlsoNear)
      break;
    hole.nearest.push_back(index);
  }
  return hole;
}

std::string PointText(Vec3 p) {
  auto whole = [](double v) { return std::to_string(static_cast<long long>(std::llround(v))); };
  return "(" + whole(p.x) + " " + whole(p.y) + " " + whole(p.z) + ")";
}

std::string HoleText(const Level& level, const LeakHole& hole, const std::string& mapName) {
  if (!hole.found) return "The leak trace holds no points.";
  std::string text = "The hole: " + PointText(hole.point);
  if (hole.nearest.empty()) return text;
  std::vector<int> lines;
  for (const std::size_t i : hole.nearest) lines.push_back(level.brushes[i].line);
  // Listed in file order, no longer nearest first.
  std::sort(lines.begin(), lines.end());
  text += lines.size() == 1 ? ", nearest brush on line " : ", nearest brushes on lines ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += (i ? ", " : "") + std::to_string(lines[i]);
  }
  return text + " of " + mapName;
}

}  // namespace kiln
