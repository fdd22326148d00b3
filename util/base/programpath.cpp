// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/base/programpath.h"

#include <unistd.h>
#include <climits>
#include <cstdlib>

#include "util/base/paths.h"

namespace kiln {

namespace {
// Keeps the program's path in two function-local statics: a replaceable override, and the link
// target that the first call of Resolved reads. ProgramPath prefers a non-empty override, and
// ProgramFolder asks it each time, so a new override takes effect at once.
std::string& Override() {
  static std::string path;
  return path;
}

const std::string& Resolved() {
  static const std::string path = [] {
    char buffer[PATH_MAX];
    // readlink writes no final NUL, so its count sets the length.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }();
  return path;
}
}  // namespace

void ResolveProgramPath() {
  Resolved();
}

std::string ProgramPath() {
  if (!Override().empty()) return Override();
  return Resolved();
}

std::string ProgramFolder() {
  return ExtractFilePath(ProgramPath());
}

void OverrideProgramPath(const std::string& path) {
  Override() = path;
}

}  // namespace kiln
