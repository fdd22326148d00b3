// SPDX-License-Identifier: GPL-3.0-or-later
// kilnmark-batch end to end: the real binary in a fresh program folder with
// the stand-in tools, no display: what the tools received, what it printed,
// how it ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures/standin_fixture.h"
#include "fixtures/xdg_fixture.h"
#include "support/batchprocess.h"
#include "support/buildrunfixture.h"
#include "support/commandcases.h"
#include "support/programfolder.h"
#include "support/runningprocess.h"
#include "support/scopedenv.h"
#include "support/waituntil.h"
#include "util/base/paths.h"

namespace kiln::test {
namespace {

using Settings = std::map<std::string, std::string>;

// A program folder with the stand-in tools, castle.map, and a game folder
// whose game records each start.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    gameDir_ = MakeTempDir("kilnmark-game-");
    std::filesystem::create_directories(gameDir_ + "id1/maps");
    WriteFile(gameDir_ + "quake",
              "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/game-runs.txt\"\n");
    std::filesystem::permissions(gameDir_ + "quake", std::filesystem::perms::owner_all);
    InstallStandin(dir_);
    WriteFile(dir_ + "castle.map", "{ }\n");
  }
  void TearDown() override {
    // A tool a failed check left waiting is let go before its folder goes.
    WriteFile(dir_ + "go", "");
    for (const char* tool : {"qbsp", "light", "vis"}) WaitUntilNotRunning(dir_ + tool);
    RemoveTree(dir_);
    RemoveTree(gameDir_);
  }

  // All three stages on and the game in the fixture's game folder, then the keys.
  void WriteSettings(const Settings& keys, const std::string& folder = "") {
    Settings all = {{"RunQBSP", "True"},
                    {"LightRun", "True"},
                    {"RunVis", "True"},
                    {"QuakePath", gameDir_ + "quake"}};
    for (const auto& [key, value] : keys) all[key] = value;
    std::string text = "[Preferences]\r\n";
    for (const auto& [key, value] : all) text += key + "=" + value + "\r\n";
    WriteFile((folder.empty() ? dir_ : folder) + "kilnmark.INI", text);
  }
  std::vector<std::string> ToolNames() const {
    std::vector<std::string> names;
    for (const auto& call : ReadStandinCalls(dir_)) {
      names.push_back(call.name + " " + (call.args.empty() ? "" : call.args.back()));
    }
    return names;
  }
  std::string GameRuns() const { return ReadFile(gameDir_ + "game-runs.txt"); }

  std::string dir_;
  std::string gameDir_;
};

TEST_F(BatchTest, EachToolGetsTheLineTheWindowsRunGives) {
  for (const auto& c : CommandCases()) {
    // An argument always names a map: an empty one would stand for ".map".
    if (c.map.empty()) continue;
    SCOPED_TRACE(c.what);
    ScopedTempDir folder;
    const std::string dir = folder.Path();
    InstallStandin(dir);
    Settings keys;
    for (const auto& [key, value] : c.settings) keys[key] = WithFolder(value, dir);
    WriteSettings(keys, dir);
    InstallCaseTools(c, dir);
    BatchProcess batch(dir);
    const Exit exit = batch.Run({c.map});
    ASSERT_TRUE(exit.exited);
    const std::vector<StandinCall> calls = CaseToolCalls(c, dir);
    // The map as an argument of kilnmark gets ".map" ("castle" is castle.map).
    const std::string map = MapNameFromArgument(c.map);
    ASSERT_EQ(calls.size(), c.lines.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // Split before the folder goes in: its name holds blanks.
      std::vector<std::string> words = Words(c.lines[i]);
      for (std::string& word : words) word = WithFolder(word, dir);
      words.back() = map;
      EXPECT_EQ(calls[i].name, ExtractFileName(words[0]));
      EXPECT_EQ(calls[i].args, std::vector<std::string>(words.begin() + 1, words.end()));
      EXPECT_EQ(calls[i].cwd + "/", RealFolder(dir)) << calls[i].name;
      // The log reaches a tool only as its standard output; the folder's
      // lock as its fd 3, so the folder stays held while a tool lives.
      EXPECT_EQ(calls[i].fds, (std::vector<int>{0, 1, 2, 3})) << calls[i].name;
    }
  }
}

struct PrintCase {
  const char* what;
  Settings settings;
  std::map<std::string, std::string> control;
  std::vector<std::string> args;
  int exitCode;
  // Standard output, line for line; "%DIR%" is the program folder, "%GAME%"
  // the game's. Empty: not checked.
  std::vector<std::string> out;
  std::vector<std::string> errHas;  // each found in standard error
  std::vector<std::string> tools;   // "name map" per call
};

const std::string kUsage = "Usage: kilnmark-batch [options] MAP...";

TEST_F(BatchTest, PrintedLinesAndExitStatus) {
  const std::vector<std::string> throughLight = {
      "castle.map: Cleaning up old files...",
      "castle.map: Executing QBSP...",
      "castle.map: QBSP finished, writing output file",
      "castle.map: Executing Light...",
      "castle.map: Light finished, writing output file",
  };
  auto with = [&](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::vector<std::string> visAndCopy = {
      "castle.map: Executing VIS...",
      "castle.map: VIS finished, writing output file",
      "castle.map: Copying BSP to %GAME%id1/maps/",
  };
  const std::vector<std::string> allTools = {"qbsp castle.map", "light castle.map",
                                             "vis castle.map"};
  const std::vector<PrintCase> cases = {
      {"complete",
       {},
       {{"qbsp.create", "bsp,prt"}},
       {"castle"},
       0,
       with(with(throughLight, visAndCopy), {"castle.map: Compilation Complete - No errors"}),
       {},
       allTools},
      {"ExitForVis does not apply: VIS is waited for",
       {{"ExitForVis", "True"}},
       {{"qbsp.create", "bsp,prt"}, {"vis.sleep_ms", "300"}},
       {"castle.map"},
       0,
       with(with(throughLight, visAndCopy), {"castle.map: Compilation Complete - No errors"}),
       {},
       allTools},
      {"no portal file: goes on as Yes does, not VISed",
       {},
       {{"qbsp.create", "bsp"}},
       {"castle"},
       3,
       {"castle.map: Cleaning up old files...", "castle.map: Executing QBSP...",
        "castle.map: QBSP finished, writing output file",
        "castle.map: QBSP Completed but no PRT file for VIS...", "castle.map: Executing Light...",
        "castle.map: Light finished, writing output file", "castle.map: Executing VIS...",
        "castle.map: VIS finished, writing output file",
        "castle.map: Copying BSP to %GAME%id1/maps/",
        "castle.map: Compilation Complete but level not VISed"},
       {"castle.map: Confirm: The PRT file required to VIS your level has not been created by "
        "QBSP.  You can still run Light however.  Do you wish to continue? Yes"},
       allTools},
      {"--stop-without-prt stops there",
       {},
       {{"qbsp.create", "bsp"}},
       {"--stop-without-prt", "castle"},
       1,
       {"castle.map: Cleaning up old files...", "castle.map: Executing QBSP...",
        "castle.map: QBSP finished, writing output file",
        "castle.map: QBSP Completed but no PRT file for VIS..."},
       {"Do you wish to continue? No"},
       {"qbsp castle.map"}},
      {"no level",
       {},
       {},
       {"castle"},
       1,
       {"castle.map: Cleaning up old files...", "castle.map: Executing QBSP...",
        "castle.map: QBSP finished, writing output file",
        "castle.map: Error - No BSP Created, no PTS file created..."},
       {"castle.map: Error: QBSP was unable to create a BSP file for your level.  View the QBSP "
        "output for the reason."},
       {"qbsp castle.map"}},
      {"a leak: the trace's full path, no viewer",
       {},
       {{"qbsp.create", "pts"}},
       {"castle"},
       1,
       {"castle.map: Cleaning up old files...", "castle.map: Executing QBSP...",
        "castle.map: QBSP finished, writing output file",
        "castle.map: Error - No BSP Created, PTS file exists...",
        "castle.map: Leak trace: %DIR%castle.pts"},
       {"Do you wish to view this file now? No"},
       {"qbsp castle.map"}},
      {"a leak that still wrote a level",
       {},
       {{"qbsp.create", "bsp,prt,pts"}},
       {"castle"},
       1,
       {"castle.map: Cleaning up old files...", "castle.map: Executing QBSP...",
        "castle.map: QBSP finished, writing output file",
        "castle.map: Error - Leak found, PTS file exists...",
        "castle.map: Leak trace: %DIR%castle.pts"},
       {"cannot be VISed.  Do you wish to view this file now? No"},
       {"qbsp castle.map"}},
      {"a leak of a map by its full path: the trace beside the map",
       {},
       {{"qbsp.create", "pts"}},
       {"%DIR%sub/castle"},
       1,
       {"%DIR%sub/castle.map: Cleaning up old files...", "%DIR%sub/castle.map: Executing QBSP...",
        "%DIR%sub/castle.map: QBSP finished, writing output file",
        "%DIR%sub/castle.map: Error - No BSP Created, PTS file exists...",
        "%DIR%sub/castle.map: Leak trace: %DIR%sub/castle.pts"},
       {},
       {"qbsp %DIR%sub/castle.map"}},
      {"a map by its full path goes into the game by its file name",
       {},
       {{"qbsp.create", "bsp,prt"}},
       {"%DIR%sub/castle.map"},
       0,
       {},
       {},
       {"qbsp %DIR%sub/castle.map", "light %DIR%sub/castle.map", "vis %DIR%sub/castle.map"}},
      {"a failed tool",
       {},
       {{"qbsp.create", "bsp,prt"}, {"light.exit", "2"}},
       {"castle"},
       1,
       with(with(throughLight, visAndCopy),
            {"castle.map: Compilation Failed - Light exited with code 2"}),
       {},
       allTools},
      {"the copy fails: the map failed, and no game is started on the old level",
       {{"QuakePath", "%DIR%nogame/quake"}},
       {{"qbsp.create", "bsp,prt"}},
       {"--game", "castle"},
       1,
       with(with(throughLight,
                 {"castle.map: Executing VIS...", "castle.map: VIS finished, writing output file",
                  "castle.map: Copying BSP to %DIR%nogame/id1/maps/"}),
            {"castle.map: Compilation Failed - the level could not be copied to the game"}),
       {"castle.map: Error: Unable to copy file!"},
       allTools},
      {"QBSP off: the stages that are on, not VISed",
       {{"RunQBSP", "False"}},
       {{"light.create", "bsp"}},
       {"castle"},
       3,
       {"castle.map: Cleaning up old files...", "castle.map: Executing QBSP...",
        "castle.map: Executing Light...", "castle.map: Light finished, writing output file",
        "castle.map: Executing VIS...", "castle.map: VIS finished, writing output file",
        "castle.map: Copying BSP to %GAME%id1/maps/",
        "castle.map: Compilation Complete but level not VISed"},
       {},
       {"light castle.map", "vis castle.map"}},
      {"several maps in the order given; the worst outcome counts",
       {},
       {{"qbsp.create", "bsp,prt"}},
       {"castle", "sub/e1m1", "dm1.map"},
       1,
       {},
       // sub/ is no folder of the game's maps, so that copy fails.
       {"sub/e1m1.map: Error: Unable to copy file!"},
       {"qbsp castle.map", "light castle.map", "vis castle.map", "qbsp sub/e1m1.map",
        "light sub/e1m1.map", "vis sub/e1m1.map", "qbsp dm1.map", "light dm1.map", "vis dm1.map"}},
      {"not a number for VISLevel: nothing runs",
       {{"VISLevel", "high"}},
       {},
       {"castle"},
       2,
       {},
       {"kilnmark-batch: VISLevel: 'high' is not a valid integer value", kUsage},
       {}},
      {"a NUL in VISLevel: the whole text is told",
       {{"VISLevel", std::string("4\0x", 3)}},
       {},
       {"castle"},
       2,
       {},
       {std::string("kilnmark-batch: VISLevel: '4\0x' is not a valid integer value\n", 61)},
       {}},
      {"an unknown option: nothing runs",
       {},
       {},
       {"--fast", "castle"},
       2,
       {},
       {"kilnmark-batch: unknown option '--fast'", kUsage},
       {}},
      {"no map", {}, {}, {"--verbose"}, 2, {}, {"kilnmark-batch: no map given", kUsage}, {}},
      {"--help", {}, {}, {"--help"}, 0, {}, {}, {}},
      {"--version", {}, {}, {"--version", "castle"}, 0, {"kilnmark-batch 1.0"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_ + "standin-calls.log");
    // Each row a first build: an earlier row's level would make it a quick
    // rebuild of the unchanged map.
    std::filesystem::remove(dir_ + "castle.fingerprint");
    std::filesystem::create_directories(dir_ + "sub");
    Settings keys;
    for (const auto& [key, value] : c.settings) keys[key] = WithFolder(value, dir_);
    WriteSettings(keys);
    WriteStandinControl(dir_, c.control);
    BatchProcess batch(dir_);
    std::vector<std::string> args;
    for (const auto& arg : c.args) args.push_back(WithFolder(arg, dir_));
    const Exit exit = batch.Run(args);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, c.exitCode);
    if (!c.out.empty()) {
      std::vector<std::string> expected;
      for (const auto& line : c.out) {
        expected.push_back(WithFolder(WithFolder(line, dir_), gameDir_, "%GAME%"));
      }
      EXPECT_EQ(batch.OutLines(), expected);
    }
    for (const auto& text : c.errHas) EXPECT_TRUE(Contains(batch.Err(), text)) << batch.Err();
    std::vector<std::string> tools;
    for (const auto& tool : c.tools) tools.push_back(WithFolder(tool, dir_));
    EXPECT_EQ(ToolNames(), tools);
    if (std::string(c.what) == "--help") {
      EXPECT_TRUE(Contains(batch.Out(), kUsage));
    }
  }
  // The settings are the window's: read, never written or made.
  EXPECT_FALSE(Exists(dir_ + "kilnmark-batch.INI"));
}

TEST_F(BatchTest, NoSettingsFileMeansDefaultsAndNoneIsMade) {
  // Every stage is off by default: only the cleanup and the copy, which
  // fails for want of a level.
  BatchProcess batch(dir_);
  const Exit exit = batch.Run({"castle"});
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 1);
  EXPECT_TRUE(ToolNames().empty());
  EXPECT_TRUE(Contains(
      batch.Out(), "castle.map: Compilation Failed - the level could not be copied to the game"));
  EXPECT_FALSE(Exists(dir_ + "kilnmark.INI"));
  EXPECT_FALSE(Exists(dir_ + "kilnmark-batch.INI"));
}

TEST_F(BatchTest, VerboseCopiesEachToolsOutputBetweenItsLines) {
  WriteSettings({});
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"},
                             {"qbsp.stdout", "qbsp says"},
                             {"qbsp.stderr", "qbsp complains"},
                             {"light.ticks", "3"},
                             {"light.tick_ms", "80"},
                             {"vis.stdout", "vis says"}});
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "plain");
    std::filesystem::remove(dir_ + "castle.fingerprint");  // a full build both times
    BatchProcess batch(dir_);
    const Exit exit = batch.Run(verbose ? std::vector<std::string>{"--verbose", "castle"}
                                        : std::vector<std::string>{"castle"});
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0);
    const std::vector<std::string> lines = batch.OutLines();
    std::vector<std::string> expected = {"castle.map: Cleaning up old files...",
                                         "castle.map: Executing QBSP..."};
    if (verbose) expected.push_back("qbsp says");
    expected.insert(expected.end(), {"castle.map: QBSP finished, writing output file",
                                     "castle.map: Executing Light..."});
    if (verbose) expected.insert(expected.end(), {"tick 1", "tick 2", "tick 3"});
    expected.insert(expected.end(), {"castle.map: Light finished, writing output file",
                                     "castle.map: Executing VIS..."});
    if (verbose) expected.push_back("vis says");
    expected.insert(expected.end(), {"castle.map: VIS finished, writing output file",
                                     "castle.map: Copying BSP to " + gameDir_ + "id1/maps/",
                                     "castle.map: Compilation Complete - No errors"});
    EXPECT_EQ(lines, expected);
    // The logs are written as always; standard error is the tool's own.
    EXPECT_EQ(ReadFile(dir_ + "QBSP.txt"), "qbsp says\n");
    EXPECT_EQ(ReadFile(dir_ + "Light.txt"), "tick 1\ntick 2\ntick 3\n");
    EXPECT_TRUE(Contains(batch.Err(), "qbsp complains"));
  }
}

TEST_F(BatchTest, VerboseShowsOutputWhileTheToolStillRuns) {
  WriteSettings({{"LightRun", "False"}, {"RunVis", "False"}});
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"},
                             {"qbsp.stdout", "before the wait"},
                             {"qbsp.wait_for", "go"},
                             {"qbsp.stdout_end", "after the wait"}});
  BatchProcess batch(dir_);
  batch.Start({"--verbose", "castle"});
  EXPECT_TRUE(WaitUntil([&] { return Contains(batch.Out(), "before the wait\n"); }));
  EXPECT_FALSE(Contains(batch.Out(), "QBSP finished"));
  WriteFile(dir_ + "go", "");
  const Exit exit = batch.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_TRUE(Contains(batch.Out(), "after the wait\ncastle.map: QBSP finished"));
}

TEST_F(BatchTest, PercentMarksShowOnOneRewrittenLineOnlyOnATerminal) {
  WriteSettings({{"LightRun", "False"}, {"RunVis", "False"}});
  // Marks further apart than the run looks at the log, so it sees each one.
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"},
                             {"qbsp.percent_list", "10,50,90"},
                             {"qbsp.percent_ms", "400"},
                             {"qbsp.sleep_ms", "400"}});
  struct Case {
    const char* what;
    BatchProcess::Output output;
    std::vector<std::string> args;
    bool percentLine;
  };
  const std::vector<Case> cases = {
      {"a terminal", BatchProcess::Output::Terminal, {"castle"}, true},
      {"a file", BatchProcess::Output::File, {"castle"}, false},
      {"a terminal with --verbose: the tool's own marks",
       BatchProcess::Output::Terminal,
       {"--verbose", "castle"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BatchProcess batch(dir_);
    batch.Start(c.args, c.output);
    const Exit exit = batch.Wait();
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0);
    const std::string out = batch.Out();
    const std::string finished = "castle.map: QBSP finished, writing output file\n";
    if (c.percentLine) {
      // Each mark rewrites the one line; the next status takes it away first.
      for (const char* mark : {"10", "50", "90"}) {
        EXPECT_TRUE(Contains(out, "\rcastle.map: QBSP " + std::string(mark) + "%\x1b[K")) << out;
      }
      EXPECT_TRUE(Contains(out, "90%\x1b[K\r\x1b[K" + finished)) << out;
      EXPECT_EQ(batch.OutLines().back(), "castle.map: Compilation Complete - No errors");
    } else {
      EXPECT_FALSE(Contains(out, "castle.map: QBSP 10%")) << out;
      EXPECT_FALSE(Contains(out, "\x1b[K")) << out;
      EXPECT_TRUE(Contains(out, finished));
    }
  }
}

TEST_F(BatchTest, LeakViewerOpensOnlyWithViewLeak) {
  XdgFixture xdg;
  // A viewer whose path holds blanks starts through the launcher beside Kilnmark.
  InstallOpener(dir_);
  const std::string viewer = xdg.AddRecordingProgram("viewer");
  xdg.AddDefaultApplication("viewer", ExecWord(viewer) + " %f", {"text/plain"});
  WriteSettings({});
  WriteStandinControl(dir_, {{"qbsp.create", "pts"}});
  for (const bool viewLeak : {false, true}) {
    SCOPED_TRACE(viewLeak ? "--view-leak" : "plain");
    BatchProcess batch(dir_);
    const Exit exit = batch.Run(viewLeak ? std::vector<std::string>{"--view-leak", "castle"}
                                         : std::vector<std::string>{"castle"});
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 1);
    EXPECT_TRUE(Contains(batch.Out(), "castle.map: Leak trace: " + dir_ + "castle.pts\n"));
    EXPECT_TRUE(
        Contains(batch.Err(), viewLeak ? "view this file now? Yes" : "view this file now? No"));
  }
  // The plain run came first, so a viewer it had started would have recorded first.
  const auto runs = WaitForRecordedRuns(viewer, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], std::vector<std::string>{dir_ + "castle.pts"});
}

TEST_F(BatchTest, GameStartsOnlyWithGame) {
  // RunQuakeAfter is the window's; at a terminal --game decides.
  WriteSettings({{"RunQuakeAfter", "True"}, {"QuakeCommand", "-nosound"}});
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}});
  for (const bool game : {false, true}) {
    SCOPED_TRACE(game ? "--game" : "plain");
    BatchProcess batch(dir_);
    const Exit exit = batch.Run(game ? std::vector<std::string>{"--game", "castle"}
                                     : std::vector<std::string>{"castle"});
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0);
  }
  ASSERT_TRUE(WaitUntil([&] { return !GameRuns().empty(); }));
  EXPECT_EQ(GameRuns(), "-nosound +map castle\n");
  EXPECT_TRUE(Exists(gameDir_ + "id1/maps/castle.bsp"));
}

TEST_F(BatchTest, AMapWhoseLevelCouldNotBeCopiedFailsAndStartsNoGame) {
  // sub/ is no folder of the game's maps: that copy fails; castle's works.
  WriteSettings({{"QuakeCommand", "-nosound"}});
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}});
  std::filesystem::create_directories(dir_ + "sub");
  BatchProcess batch(dir_);
  const Exit exit = batch.Run({"--game", "sub/e1m1", "castle"});
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 1);
  const std::vector<std::string> lines = batch.OutLines();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(),
                "sub/e1m1.map: Compilation Failed - the level could not be copied to the game"),
      lines.end());
  EXPECT_EQ(lines.back(), "castle.map: Compilation Complete - No errors");
  // The game started once, on the level that reached it.
  ASSERT_TRUE(WaitUntil([&] { return !GameRuns().empty(); }));
  EXPECT_EQ(GameRuns(), "-nosound +map castle\n");
}

TEST_F(BatchTest, LoadsNoWindowLibraryAtAll) {
  WriteSettings({{"LightRun", "False"}, {"RunVis", "False"}});
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}, {"qbsp.wait_for", "go"}});
  BatchProcess batch(dir_);
  batch.Start({"castle"});
  ASSERT_TRUE(WaitUntil([&] { return !ReadStandinCalls(dir_).empty(); }));
  // Mapped into the running process: what it linked, and what it loaded since.
  const std::string maps = ReadFile("/proc/" + std::to_string(batch.Pid()) + "/maps");
  EXPECT_TRUE(Contains(maps, "libQt6Core"));
  EXPECT_FALSE(Contains(maps, "libQt6Gui"));
  EXPECT_FALSE(Contains(maps, "libQt6Widgets"));
  WriteFile(dir_ + "go", "");
  const Exit exit = batch.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
}

TEST_F(BatchTest, AStopSignalEndsTheRunningToolAndTheBatch) {
  const std::vector<std::pair<int, int>> cases = {
      {SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGPIPE, 141}};
  for (const auto& [signo, code] : cases) {
    SCOPED_TRACE(signo);
    std::filesystem::remove(dir_ + "standin-calls.log");
    WriteSettings({});
    // QBSP would wait a minute; its helper would outlive it but for its group.
    WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"},
                               {"qbsp.wait_for", "never"},
                               {"qbsp.child", "1"},
                               {"qbsp.record_pid", "1"}});
    std::filesystem::remove(dir_ + "qbsp.pid");
    BatchProcess batch(dir_);
    batch.Start({"castle", "e1m1"});
    ASSERT_TRUE(WaitUntil([&] { return Exists(dir_ + "qbsp.child.pid"); }));
    batch.Signal(signo);
    const Exit exit = batch.Wait(10000);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, code);
    EXPECT_TRUE(ProcessesRunning(dir_ + "qbsp").empty()) << "the tool or its helper runs on";
    const std::vector<std::string> lines = batch.OutLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "castle.map: Compilation aborted...");
    EXPECT_EQ(ToolNames(), std::vector<std::string>{"qbsp castle.map"});
    std::filesystem::remove(dir_ + "qbsp.child.pid");
  }
}

// Only an entity changed since the last full build: QBSP rewrites the
// entities and VIS is kept, and the lines say so; --full builds everything.
TEST_F(BatchTest, AnEntityEditIsAQuickRebuildUnlessAFullBuildIsAsked) {
  const auto map = [](const char* light) {
    return std::string(
               "{\n\"classname\" \"worldspawn\"\n{\n"
               "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) W 0 0 0 1 1\n( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) W 0 0 0 1 1\n"
               "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) W 0 0 0 1 1\n( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) W 0 0 0 1 1\n"
               "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) W 0 0 0 1 1\n( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) W 0 0 0 1 1\n"
               "}\n}\n{\n\"classname\" \"light\"\n\"light\" \"") +
           light + "\"\n\"origin\" \"8 8 8\"\n}\n";
  };
  WriteSettings({});
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}});
  WriteFile(dir_ + "castle.map", map("300"));
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* light;
    std::vector<std::string> tools;
    std::string qbspLine;
  } runs[] = {
      {"the first build", {"castle"}, "300", {"qbsp", "light", "vis"}, "Executing QBSP..."},
      {"a light's value", {"castle"}, "450", {"qbsp -onlyents", "light"},
       "Entities changed - quick rebuild..."},
      {"--full", {"--full", "castle"}, "600", {"qbsp", "light", "vis"}, "Executing QBSP..."},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    WriteFile(dir_ + "castle.map", map(run.light));
    std::filesystem::remove(dir_ + "standin-calls.log");
    BatchProcess batch(dir_);
    const Exit exit = batch.Run(run.args);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0) << batch.Err();
    std::vector<std::string> tools;
    for (const auto& call : ReadStandinCalls(dir_)) {
      tools.push_back(call.name + (call.args.size() > 1 ? " " + call.args.front() : ""));
    }
    EXPECT_EQ(tools, run.tools);
    const std::vector<std::string> lines = batch.OutLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "castle.map: " + run.qbspLine);
    EXPECT_EQ(lines.back(), "castle.map: Compilation Complete - No errors");
  }
}

}  // namespace
}  // namespace kiln::test
