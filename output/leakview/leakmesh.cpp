// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/leakview/leakmesh.h"

#include <algorithm>
#include <cmath>

namespace kiln {

namespace {

constexpr double kTrailHalfWidth = 2.0;
constexpr double kArrowLength = 24.0;
constexpr double kArrowHalfWidth = 8.0;
constexpr double kArrowEvery = 128.0;  // units of trail between arrowheads
constexpr double kPointEntityHalf = 8.0;
constexpr double kHoleSize = 24.0;

void Vertex(std::vector<float>& out, Vec3 p, Rgb3 c) {
  out.insert(out.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                         c.r, c.g, c.b});
}

void Triangle(std::vector<float>& out, Vec3 a, Vec3 b, Vec3 c, Rgb3 colour) {
  Vertex(out, a, colour);
  Vertex(out, b, colour);
  Vertex(out, c, colour);
}

// A convex polygon as a fan, in its own winding.
void Polygon(std::vector<float>& out, const std::vector<Vec3>& points, Rgb3 colour) {
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    Triangle(out, points[0], points[i], points[i + 1], colour);
  }
}

Vec3 Unit(Vec3 v) {
  const double length = Length(v);
  return length > 0 ? v * (1.0 / length) : Vec3{1, 0, 0};
}

// Two directions across a direction.
void Across(Vec3 along, Vec3& u, Vec3& v) {
  const Vec3 up = std::abs(along.z) > 0.9 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
  u = Unit(Cross(along, up));
  v = Cross(u, along);
}

// The box's twelve edges as lines.
void WireBox(std::vector<float>& out, Vec3 lo, Vec3 hi, Rgb3 colour) {
  const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                     {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                     {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) {
    Vertex(out, c[e[0]], colour);
    Vertex(out, c[e[1]], colour);
  }
}

// A square tube from a to b, open at its ends; every side faces outward.
void Tube(std::vector<float>& out, Vec3 a, Vec3 b, double half, Rgb3 colour) {
  Vec3 u, v;
  Across(Unit(b - a), u, v);
  const Vec3 corners[4] = {(u + v) * half, (v - u) * half, (u + v) * -half, (u - v) * half};
  for (int i = 0; i < 4; ++i) {
    const Vec3 p = corners[i];
    const Vec3 q = corners[(i + 1) % 4];
    Triangle(out, a + p, b + p, b + q, colour);
    Triangle(out, a + p, b + q, a + q, colour);
  }
}

// A four-sided arrowhead with its tip at tip, pointing along.
void Arrowhead(std::vector<float>& out, Vec3 tip, Vec3 along, Rgb3 colour) {
  Vec3 u, v;
  Across(along, u, v);
  const Vec3 base = tip - along * kArrowLength;
  const Vec3 corners[4] = {base + u * kArrowHalfWidth, base + v * kArrowHalfWidth,
                           base - u * kArrowHalfWidth, base - v * kArrowHalfWidth};
  for (int i = 0; i < 4; ++i) {
    Triangle(out, corners[i], corners[(i + 1) % 4], tip, colour);
    Triangle(out, corners[(i + 1) % 4], corners[i], base, colour);
  }
}

// Two four-sided pyramids base to base: a marker that reads from any side.
void Diamond(std::vector<float>& out, Vec3 centre, double size, Rgb3 colour) {
  const Vec3 ring[4] = {centre + Vec3{size, 0, 0}, centre + Vec3{0, size, 0},
                        centre + Vec3{-size, 0, 0}, centre + Vec3{0, -size, 0}};
  const Vec3 top = centre + Vec3{0, 0, size * 1.5};
  const Vec3 bottom = centre - Vec3{0, 0, size * 1.5};
  for (int i = 0; i < 4; ++i) {
    const Vec3 a = ring[i];
    const Vec3 b = ring[(i + 1) % 4];
    Triangle(out, a, b, top, Lit(colour, Cross(b - a, top - a)));
    Triangle(out, b, a, bottom, Lit(colour, Cross(a - b, bottom - b)));
  }
}

Rgb3 BrushColour(const MapEntity& entity, std::size_t index) {
  return SealsTheLevel(entity, index) ? kWorldGrey : kBrushEntityBlue;
}

}  // namespace

Rgb3 Lit(Rgb3 base, Vec3 normal) {
  const Vec3 n = Unit(normal);
  const Vec3 sun = Unit({0.35, 0.55, 0.76});
  // Sides facing along x and along y differ too, so walls at right angles
  // never share a shade.
  const double light = 0.5 + 0.35 * Dot(n, sun) + 0.08 * std::abs(n.x);
  const float f = static_cast<float>(std::clamp(light, 0.15, 1.0));
  return {base.r * f, base.g * f, base.b * f};
}

LeakMesh BuildLeakMesh(const LeakScene& scene) {
  LeakMesh mesh;
  for (const auto& brush : scene.level.brushes) {
    const auto entity = static_cast<std::size_t>(brush.entity);
    const Rgb3 base = BrushColour(scene.map.entities[entity], entity);
    for (const auto& face : brush.faces) Polygon(mesh.solids, face.points, Lit(base, face.normal));
  }
  for (const auto& entity : scene.map.entities) {
    Vec3 origin;
    if (!entity.brushes.empty() || !entity.Origin(origin)) continue;
    if (entity.ClassName() == "info_player_start") {
      // The player's own size, standing on the floor below its origin, and
      // a cross on that floor.
      WireBox(mesh.outlines, origin + Vec3{-16, -16, -24}, origin + Vec3{16, 16, 32},
              kPlayerStartGreen);
      const Vec3 foot = origin - Vec3{0, 0, 24};
      for (const Vec3 arm : {Vec3{16, 16, 0}, Vec3{16, -16, 0}}) {
        Vertex(mesh.outlines, foot - arm, kPlayerStartGreen);
        Vertex(mesh.outlines, foot + arm, kPlayerStartGreen);
      }
    } else {
      const Vec3 half{kPointEntityHalf, kPointEntityHalf, kPointEntityHalf};
      WireBox(mesh.outlines, origin - half, origin + half, kPointEntityOrange);
    }
  }
  const auto& points = scene.trail.points;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Vec3 a = points[i];
    const Vec3 b = points[i + 1];
    const double length = Distance(a, b);
    if (length == 0) continue;
    Tube(mesh.trail, a, b, kTrailHalfWidth, kTrailRed);
    Vertex(mesh.trailLines, a, kTrailRed);
    Vertex(mesh.trailLines, b, kTrailRed);
    // Arrowheads at even steps along the segment, at least one at its middle.
    const Vec3 along = (b - a) * (1.0 / length);
    const int arrows = std::max(1, static_cast<int>(length / kArrowEvery));
    for (int k = 0; k < arrows; ++k) {
      const double at = length * (k + 0.5) / arrows + kArrowLength / 2;
      Arrowhead(mesh.trail, a + along * std::min(at, length), along, kTrailRed);
    }
  }
  if (scene.hole.found) Diamond(mesh.hole, scene.hole.point, kHoleSize, kHoleYellow);
  return mesh;
}

}  // namespace kiln
