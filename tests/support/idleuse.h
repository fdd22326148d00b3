// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How much a process does while nobody uses it: its share of a core and how
// often its threads wake, watched over a stretch of time.
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "support/procfs.h"

namespace kiln::test {

struct IdleUse {
  double coreShare = 0;         // processor time over the time watched
  double wakeupsPerSecond = 0;  // the times its threads gave up the processor to wait
};

inline std::optional<IdleUse> WatchIdle(pid_t pid, int ms) {
  const auto before = ReadProcessUse(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  const auto after = ReadProcessUse(pid);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!before || !after) return std::nullopt;
  IdleUse use;
  use.coreShare = static_cast<double>(after->cpuTicks - before->cpuTicks) /
                  static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
  use.wakeupsPerSecond = static_cast<double>(after->waits - before->waits) / seconds;
  return use;
}

}  // namespace kiln::test
