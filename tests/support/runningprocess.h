// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells whether a program file in a test's folder is being run, by looking
// for processes whose executable it is. This sees programs the test did not
// start itself (a tool Kilnmark launched and left behind) and sees Kilnmark
// without reaping it, so a check never changes what it checks.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/procfs.h"
#include "support/waituntil.h"

namespace kiln::test {

// Processes that run the file at path, ended ones not yet reaped (zombies) left out.
inline std::vector<pid_t> ProcessesRunning(const std::string& path) {
  std::vector<pid_t> found;
  std::error_code error;
  const std::string wanted = std::filesystem::canonical(path, error).string();
  if (error) return found;
  for (const ProcessStat& info : AllProcesses()) {
    if (info.state == 'Z' || info.state == 'X') continue;
    if (ExecutableOf(std::to_string(info.pid)) == wanted) found.push_back(info.pid);
  }
  return found;
}

// Waits until nothing runs the file any more; false when that takes longer than the cap.
inline bool WaitUntilNotRunning(const std::string& path, int capMs = 30000) {
  return WaitUntil([&] { return ProcessesRunning(path).empty(); }, capMs);
}

}  // namespace kiln::test
