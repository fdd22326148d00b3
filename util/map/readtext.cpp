// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/map/readtext.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kiln {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // A folder opens as a stream on Linux and then reads as nothing.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace kiln
