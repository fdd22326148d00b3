// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/map/brushfaces.h"

#include <cmath>

namespace kiln {

namespace {

// Far beyond any level's coordinates: the starting polygon of every plane.
constexpr double kHuge = 1 << 20;
constexpr double kOnPlane = 0.01;

std::vector<Vec3> PlanePolygon(const MapPlane& plane) {
  // Two directions in the plane, from the axis the normal leans on least.
  const Vec3 n = plane.normal;
  const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
  const Vec3 up = (az >= ax && az >= ay) ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
  Vec3 u = Cross(up, n);
  u = u * (1.0 / Length(u));
  const Vec3 v = Cross(n, u);
  const Vec3 centre = n * plane.dist;
  // Counter-clockwise around the normal.
  return {centre + (u + v) * kHuge * -1.0, centre + (u - v) * kHuge, centre + (u + v) * kHuge,
          centre + (v - u) * kHuge};
}

// Keeps the part of the polygon behind the plane (inside the brush).
std::vector<Vec3> Clip(const std::vector<Vec3>& polygon, const MapPlane& plane) {
  std::vector<Vec3> kept;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 a = polygon[i];
    const Vec3 b = polygon[(i + 1) % n];
    const double da = Dot(a, plane.normal) - plane.dist;
    const double db = Dot(b, plane.normal) - plane.dist;
    if (da <= kOnPlane) kept.push_back(a);
    if ((da < -kOnPlane && db > kOnPlane) || (da > kOnPlane && db < -kOnPlane)) {
      kept.push_back(a + (b - a) * (da / (da - db)));
    }
  }
  return kept;
}

bool SamePlane(const MapPlane& a, const MapPlane& b) {
  return Dot(a.normal, b.normal) > 1 - 1e-9 && std::abs(a.dist - b.dist) < kOnPlane;
}

// Points closer than a hundredth of a unit are one point.
std::vector<Vec3> WithoutRepeats(const std::vector<Vec3>& polygon) {
  std::vector<Vec3> out;
  for (const Vec3& p : polygon) {
    if (out.empty() || Distance(out.back(), p) > kOnPlane) out.push_back(p);
  }
  while (out.size() > 1 && Distance(out.front(), out.back()) <= kOnPlane) out.pop_back();
  return out;
}

double Area(const std::vector<Vec3>& polygon) {
  Vec3 sum;
  for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
    sum = sum + Cross(polygon[i] - polygon[0], polygon[i + 1] - polygon[0]);
  }
  return Length(sum) / 2;
}

}  // namespace

std::optional<std::vector<BrushFace>> BuildBrushFaces(const MapBrush& brush) {
  std::vector<BrushFace> faces;
  for (std::size_t i = 0; i < brush.planes.size(); ++i) {
    const MapPlane& plane = brush.planes[i];
    if (Length(plane.normal) == 0) return std::nullopt;
    bool repeated = false;
    for (std::size_t j = 0; j < i; ++j) repeated = repeated || SamePlane(plane, brush.planes[j]);
    if (repeated) continue;
    std::vector<Vec3> polygon = PlanePolygon(plane);
    for (std::size_t j = 0; j < brush.planes.size() && polygon.size() >= 3; ++j) {
      if (j == i || SamePlane(plane, brush.planes[j])) continue;
      // A plane facing the other way at the same place leaves a flat brush.
      polygon = Clip(polygon, brush.planes[j]);
    }
    polygon = WithoutRepeats(polygon);
    if (polygon.size() >= 3 && Area(polygon) > kOnPlane) faces.push_back({plane.normal, polygon});
  }
  // A closed solid has at least four faces, and none runs out to the
  // starting polygon's size.
  if (faces.size() < 4) return std::nullopt;
  for (const auto& face : faces) {
    for (const Vec3& p : face.points) {
      if (std::abs(p.x) > kHuge / 2 || std::abs(p.y) > kHuge / 2 || std::abs(p.z) > kHuge / 2) {
        return std::nullopt;
      }
    }
  }
  return faces;
}

Level BuildLevel(const MapFile& map) {
  Level level;
  for (std::size_t e = 0; e < map.entities.size(); ++e) {
    const auto& brushes = map.entities[e].brushes;
    for (std::size_t b = 0; b < brushes.size(); ++b) {
      auto faces = BuildBrushFaces(brushes[b]);
      if (!faces) {
        level.notices.push_back("The brush on line " + std::to_string(brushes[b].firstLine) +
                                " encloses nothing and is left out.");
        continue;
      }
      LevelBrush built;
      built.faces = std::move(*faces);
      for (const auto& face : built.faces) {
        for (const Vec3& p : face.points) built.bounds.Add(p);
      }
      built.entity = static_cast<int>(e);
      built.brush = static_cast<int>(b);
      built.line = brushes[b].firstLine;
      level.bounds.Add(built.bounds);
      level.brushes.push_back(std::move(built));
    }
  }
  return level;
}

}  // namespace kiln
