// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// QBSP's leak trace (<map>.pts): one point a line, three numbers, from the
// entity the leak reaches out to the void.
#include <string>
#include <string_view>
#include <vector>

#include "util/map/vec3.h"

namespace kiln {

struct LeakTrail {
  std::vector<Vec3> points;
  // A line that reads as no point is passed over and told here, with its
  // number; blank lines are no points and no notice.
  std::vector<std::string> notices;
  // Empty when the trace gave a trail; otherwise why there is none.
  std::string error;
};

LeakTrail ParseLeakTrail(std::string_view text);
LeakTrail ReadLeakTrail(const std::string& path);

}  // namespace kiln
