// How long starting a program costs: RunAndWait on a program that ends at
// once, with and without a running application, against a bare
// posix_spawn + waitpid of the same program; and the time of a launch.
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "util/process.h"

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
  }
  Report("LaunchProgram call (does not wait)",
         [] { kiln::LaunchProgram("/bin/true", kiln::SW_HIDE); });
  std::printf(
      "RunAndWait start-to-end overhead over the baseline (medians): %.3f ms plain, "
      "%.3f ms with the application; goal under 5 ms\n",
      plain - bare, served - bare);
  return 0;
}
