// SPDX-License-Identifier: GPL-3.0-or-later
// What the build run costs beyond its tools: the whole run's overhead per
// stage with tools that exit at once, the block copy against cp, and the CPU
// burnt while a log that cannot be loaded is retried.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/run/buildrun.h"
#include "bench/benchsupport.h"
#include "util/base/files.h"
#include "util/base/programpath.h"
#include "util/face/dialogs.h"
#include "util/process/filecopy.h"
#include "util/process/process.h"
#include "util/settings/settings.h"

namespace fs = std::filesystem;
using kiln::bench::CpuSeconds;
using Clock = std::chrono::steady_clock;

namespace {

// Measures three costs of the build run in a fresh program folder: the overhead around tools that
// exit at once, the speed of the block copy, and the processor time spent on retrying a log. The
// parts run in order and share the folder and its settings: RunOverhead puts the tools and
// settings there, and RetryCpu switches two stages off and runs with what is left. BenchView takes
// the window's place, and its last status shows whether a run went through. The figures are
// printed beside their goals, but a missed goal does not change the exit status.
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: of 40 runs, the one at index 20. The list must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The least a main window does: it loads the log for real.
class BenchView final : public kiln::BuildView {
 public:
  std::string MapName() const override { return "castle.map"; }
  kiln::StopToken& Stop() override { return stop; }
  void StatusChanged(const std::string& text) override { status = text; }
  bool LoadLog(kiln::Stage, const std::string& logPath) override {
    // A loader, when set, replaces the real loading; RetryCpu uses it to make each load fail.
    if (loader) return loader();
    const int fd = open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    loaded.clear();
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) loaded.append(buffer, static_cast<size_t>(n));
    close(fd);
    // read gives 0 at the end of the file and -1 on an error, so a log read only in part counts as
    // not loaded.
    return n == 0;
  }
  kiln::Answer Ask(const kiln::Question&) override { return kiln::Answer::Yes; }
  void RunEnded(const kiln::RunEnd& end) override { status = end.status; }

  kiln::StopToken stop;
  std::function<bool()> loader;
  std::string status;
  std::string loaded;
};

void WriteScript(const std::string& path, const std::string& body) {
  // The unnamed stream closes at the end of this statement, so the script is whole and no longer
  // open for writing when it is run.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// Times a whole run and the bare tools by turns in one loop, so a slow spell of the machine weighs
// on both medians. The qbsp script's empty loop leaves its last argument in m, and "${m%.*}" cuts
// the extension: castle.map gives castle.bsp and castle.prt.
void RunOverhead(const std::string& dir) {
  // QBSP leaves a level and a portal file so every stage and the deployment run.
  WriteScript(dir + "qbsp", "for m; do :; done\n: > \"${m%.*}.bsp\"; : > \"${m%.*}.prt\"\n");
  fs::copy_file("/bin/true", dir + "light");
  fs::copy_file("/bin/true", dir + "vis");
  fs::create_directories(dir + "game/id1/maps");
  for (const char* key : {"RunQBSP", "LightRun", "RunVIS"}) {
    kiln::WriteSetting(kiln::kPreferences, key, "True");
  }
  kiln::WriteSetting(kiln::kPreferences, "QuakePath", dir + "game/quakespasm");

  const std::vector<std::string> lines = {"qbsp  castle.map", "light  castle.map",
                                          "vis  castle.map"};
  constexpr int kRounds = 40;
  std::vector<double> runs, tools;
  BenchView view;
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    kiln::RunBuild(view);
    runs.push_back(MsSince(start));
    // A run that ended early would have skipped work and look fast, so its time must not be used.
    if (view.status != "Compilation Complete - No errors") {
      std::printf("unexpected end of run: %s\n", view.status.c_str());
      return;
    }
    // The same three tools, started and waited for with nothing around them.
    start = Clock::now();
    for (const auto& line : lines) {
      int error = 0;
      // The tools write to a file here too, which keeps the cost of that out of the overhead.
      const int fd = kiln::CreateNewFile(dir + "bench.txt", &error);
      kiln::SetStdOutput(fd);
      kiln::RunAndWait(line);
      kiln::CloseStdOutputFile(fd);
    }
    tools.push_back(MsSince(start));
  }
  const double run = Median(runs), tool = Median(tools);
  std::printf("build run, three stages + deployment: %.2f ms per run (median of %d)\n", run,
              kRounds);
  std::printf("the same tools alone:                 %.2f ms\n", tool);
  // Medians of 12 ms and 6 ms, say, would give 2 ms for each of the three stages, the deployment's
  // share included.
  std::printf("overhead per stage:                   %.2f ms (goal: under 20 ms)\n",
              (run - tool) / 3.0);
}

void CopyThroughput(const std::string& dir) {
  constexpr std::size_t kSize = 64u << 20;
  const std::string source = dir + "big.bsp";
  {
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    // The inner block ends the stream's life, so all 64 MB are flushed before the first copy reads
    // them.
    std::ofstream out(source, std::ios::binary);
    for (std::size_t done = 0; done < kSize; done += block.size()) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  std::vector<double> ours, cp, bare;
  for (int i = 0; i < 5; ++i) {
    // The floor for any copy in 2048-byte blocks: the system calls alone.
    fs::remove(dir + "copy3.bsp");
    auto bareStart = Clock::now();
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out =
        open((dir + "copy3.bsp").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    char block[2048];
    for (ssize_t n; (n = read(in, block, sizeof block)) > 0;) {
      if (write(out, block, static_cast<size_t>(n)) != n) break;
    }
    close(in);
    close(out);
    bare.push_back(MsSince(bareStart));

    // With the old copies gone, both ways create their file anew in each round instead of
    // overwriting one.
    fs::remove(dir + "copy1.bsp");
    fs::remove(dir + "copy2.bsp");
    auto start = Clock::now();
    kiln::CopyFileBlocks(source, dir + "copy1.bsp");
    ours.push_back(MsSince(start));
    start = Clock::now();
    // This time includes starting the cp process, which CopyFileBlocks does not have to do.
    kiln::RunAndWait("cp " + source + " " + dir + "copy2.bsp");
    cp.push_back(MsSince(start));
  }
  // A copy cut short would pass for a fast one, so no speed is printed unless both files have the
  // full size.
  if (fs::file_size(dir + "copy1.bsp") != kSize || fs::file_size(dir + "copy2.bsp") != kSize) {
    std::printf("copy incomplete\n");
    return;
  }
  const double mb = static_cast<double>(kSize) / (1 << 20);
  const double oursMs = *std::min_element(ours.begin(), ours.end());
  const double cpMs = *std::min_element(cp.begin(), cp.end());
  std::printf("CopyFileBlocks, 64 MB: %.1f ms = %.0f MB/s (best of 5)\n", oursMs,
              mb / oursMs * 1000);
  std::printf("cp, 64 MB:             %.1f ms = %.0f MB/s\n", cpMs, mb / cpMs * 1000);
  const double bareMs = *std::min_element(bare.begin(), bare.end());
  std::printf("bare 2048-byte read/write loop: %.1f ms = %.0f MB/s (%.0f%% of cp)\n", bareMs,
              mb / bareMs * 1000, cpMs / bareMs * 100);
  // Times, not speeds, are divided, so cp's stands on top: 20 ms for cp against 40 ms for ours is
  // 50%.
  std::printf("CopyFileBlocks reaches %.0f%% of cp (goal: at least 40%%)\n", cpMs / oursMs * 100);
}

// The loader never succeeds, so the run keeps asking for the log until the loader itself aborts
// it, at the first attempt a second or more after the first.
void RetryCpu(const std::string&) {
  for (const char* key : {"LightRun", "RunVIS"}) {
    kiln::WriteSetting(kiln::kPreferences, key, "False");
  }
  BenchView view;
  Clock::time_point start;
  double cpuStart = 0, cpu = 0, wall = 0;
  int attempts = 0;
  view.loader = [&] {
    // The clocks start at the first attempt, which leaves out what the run did before it, the tool
    // included.
    if (attempts++ == 0) {
      start = Clock::now();
      cpuStart = CpuSeconds();
    } else if (MsSince(start) >= 1000) {
      wall = MsSince(start) / 1000;
      cpu = CpuSeconds() - cpuStart;
      view.stop.Abort();
    }
    return false;
  };
  kiln::RunBuild(view);
  std::printf(
      "log-load retries for %.2f s: %d attempts, %.1f ms CPU = %.2f%% of a core "
      "(goal: under 2%%)\n",
      wall, attempts, cpu * 1000, cpu / wall * 100);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the QApplication, which chooses its platform when it is made; offscreen
  // needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // Made before the folder and so destroyed after it: a box is answered without a person until the
  // folder is gone.
  const kiln::bench::QuietDialogs dialogs;
  const kiln::bench::BenchFolder folder("kilnmark-buildrun-bench");
  if (!folder.Made()) return 1;
  const std::string& dir = folder.Dir();

  RunOverhead(dir);
  CopyThroughput(dir);
  RetryCpu(dir);

  return 0;
}
