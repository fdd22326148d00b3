// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The leak scene as coloured triangles and lines, ready to hand to the
// graphics card: every vertex is x y z r g b.
#include <vector>

#include "util/map/leakscene.h"

namespace kiln {

struct LeakMesh {
  std::vector<float> solids;  // brushes, lit by face direction
  // Point entities as wire boxes, which never hide what lies behind them,
  // as the trail's first point is an entity.
  std::vector<float> outlines;
  std::vector<float> trail;       // the trail's square tube and its arrowheads
  std::vector<float> trailLines;  // the trail again as lines, seen from afar
  std::vector<float> hole;        // the marker at the hole

  static constexpr int kFloatsPerVertex = 6;
  static int Vertices(const std::vector<float>& part) {
    return static_cast<int>(part.size()) / kFloatsPerVertex;
  }
};

struct Rgb3 {
  float r, g, b;
};
inline constexpr Rgb3 kTrailRed{1.0f, 0.0f, 0.0f};
inline constexpr Rgb3 kWorldGrey{0.78f, 0.74f, 0.68f};
inline constexpr Rgb3 kBrushEntityBlue{0.45f, 0.62f, 0.95f};
inline constexpr Rgb3 kPointEntityOrange{0.95f, 0.62f, 0.2f};
inline constexpr Rgb3 kPlayerStartGreen{0.2f, 0.9f, 0.3f};
inline constexpr Rgb3 kHoleYellow{1.0f, 0.92f, 0.1f};

// The base colour lit for a face pointing along normal: faces toward the
// sun brightest, those facing down darkest, sides between by their way.
Rgb3 Lit(Rgb3 base, Vec3 normal);

LeakMesh BuildLeakMesh(const LeakScene& scene);

}  // namespace kiln
