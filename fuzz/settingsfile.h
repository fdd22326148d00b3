// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file of the fuzz run's program folder, as bytes and as lines.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/programfolder.h"
#include "util/settings/settings.h"

namespace kiln::fuzz {

inline void SeedSettings(const std::string& bytes) {
  ProgramFolder();
  std::ofstream(SettingsFilePath(), std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string SettingsBytes() {
  std::ifstream in(SettingsFilePath(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Line {
  std::string text;
  std::string end;  // "\r\n", "\n" or empty
  bool operator==(const Line&) const = default;
};

inline std::vector<Line> Lines(const std::string& bytes) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const auto lf = bytes.find('\n', start);
    if (lf == std::string::npos) {
      lines.push_back({bytes.substr(start), ""});
      break;
    }
    const bool crlf = lf > start && bytes[lf - 1] == '\r';
    lines.push_back({bytes.substr(start, lf - start - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"});
    start = lf + 1;
  }
  return lines;
}

}  // namespace kiln::fuzz
