// SPDX-License-Identifier: GPL-3.0-or-later
// All-day use: the main window's resident memory after one build run and
// after fifty, each stage writing a 6 MB log that its output window loads.
// The windows of each run replace the last run's, which nobody can show again.
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/mainunit.h"
#include "app/run/buildrun.h"
#include "bench/benchsupport.h"
#include "util/base/programpath.h"
#include "util/face/dialogs.h"
#include "util/settings/settings.h"

namespace fs = std::filesystem;
using kiln::bench::ResidentMb;

namespace {

constexpr int kRuns = 50;
constexpr std::size_t kLogBytes = 6u << 20;

void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// What the event loop does between two presses of Start.
void BackToTheEventLoop() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const kiln::bench::QuietDialogs dialogs;
  const kiln::bench::BenchFolder folder("kilnmark-memory-bench");
  if (!folder.Made()) return 1;
  const std::string& dir = folder.Dir();

  // A compiler-like log: lines of 63 letters.
  {
    std::ofstream log(dir + "tool-output.txt", std::ios::binary);
    const std::string line = std::string(62, 'x') + "\n";
    for (std::size_t written = 0; written < kLogBytes; written += line.size()) log << line;
  }
  const std::string cat = "cat '" + dir + "tool-output.txt'\n";
  WriteScript(dir + "qbsp", cat + "for m; do :; done\n: > \"${m%.*}.bsp\"; : > \"${m%.*}.prt\"\n");
  WriteScript(dir + "light", cat);
  WriteScript(dir + "vis", cat);
  fs::create_directories(dir + "game/id1/maps");
  for (const char* key : {"RunQBSP", "LightRun", "RunVIS"}) {
    kiln::WriteSetting(kiln::kPreferences, key, "True");
  }
  kiln::WriteSetting(kiln::kPreferences, "QuakePath", dir + "game/quakespasm");

  double afterFirst = 0, afterSecond = 0;
  {
    kiln::Tmain main;
    main.findChild<QLineEdit*>("mapname")->setText("castle.map");
    for (int run = 1; run <= kRuns; ++run) {
      kiln::RunBuild(main);
      BackToTheEventLoop();
      if (run == 1) afterFirst = ResidentMb();
      // The first run whose windows replace others.
      if (run == 2) afterSecond = ResidentMb();
    }
    const double afterAll = ResidentMb();
    std::printf("resident memory after 1 run:   %.1f MB\n", afterFirst);
    std::printf("resident memory after 2 runs:  %.1f MB\n", afterSecond);
    std::printf("resident memory after %d runs: %.1f MB\n", kRuns, afterAll);
    std::printf("difference: %.1f MB (goal: under 20 MB), three %.0f MB logs per run\n",
                afterAll - afterFirst, static_cast<double>(kLogBytes) / (1 << 20));
  }

  return 0;
}
