// SPDX-License-Identifier: GPL-3.0-or-later
// Time from process start to the main window shown, and the peak memory, of
// the program on the offscreen platform: its test build, whose autopilot
// records the milestones; the start-up it measures is the shipped one's.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the whole file afresh on each call. A log that does not exist yet reads as empty text, so
// the answer is false and a caller can poll before the program has created it.
bool LogHas(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str().find(text) != std::string::npos;
}

struct Sample {
  double shownMs = 0;
  long peakKiB = 0;
};

// Starts the copy in dir once, follows its log until both milestones appear, then ends it and
// collects its memory use. A failed start or wait exits the whole benchmark with status 1.
Sample RunOnce(const fs::path& dir) {
  const std::string script = (dir / "autopilot.txt").string();
  // The log of the run before already holds both notes and would end the waits at once.
  fs::remove(script + ".log");
  std::ofstream(script).close();
  std::string exe = (dir / "kilnmark").string();
  std::string platform = "QT_QPA_PLATFORM=offscreen";
  std::string pilot = "KILNMARK_AUTOPILOT=" + script;
  std::string home = "HOME=" + dir.string();
  std::string runtime = "XDG_RUNTIME_DIR=" + dir.string();
  std::vector<char*> argv{exe.data(), nullptr};
  // This list is the child's entire environment: nothing is inherited from the shell, and the null
  // pointer must stay last.
  std::vector<char*> env{platform.data(), pilot.data(), home.data(), runtime.data(), nullptr};
  const auto start = Clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  Sample sample;
  const auto deadline = start + std::chrono::seconds(30);
  // Polls the log until note appears; the child ending, or 30 s since the start, stops the
  // benchmark. The pause limits how finely the moment is seen.
  const auto waitFor = [&](const char* note, auto pause) {
    while (!LogHas(script + ".log", note)) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid || Clock::now() > deadline) {
        std::fprintf(stderr, "kilnmark ended or hung before \"%s\"\n", note);
        kill(pid, SIGKILL);
        std::exit(1);
      }
      std::this_thread::sleep_for(pause);
    }
  };
  waitFor("note\tmain-shown", std::chrono::microseconds(200));
  sample.shownMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  waitFor("note\tevent-loop", std::chrono::milliseconds(1));
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, so an earlier run's peak cannot leak in; ru_maxrss
  // is in KiB on Linux.
  wait4(pid, &status, 0, &usage);
  sample.peakKiB = usage.ru_maxrss;
  return sample;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  const fs::path dir = fs::temp_directory_path() / ("kilnmark-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // XDG_RUNTIME_DIR points here, and such a folder must be open to its owner alone.
  fs::permissions(dir, fs::perms::owner_all);
  fs::copy_file(KILN_BINARY, dir / "kilnmark", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "kilnmark.INI") << "[Preferences]\r\nCurrentMap=castle.map\r\n";
  std::vector<Sample> samples;
  for (int i = 0; i < runs; ++i) samples.push_back(RunOnce(dir));
  fs::remove_all(dir);
  // Sorted by time, the middle sample is the median: with 15 runs, index 7, the eighth.
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.shownMs < b.shownMs; });
  long peak = 0;
  for (const auto& s : samples) peak = std::max(peak, s.peakKiB);
  std::printf(
      "start-up to main window shown (offscreen, %d runs): median %.1f ms, min %.1f ms, "
      "max %.1f ms\n",
      runs, samples[samples.size() / 2].shownMs, samples.front().shownMs, samples.back().shownMs);
  std::printf("peak resident memory: %ld KiB\n", peak);
  return 0;
}
