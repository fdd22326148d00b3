#pragma once
// Tells whether a program file in a test's folder is being run, by looking
// for processes whose executable it is. This sees programs the test did not
// start itself (a tool Kilnmark launched and left behind) and sees Kilnmark
// without reaping it, so a check never changes what it checks.
#include <dirent.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/programfolder.h"
#include "support/waituntil.h"

namespace kiln::test {

// Processes that run the file at path, ended ones not yet reaped (zombies) left out.
inline std::vector<pid_t> ProcessesRunning(const std::string& path) {
  std::vector<pid_t> found;
  std::error_code error;
  const std::filesystem::path wanted = std::filesystem::canonical(path, error);
  if (error) return found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (const dirent* entry = readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string base = "/proc/" + name + "/";
    std::error_code gone;
    if (std::filesystem::read_symlink(base + "exe", gone) != wanted || gone) continue;
    // The state follows the command name's closing parenthesis.
    const std::string stat = ReadFile(base + "stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size()) continue;
    const char state = stat[paren + 2];
    if (state == 'Z' || state == 'X') continue;
    found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  closedir(proc);
  return found;
}

// Waits until nothing runs the file any more; false when that takes longer than the cap.
inline bool WaitUntilNotRunning(const std::string& path, int capMs = 30000) {
  return WaitUntil([&] { return ProcessesRunning(path).empty(); }, capMs);
}

}  // namespace kiln::test
