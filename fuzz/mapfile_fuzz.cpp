// SPDX-License-Identifier: GPL-3.0-or-later
// The map reader and brush builder on any text: what reads keeps the file's
// own brush text and lines, a damaged file names a line, and every face the
// builder makes lies on its plane inside its brush's box. The same text read
// as a leak trace gives a point or a notice for every line that is not blank.
#include <cmath>
#include <sstream>
#include <string>

#include "fuzz/check.h"
#include "util/map/brushfaces.h"
#include "util/map/leaktrail.h"
#include "util/map/mapfile.h"

namespace {

bool Finite(kiln::Vec3 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = kiln::fuzz::Text(data, size);
  const kiln::MapFile map = kiln::ParseMap(text);
  FUZZ_CHECK(map.error.empty() || map.error.rfind("line ", 0) == 0);
  for (const auto& entity : map.entities) {
    for (const auto& brush : entity.brushes) {
      FUZZ_CHECK(brush.text.size() >= 2 && brush.text.front() == '{' && brush.text.back() == '}');
      FUZZ_CHECK(text.find(brush.text) != std::string::npos);
      FUZZ_CHECK(brush.firstLine >= entity.line && brush.lastLine >= brush.firstLine);
    }
  }
  const kiln::Level level = kiln::BuildLevel(map);
  for (const auto& brush : level.brushes) {
    FUZZ_CHECK(brush.faces.size() >= 4);
    for (const auto& face : brush.faces) {
      FUZZ_CHECK(face.points.size() >= 3);
      for (const kiln::Vec3 p : face.points) {
        FUZZ_CHECK(Finite(p));
        FUZZ_CHECK(brush.bounds.DistanceTo(p) == 0);
        // On its plane, within what rounding leaves at a level's distances.
        const double off = kiln::Dot(p - face.points.front(), face.normal);
        FUZZ_CHECK(std::abs(off) < 1e-6 * (1 + kiln::Length(p)) + 0.05);
      }
    }
  }

  const kiln::LeakTrail trail = kiln::ParseLeakTrail(text);
  std::istringstream lines(text);
  std::string line;
  std::size_t notBlank = 0;
  while (std::getline(lines, line)) {
    notBlank += line.find_first_not_of(" \t\r") != std::string::npos ? 1 : 0;
  }
  FUZZ_CHECK(trail.points.size() + trail.notices.size() == notBlank);
  FUZZ_CHECK(trail.error.empty() == !trail.points.empty());
  return 0;
}
