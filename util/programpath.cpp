/*
 * Finds the running binary through /proc/self/exe unless an override is set. Nothing is cached:
 * the folder is derived from the path at each call, so a new override counts at once.
 */
#include "util/programpath.h"

#include <unistd.h>
#include <climits>
#include <cstdlib>

#include "util/paths.h"

namespace kiln {

namespace {
std::string& Override() {
  static std::string path;
  return path;
}
}  // namespace

std::string ProgramPath() {
  if (!Override().empty()) return Override();
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink adds no terminator, so n alone bounds the text.
  if (n <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string ProgramFolder() {
  return ExtractFilePath(ProgramPath());
}

void OverrideProgramPath(const std::string& path) {
  Override() = path;
}

}  // namespace kiln
