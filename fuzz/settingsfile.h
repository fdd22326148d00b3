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

// Replaces the settings file's content with the given bytes; SettingsBytes reads them back, also
// in binary, and Lines splits such bytes for comparison.
inline void SeedSettings(const std::string& bytes) {
  ProgramFolder();
  std::ofstream(SettingsFilePath(), std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string SettingsBytes() {
  std::ifstream in(SettingsFilePath(), std::ios::binary);
  std::ostringstream bytes;
  // A file that is missing or empty gives an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

struct Line {
  std::string text;
  std::string end;  // "\r\n", "\n" or empty
  bool operator==(const Line&) const = default;
};

inline std::vector<Line> Lines(const std::string& bytes) {
  // A line ends at CR LF, at LF, or at a CR alone, as the settings file is read.
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const auto at = bytes.find_first_of("\r\n", start);
    if (at == std::string::npos) {
      lines.push_back({bytes.substr(start), ""});
      break;
    }
    const bool crlf = bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
    const std::size_t endLength = crlf ? 2 : 1;
    lines.push_back({bytes.substr(start, at - start), bytes.substr(at, endLength)});
    start = at + endLength;
  }
  return lines;
}

}  // namespace kiln::fuzz
