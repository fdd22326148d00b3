// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/map/leaktrail.h"

#include <sstream>

#include "util/map/readtext.h"

namespace kiln {

// Turns the text of a leak trace into points, line by line, passing over lines it can't read;
// ReadLeakTrail does the same for a file and puts its path into the error.
LeakTrail ParseLeakTrail(std::string_view text) {
  LeakTrail trail;
  std::istringstream lines{std::string(text)};
  std::string line;
  // The number also goes up for blank and rejected lines, so notices match the file.
  for (int number = 1; std::getline(lines, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream words(line);
    Vec3 p;
    std::string rest;
    // Exactly three numbers: "1 2" fails, and so does "1 2 3 4", through the leftover word.
    if (!(words >> p.x >> p.y >> p.z) || (words >> rest)) {
      trail.notices.push_back("Line " + std::to_string(number) +
                              " of the leak trace is not a point and is passed over.");
      continue;
    }
    trail.points.push_back(p);
  }
  if (trail.points.empty()) trail.error = "The leak trace holds no points.";
  return trail;
}

LeakTrail ReadLeakTrail(const std::string& path) {
  const auto text = ReadWholeFile(path);
  if (!text) {
    LeakTrail trail;
    trail.error = "The leak trace " + path + " cannot be read.";
    return trail;
  }
  LeakTrail trail = ParseLeakTrail(*text);
  if (!trail.error.empty()) trail.error = "The leak trace " + path + " holds no points.";
  return trail;
}

}  // namespace kiln
