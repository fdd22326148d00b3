// SPDX-License-Identifier: GPL-3.0-or-later
// What kilnmark-batch costs per map beyond its tools: a folder of maps
// compiled by it with tools that exit at once, against a shell script that
// runs the same tools with the same logs and copies the same levels.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMaps = 40;
constexpr int kRounds = 11;

void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// Runs the program with its output thrown away; the wall time in ms, or -1.
double TimeRun(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const std::string dir = fs::temp_directory_path() / "kilnmark-batch-bench/";
  fs::remove_all(dir);
  fs::create_directories(dir + "game/id1/maps");
  fs::copy_file(KILN_BATCH_BINARY, dir + "kilnmark-batch");
  // QBSP leaves a level and a portal file, so every stage and the copy run.
  WriteScript(dir + "qbsp", "for m; do :; done\n: > \"${m%.*}.bsp\"; : > \"${m%.*}.prt\"\n");
  fs::copy_file("/bin/true", dir + "light");
  fs::copy_file("/bin/true", dir + "vis");
  std::ofstream(dir + "kilnmark.INI") << "[Preferences]\r\nRunQBSP=True\r\nLightRun=True\r\n"
                                         "RunVis=True\r\nQuakePath="
                                      << dir << "game/quake\r\n";
  std::vector<std::string> batch = {dir + "kilnmark-batch"};
  std::string maps;
  for (int i = 0; i < kMaps; ++i) {
    const std::string map = "m" + std::to_string(i) + ".map";
    std::ofstream(dir + map) << "{ }\n";
    batch.push_back(map);
    maps += " " + map;
  }
  // The same work, written by hand: clean up, three tools with their logs, the copy.
  WriteScript(dir + "by-hand.sh",
              "cd \"$(dirname \"$0\")\"\nfor m in" + maps +
                  "; do\n  b=${m%.*}\n  rm -f \"$b.bsp\" \"$b.prt\" \"$b.pts\"\n"
                  "  ./qbsp  \"$m\" > QBSP.txt\n  ./light  \"$m\" > Light.txt\n"
                  "  ./vis  \"$m\" > VIS.txt\n  cp \"$b.bsp\" game/id1/maps/\ndone\n");

  std::vector<double> batchMs, scriptMs, bareMs;
  for (int round = 0; round < kRounds; ++round) {
    const double b = TimeRun(batch, "/");
    const double s = TimeRun({"/bin/sh", dir + "by-hand.sh"}, "/");
    // The tools alone, started straight from here: no shell, no logs, no copy.
    double bare = 0;
    for (int i = 0; i < kMaps; ++i) {
      const std::string map = "m" + std::to_string(i) + ".map";
      for (const char* tool : {"qbsp", "light", "vis"}) bare += TimeRun({dir + tool, map}, dir);
    }
    if (b < 0 || s < 0 || bare < 0) {
      std::printf("a run failed (batch %.1f, script %.1f, tools %.1f)\n", b, s, bare);
      return 1;
    }
    batchMs.push_back(b);
    scriptMs.push_back(s);
    bareMs.push_back(bare);
  }
  const double b = Median(batchMs), s = Median(scriptMs), bare = Median(bareMs);
  std::printf("kilnmark-batch, %d maps, three stages + copy: %8.2f ms (median of %d)\n", kMaps, b,
              kRounds);
  std::printf("the same tools by a shell script:             %8.2f ms\n", s);
  std::printf("the tools alone, started one by one:           %8.2f ms\n", bare);
  std::printf("per map: batch %.2f ms, script %.2f ms, tools alone %.2f ms\n", b / kMaps, s / kMaps,
              bare / kMaps);
  std::printf(
      "batch overhead per map: %.2f ms against the script, %.2f ms against the tools "
      "alone (goal: under 5 ms)\n",
      (b - s) / kMaps, (b - bare) / kMaps);
  fs::remove_all(dir);
  return 0;
}
