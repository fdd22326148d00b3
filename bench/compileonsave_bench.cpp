// SPDX-License-Identifier: GPL-3.0-or-later
// Compile on save: the delay from the map saved (a new file renamed over it,
// as editors save) to QBSP started, in the real main window with the
// stand-in tool as QBSP. The stand-in notes its start in its call log as its
// first act; the log's modification time is the moment it started.
#include <sys/stat.h>
#include <time.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/loop/mapwatcher.h"
#include "app/mainunit.h"
#include "app/run/buildrun.h"
#include "bench/standinbench.h"
#include "util/settings/settings.h"

namespace {

using kiln::bench::QuietDialogs;
using kiln::bench::StandinFolder;

constexpr int kSaves = 12;
constexpr int kCapMs = 20000;

const char* const kMap =
    "{\n\"classname\" \"worldspawn\"\n{\n"
    "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) base 0 0 0 1 1\n"
    "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) base 0 0 0 1 1\n"
    "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) base 0 0 0 1 1\n"
    "( 64 64 64 ) ( 64 65 64 ) ( 65 64 64 ) base 0 0 0 1 1\n"
    "( 64 64 64 ) ( 65 64 64 ) ( 64 64 65 ) base 0 0 0 1 1\n"
    "( 64 64 64 ) ( 64 64 65 ) ( 64 65 64 ) base 0 0 0 1 1\n"
    "}\n}\n";

// The wall clock, which file times are kept in.
long long RealtimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

long long ModifiedNs(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
}

std::size_t Lines(const std::string& path) {
  std::ifstream in(path);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// Serves events until done() holds; false after the cap.
template <class Done>
bool Serve(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > kCapMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QuietDialogs dialogs(/*tell=*/true);
  const StandinFolder folder("kilnmark-compileonsave-bench");
  if (!folder.Made()) return 1;
  folder.Control({{"qbsp.create", "bsp,prt"}});
  kiln::WriteSetting(kiln::kPreferences, "CompileOnSave", "True");
  kiln::WriteSetting(kiln::kPreferences, "RunQuakeAfter", "False");
  // Each run starts the game, as F5 does: one that ends at once.
  const std::string game = folder.Dir() + "game/quakespasm";
  std::ofstream(game) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(game, std::filesystem::perms::owner_all);
  const std::string map = folder.Dir() + "castle.map";
  const std::string calls = folder.Dir() + "standin-calls.log";
  std::ofstream(map) << kMap;

  kiln::Tmain window;
  window.SetMapName("castle.map");
  window.show();
  Serve([] { return true; });

  std::vector<double> delays;
  for (int save = 0; save < kSaves; ++save) {
    // The folder settles after the last run's writes.
    QElapsedTimer settle;
    settle.start();
    Serve([&] { return settle.elapsed() > 300; });
    {
      std::ofstream part(map + ".part");
      part << kMap << "// save " << save << "\n";
    }
    std::filesystem::rename(map + ".part", map);
    const long long saved = RealtimeNs();
    const std::size_t wanted = static_cast<std::size_t>(save) + 1;
    if (!Serve([&] { return Lines(calls) >= wanted && !kiln::BuildRunning(); })) {
      std::printf("save %d started no QBSP within %d s\n", save + 1, kCapMs / 1000);
      return 1;
    }
    delays.push_back(static_cast<double>(ModifiedNs(calls) - saved) / 1e6);
  }
  std::sort(delays.begin(), delays.end());
  std::printf(
      "map saved to QBSP started, compile on save, %d saves (quiet time %d ms): median %.0f ms, "
      "best %.0f ms, worst %.0f ms (goal: under 700 ms)\n",
      kSaves, kiln::kMapQuietMs, delays[delays.size() / 2], delays.front(), delays.back());
  window.close();
  return 0;
}
