// SPDX-License-Identifier: GPL-3.0-or-later
// How long starting a program costs: RunAndWait on a program that ends at
// once, with and without a running application, against a bare
// posix_spawn + waitpid of the same program; the time of a launch; and the
// processor time the waiting itself takes while a tool runs for a second.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "util/process/process.h"

extern char** environ;

namespace {

constexpr int kRuns = 400;

double Report(const char* what, const std::function<void()>& once) {
  once();  // warm the caches and the page tables
  std::vector<double> ms;
  ms.reserve(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    once();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
  std::printf("%-44s mean %7.3f ms  median %7.3f ms  p95 %7.3f ms  (%d runs)\n", what, mean,
              ms[ms.size() / 2], ms[ms.size() * 95 / 100], kRuns);
  return ms[ms.size() / 2];
}

void BareSpawn(const char* path) {
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(path), nullptr};
  if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
}

double CpuMillis() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("Starting a program that ends at once (/bin/true)\n");
  const double bare = Report("posix_spawn + waitpid (baseline)", [] { BareSpawn("/bin/true"); });
  const double plain =
      Report("RunAndWait, no application (plain wait)", [] { kiln::RunAndWait("/bin/true"); });
  double served = 0;
  {
    QCoreApplication app(argc, argv);
    served =
        Report("RunAndWait, application running (pidfd)", [] { kiln::RunAndWait("/bin/true"); });
    Report("RunAndWait of a bare name found on PATH", [] { kiln::RunAndWait("true"); });
    const double before = CpuMillis();
    kiln::RunAndWait("/bin/sleep 1");
    const double used = CpuMillis() - before;
    std::printf("Processor time of our own while waiting 1 s for a tool: %.2f ms (%.2f%%)\n", used,
                used / 10.0);
  }
  Report("LaunchProgram call (does not wait)",
         [] { kiln::LaunchProgram("/bin/true", kiln::SW_HIDE); });
  std::printf(
      "RunAndWait start-to-end overhead over the baseline (medians): %.3f ms plain, "
      "%.3f ms with the application; goal under 5 ms\n",
      plain - bare, served - bare);
  return 0;
}
