// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/programlookup.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "util/base/files.h"
#include "util/base/programpath.h"

namespace kiln {

bool IsRunnable(const std::string& path) {
  return IsRegularFile(path) && access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> ProgramSearchPlaces(const std::string& name) {
  std::vector<std::string> places;
  const std::string own = ProgramFolder();
  if (!own.empty()) places.push_back(own + name);
  const char* path = std::getenv("PATH");
  const std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    std::string place = colon > start ? list.substr(start, colon - start) : std::string(".");
    if (place.back() != '/') place.push_back('/');
    place.append(name);
    places.push_back(std::move(place));
    start = colon + 1;
  }
  return places;
}

std::string ResolveProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  // Like execvp: the first place that holds a runnable file wins; a file that
  // cannot be run is taken only when nothing runnable exists, so the start
  // fails for the reason that file gives rather than as "not found".
  std::string firstFile;
  for (const std::string& place : ProgramSearchPlaces(name)) {
    if (IsRunnable(place)) return place;
    if (firstFile.empty() && IsRegularFile(place)) firstFile = place;
  }
  return firstFile.empty() ? name : firstFile;
}

}  // namespace kiln
