// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lines of the kinds the compile tools print, from which the benchmarks make
// stage logs of any size: line i is ToolLine(i) followed by " #i".
#include <cstddef>
#include <iterator>
#include <string>

namespace kiln::bench {

inline std::string ToolLine(std::size_t i) {
  static const char* const kLines[] = {
      "---- qbsp 0.15 ---- entity 0 ----",
      "WARNING: Brush with duplicate plane at line 18342",
      "     41876 brushes",
      "   1182 portals, 3301 vis leafs",
      "Leak found at ( -1024 512 64 ), see castle.pts",
      "leaf 4021 : 3 portals, 0.52 % visible, cluster 77 of 3301",
      "Lighting face 12345 of 43210 (28 %)",
      "",
  };
  return std::string(kLines[i % std::size(kLines)]) + " #" + std::to_string(i);
}

}  // namespace kiln::bench
