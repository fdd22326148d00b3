// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/settings/defaults.h"

#include <cstdlib>

namespace kiln {

std::string DefaultQuakePath() {
  const char* home = std::getenv("HOME");
  // Without HOME the path starts at the root: /games/quake/quakespasm.
  return std::string(home ? home : "") + "/games/quake/quakespasm";
}

}  // namespace kiln
