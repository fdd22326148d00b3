// SPDX-License-Identifier: GPL-3.0-or-later
// What Kilnmark costs while nobody uses it: the program (its test build, whose
// autopilot answers the real file choosers on screen) on an X server of the
// bench's own, 10 s of idling in each of its windows, before and after a file
// chooser has been used. For each: the share of a core, how often its threads
// woke, and how many files changed under the home, the XDG folders, the
// temporary folder, the program folder and the chosen tools' folder while
// idle, and outside the program folder since the last figure, the choosers'
// use included.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/filetree.h"
#include "support/idleuse.h"
#include "support/kilnmarkprocess.h"
#include "support/ownxvfb.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "support/spawn.h"
#include "support/waituntil.h"

namespace {

using namespace kiln::test;

constexpr int kIdleMs = 10000;

struct Bench {
  KilnmarkProcess& kilnmark;
  std::vector<std::string> outside;  // where Kilnmark never writes
  std::string programFolder;
  std::string display;
  bool ok = true;
  TreeState outsideBefore = ReadTreeState(outside);

  void Step(const std::string& command, const std::string& logLine) {
    if (!ok) return;
    if (!kilnmark.Command(command) || !kilnmark.WaitForLog(logLine)) {
      std::printf("could not %s (waited for \"%s\"); the autopilot's log:\n", command.c_str(),
                  logLine.c_str());
      for (const auto& line : kilnmark.Log()) std::printf("    %s\n", line.c_str());
      ok = false;
    }
  }

  // Whether a window whose title matches is on the display.
  bool WindowShown(const std::string& title) const {
    return RunCommand({"xdotool", "search", "--name", title}, {"DISPLAY=" + display}).code == 0;
  }

  void Idle(const char* what, double goal) {
    if (!ok) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<std::string> watched = outside;
    watched.push_back(programFolder);
    const TreeState before = ReadTreeState(watched);
    const auto use = WatchIdle(kilnmark.Pid(), kIdleMs);
    const auto idling = TreeChanges(before, ReadTreeState(watched));
    // Outside the program folder, what the steps before this figure wrote counts too.
    const TreeState outsideNow = ReadTreeState(outside);
    const auto written = TreeChanges(outsideBefore, outsideNow);
    outsideBefore = outsideNow;
    if (!use) {
      std::printf("%s: the program is gone\n", what);
      ok = false;
      return;
    }
    std::printf(
        "%-48s %5.2f%% of a core (goal: under %.1f%%), %5.1f wake-ups/s, files written: %zu "
        "while idle, %zu outside the program folder since the last figure\n",
        what, use->coreShare * 100, goal, use->wakeupsPerSecond, idling.size(), written.size());
    for (const auto& line : idling) std::printf("    while idle: %s\n", line.c_str());
    for (const auto& line : written) std::printf("    outside: %s\n", line.c_str());
  }
};

}  // namespace

int main() {
  const OwnXvfb xvfb;
  if (xvfb.Display().empty()) {
    std::printf("no X server: %s\n", xvfb.Problem().c_str());
    return 1;
  }
  const ScopedTempDir program("kilnmark-idle-bench-");
  const ScopedTempDir elsewhere("kilnmark-idle-bench-chosen-");
  // The map's own folder, where the compile tools write beside it.
  const ScopedTempDir maps("kilnmark-idle-bench-maps-");
  const std::string& dir = program.Path();
  const std::string& chosen = elsewhere.Path();
  std::filesystem::copy_file(KILN_STANDIN_TOOL, dir + "qbsp");
  std::filesystem::create_directories(dir + "game/id1/maps");
  WriteFile(dir + "castle.map", "{}\n");
  WriteFile(dir + "kilnmark.INI",
            "[Preferences]\r\nCurrentMap=castle.map\r\nRunQBSP=True\r\n"
            "LightRun=False\r\nRunVis=False\r\nQuakePath=" +
                dir + "game/quakespasm\r\n");
  std::filesystem::create_directories(chosen + "tools");
  for (const char* file : {"tools/qbsp", "tools/quakespasm"}) WriteFile(chosen + file, "{}\n");
  const std::string castle = maps.Path() + "castle.map";
  WriteFile(castle, "{}\n");

  KilnmarkProcess kilnmark(dir);
  kilnmark.SetEnv("QT_QPA_PLATFORM", "xcb");
  kilnmark.SetEnv("DISPLAY", xvfb.Display());
  kilnmark.SetAnswers({"Choose " + castle, "Stay", "Choose " + chosen + "tools/qbsp",
                       "Choose " + chosen + "tools/quakespasm", "Reject",
                       "Choose " + dir + "QBSP saved.txt", "Choose " + castle, "Choose " + castle});
  std::vector<std::string> outside = kilnmark.FixtureFolders();
  outside.push_back(chosen);
  Bench bench{kilnmark, outside, dir, xvfb.Display()};
  kilnmark.Start();
  if (!kilnmark.WaitForLog("note\tevent-loop")) {
    std::printf("Kilnmark did not come up\n");
    return 1;
  }
  const std::string map = "Select MAP File to Process\tChoose " + castle + "\t";

  bench.Idle("main window, before Browse", 0.5);
  bench.Step("click browsebtn", map);
  bench.Idle("main window, after Browse", 0.5);

  bench.Step("click prefbtn", "dialog\tKilnmark - Preferences\tStay");
  bench.Idle("preferences dialog, before Browse", 1);
  bench.Step("click qbspbrowse", "chooser\tSelect QBSP File\tChoose");
  bench.Step("click quakebrwsbtn", "chooser\tSelect Quake Executable File\tChoose");
  bench.Step("click BitBtn5", "\tReject");
  bench.Idle("preferences dialog, after both Browse, about box", 1);
  bench.Step("click BitBtn4", "clicked\tBitBtn4");

  // A finished QBSP run, its output window open.
  WriteFile(dir + "standin.ctl", "qbsp.stdout=done\nqbsp.create=bsp,prt\n");
  bench.Step("click startbtn", "clicked\tstartbtn");
  WaitUntil([&] { return Exists(dir + "game/id1/maps/castle.bsp"); }, 20000);
  bench.Step("click viewqbsp", "clicked\tviewqbsp");
  bench.Idle("output window, before Browse", 0.5);
  bench.Step("click BitBtn2", "\tChoose " + dir + "QBSP saved.txt\t");
  bench.Step("click browsebtn", "chooser\t" + map);
  bench.Idle("output window, after Save As and Browse", 0.5);
  bench.Step("click BitBtn1", "clicked\tBitBtn1");

  // A run whose tool writes nothing until told: its live window has nothing to read.
  WriteFile(dir + "standin.ctl", "qbsp.wait_for=go\nqbsp.create=bsp,prt\n");
  bench.Step("click startbtn", "clicked\tstartbtn");
  for (int tries = 0; tries < 50 && bench.ok && !bench.WindowShown("running"); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kilnmark.Command("click viewqbsp");
  }
  if (!bench.WindowShown("running")) {
    std::printf("no live window came up\n");
    bench.ok = false;
  }
  bench.Idle("live window, nothing to read, before Browse", 0.5);
  bench.Step("click browsebtn", "chooser\t" + map);
  // Browse during a run, whose next steps go on as usual.
  bench.Idle("live window, nothing to read, after Browse", 0.5);
  WriteFile(dir + "go", "");

  kilnmark.Signal(SIGTERM);
  const Exit exit = kilnmark.Wait();
  if (!exit.exited || exit.code != 0) std::printf("Kilnmark did not end cleanly\n");
  return bench.ok ? 0 : 1;
}
