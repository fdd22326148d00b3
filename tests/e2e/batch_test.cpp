// SPDX-License-Identifier: GPL-3.0-or-later
// kilnmark-batch end to end: the real binary in a fresh program folder with
// the stand-in tools, no display: what the tools received, what it printed,
// how it ended.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <csignal>
#include <cstdlib>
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
    // Writing "go" frees a tool that waits for that file. Waiting for the tools to end then keeps
    // them from writing into the folder while it is removed.
    for (const char* tool : {"qbsp", "light", "vis"}) WaitUntilNotRunning(dir_ + tool);
    RemoveTree(dir_);
    RemoveTree(gameDir_);
  }

  // All three stages on and the game in the fixture's game folder, then the keys.
  void WriteSettings(const Settings& keys, const std::string& folder = "") {
    // The given keys are laid over these four, so {"LightRun", "False"} replaces the True here. A
    // folder passed in must end in a slash, because the file name is joined straight on.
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
    // Keeps the tool's name and its last argument, the map, and drops the options between: light
    // with -bounce and castle.map becomes "light castle.map". Tests that care about options read
    // the calls themselves.
    for (const auto& call : ReadStandinCalls(dir_)) {
      names.push_back(call.name + " " + (call.args.empty() ? "" : call.args.back()));
    }
    return names;
  }
  // The game script appends one line of its arguments per start, so comparing the whole text also
  // checks how often the game was started.
  std::string GameRuns() const { return ReadFile(gameDir_ + "game-runs.txt"); }

  // Both paths end in a slash; file names are appended to them directly.
  std::string dir_;
  std::string gameDir_;
};

TEST_F(BatchTest, EachToolGetsTheLineTheWindowsRunGives) {
  for (const auto& c : CommandCases()) {
    // An argument always names a map: an empty one would stand for ".map".
    if (c.map.empty()) continue;
    SCOPED_TRACE(c.what);
    // A folder of its own for each case, so neither call logs nor tools of one case reach the
    // next.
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
    // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(calls.size(), c.lines.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // Split before the folder goes in: its name holds blanks.
      std::vector<std::string> words = Words(c.lines[i]);
      for (std::string& word : words) word = WithFolder(word, dir);
      // The case's line ends in the map as the window names it; the batch passes the name with its
      // extension, so the last word is replaced before comparing.
      words.back() = map;
      // The line may start the tool by a path, while the call log holds the bare name. The words
      // after the first are compared as the exact argument list, order included.
      EXPECT_EQ(calls[i].name, ExtractFileName(words[0]));
      EXPECT_EQ(calls[i].args, std::vector<std::string>(words.begin() + 1, words.end()));
      // The recorded working directory has no closing slash, RealFolder's answer has one.
      EXPECT_EQ(calls[i].cwd + "/", RealFolder(dir)) << calls[i].name;
      // The log reaches a tool only as its standard output; the folder's
      // lock as its fd 3, so the folder stays held while a tool lives.
      EXPECT_EQ(calls[i].fds, (std::vector<int>{0, 1, 2, 3})) << calls[i].name;
    }
  }
}

TEST_F(BatchTest, ProfileOptionBuildsWithItsOptionsAndLeavesTheFileAsItIs) {
  // This key gives the plain run its -bounce. The "fast" row expects Light without it, which shows
  // that a profile's options replace the key's and are not added to them.
  WriteSettings({{"LightOptions", "-bounce"}});
  const std::string plain = ReadFile(dir_ + "kilnmark.INI");
  // A file with a profile of the user's own, with its mod: the shipped ones
  // were written once and deleted since.
  const std::string withMine = plain +
                               "\r\n[Profile My Mod]\r\nRunQBSP=True\r\nLightRun=False\r\n"
                               "RunVis=False\r\nModFolder=mymod\r\n";
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}});
  const struct {
    const char* what;
    // Refers to plain or withMine above, which outlive the table.
    const std::string& file;
    std::vector<std::string> args;
    int exitCode;
    // Compared in every row, so an empty list means that no tool may have run, as with an unknown
    // profile.
    std::vector<std::vector<std::string>> toolArgs;  // per call
    // The two error rows show how the known names depend on the file: with no profile section the
    // three shipped ones count, while with [Profile My Mod] present Fast and Final are unknown and
    // Normal is still offered.
    std::string err;                                 // found in standard error
  } cases[] = {
      {"a shipped profile before any is written",
       plain,
       {"--profile", "Final", "castle"},
       0,
       {{"castle.map"},
        {"-extra4", "-bounce", "-soft", "-dirt", "castle.map"},
        {"-level", "4", "castle.map"}},
       ""},
      {"letter case aside, after the map",
       plain,
       {"castle", "--profile=fast"},
       0,
       {{"castle.map"}, {"castle.map"}, {"-fast", "castle.map"}},
       ""},
      {"without the option: the keys as they are",
       plain,
       {"castle"},
       0,
       {{"castle.map"}, {"-bounce", "castle.map"}, {"castle.map"}},
       ""},
      {"an unknown name",
       plain,
       {"--profile", "Slow", "castle"},
       2,
       {},
       "kilnmark-batch: unknown profile 'Slow' (the profiles are Fast, Normal, Final)\n"},
      {"the user's own, QBSP alone, into its mod",
       withMine,
       {"--profile", "My Mod", "castle"},
       0,
       {{"castle.map"}},
       ""},
      {"a shipped one deleted",
       withMine,
       {"--profile", "Final", "castle"},
       2,
       {},
       "kilnmark-batch: unknown profile 'Final' (the profiles are My Mod, Normal)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Put back for every row, because the rows differ in their file and the check at the end
    // compares it byte for byte. The call log goes too, so that toolArgs holds this row's calls
    // alone.
    WriteFile(dir_ + "kilnmark.INI", c.file);
    std::filesystem::remove(dir_ + "standin-calls.log");
    BatchProcess batch(dir_);
    const Exit exit = batch.Run(c.args);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, c.exitCode) << batch.Err();
    std::vector<std::vector<std::string>> toolArgs;
    for (const auto& call : ReadStandinCalls(dir_)) toolArgs.push_back(call.args);
    EXPECT_EQ(toolArgs, c.toolArgs);
    if (!c.err.empty()) {
      EXPECT_TRUE(Contains(batch.Err(), c.err)) << batch.Err();
    }
    EXPECT_EQ(ReadFile(dir_ + "kilnmark.INI"), c.file);
  }
  // Of the rows, just "My Mod" names ModFolder=mymod. SetUp makes id1/maps and no mymod, so the
  // run itself must have made the folder it copied into.
  EXPECT_TRUE(Exists(gameDir_ + "mymod/maps/castle.bsp"));
}

// One row of the table below: what is set up, how the batch is called and what must come of it. An
// empty out or errHas checks nothing, but tools is compared in every row, so leaving it empty
// asserts that no tool ran.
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

// Looked for as part of the output, so the text that follows it may change without touching the
// tests.
const std::string kUsage = "Usage: kilnmark-batch [options] MAP...";

TEST_F(BatchTest, PrintedLinesAndExitStatus) {
  const std::vector<std::string> throughLight = {
      "castle.map: Cleaning up old files...",
      "castle.map: Executing QBSP...",
      "castle.map: QBSP finished, writing output file",
      "castle.map: Executing Light...",
      "castle.map: Light finished, writing output file",
  };
  // Takes head by value and returns it with tail added, so the shared lists stay unchanged and
  // calls can be nested to join three pieces.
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
  // The rows fix the meaning of the exit status: 0 for a complete build, --help or --version, 1
  // for a build that failed or was refused, 2 for bad arguments or settings, 3 for a level built
  // but not VISed. With several maps one failed copy makes it 1. The row with a NUL passes its
  // lengths, 3 and 61, because a string made from the bare literal would end at the NUL.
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
      {"no game folder: told before the run, nothing runs",
       {{"QuakePath", "%DIR%gone/quake"}},
       {{"qbsp.create", "bsp,prt"}},
       {"castle"},
       1,
       {},
       {"castle.map: Error: Kilnmark cannot start the build; nothing has been run or deleted.",
        "The game folder was not found. Kilnmark looked in: %DIR%gone/"},
       {}},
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
    // This folder exists, so the check before the run passes and the failure comes at the copy,
    // after the tools have run. The row with "gone/" has no folder at all and is refused before
    // any tool starts.
    std::filesystem::create_directories(dir_ + "nogame");  // without id1/maps/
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
        // Two passes, one for each mark: "%GAME%id1/maps/" becomes the game folder's path followed
        // by id1/maps/. The rows can name folders that are not known until SetUp has made them.
        expected.push_back(WithFolder(WithFolder(line, dir_), gameDir_, "%GAME%"));
      }
      // The whole list is compared, so an extra, missing or reordered status line fails the row.
      // The closing summary is not in it; SummaryLines gives that.
      EXPECT_EQ(batch.RunLines(), expected);
    }
    for (const auto& text : c.errHas) {
      // Standard error is searched for pieces instead, so other text there does not fail the row.
      EXPECT_TRUE(Contains(batch.Err(), WithFolder(text, dir_))) << batch.Err();
    }
    std::vector<std::string> tools;
    for (const auto& tool : c.tools) tools.push_back(WithFolder(tool, dir_));
    EXPECT_EQ(ToolNames(), tools);
    // Picked out by the row's title, so renaming that row would silently drop this check. Asked
    // for, the usage goes to standard output; the rows with bad arguments expect it in standard
    // error.
    if (std::string(c.what) == "--help") {
      EXPECT_TRUE(Contains(batch.Out(), kUsage));
    }
  }
  // The settings are the window's: read, never written or made.
  EXPECT_FALSE(Exists(dir_ + "kilnmark-batch.INI"));
}

TEST_F(BatchTest, NoSettingsFileMeansDefaultsAndNoneIsMade) {
  // Every stage is off by default, and the default game folder is not there:
  // the run is refused before it starts.
  BatchProcess batch(dir_);
  const Exit exit = batch.Run({"castle"});
  ASSERT_TRUE(exit.exited);
  // A refused build is a failure, 1, and not the 2 that bad arguments or settings give.
  EXPECT_EQ(exit.code, 1);
  EXPECT_TRUE(ToolNames().empty());
  // The default folder is under the user's home, so the expected text is put together from the
  // test's own HOME.
  EXPECT_TRUE(Contains(batch.Err(), "The game folder was not found. Kilnmark looked in: " +
                                        std::string(std::getenv("HOME")) + "/games/quake/"))
      << batch.Err();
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
  // The two runs share one control file and differ in the option alone, so any difference in their
  // lines comes from --verbose.
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "plain");
    std::filesystem::remove(dir_ + "castle.fingerprint");  // a full build both times
    BatchProcess batch(dir_);
    const Exit exit = batch.Run(verbose ? std::vector<std::string>{"--verbose", "castle"}
                                        : std::vector<std::string>{"castle"});
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0);
    const std::vector<std::string> lines = batch.RunLines();
    std::vector<std::string> expected = {"castle.map: Cleaning up old files...",
                                         "castle.map: Executing QBSP..."};
    // The tool's own lines belong between its "Executing" and "finished" lines. Pushing them at
    // this point in the list makes the comparison below check the order as well as the text.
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
    // Expected in both runs, so it does not depend on --verbose. QBSP.txt was just compared whole
    // and holds "qbsp says" alone, so this text is kept out of the log.
    EXPECT_TRUE(Contains(batch.Err(), "qbsp complains"));
  }
}

TEST_F(BatchTest, VerboseShowsOutputWhileTheToolStillRuns) {
  WriteSettings({{"LightRun", "False"}, {"RunVis", "False"}});
  // The tool prints its first text, waits until the file "go" appears, then prints the last. That
  // gives the test a moment, of its own choosing, at which QBSP is sure to be running.
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"},
                             {"qbsp.stdout", "before the wait"},
                             {"qbsp.wait_for", "go"},
                             {"qbsp.stdout_end", "after the wait"}});
  BatchProcess batch(dir_);
  batch.Start({"--verbose", "castle"});
  EXPECT_TRUE(WaitUntil([&] { return Contains(batch.Out(), "before the wait\n"); }));
  // Read while the tool is still held, so the text above was passed on during the run and not
  // copied from the log at its end.
  EXPECT_FALSE(Contains(batch.Out(), "QBSP finished"));
  WriteFile(dir_ + "go", "");
  const Exit exit = batch.Wait();
  ASSERT_TRUE(exit.exited);
  // The two lines must touch: what the tool wrote last is printed before the status that says it
  // has finished.
  EXPECT_TRUE(Contains(batch.Out(), "after the wait\ncastle.map: QBSP finished"));
}

TEST_F(BatchTest, PercentMarksShowOnOneRewrittenLineOnlyOnATerminal) {
  WriteSettings({{"LightRun", "False"}, {"RunVis", "False"}});
  // Marks further apart than the run looks at the log, so it sees each one.
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"},
                             {"qbsp.percent_list", "10,50,90"},
                             {"qbsp.percent_ms", "400"},
                             {"qbsp.sleep_ms", "400"}});
  // percentLine tells whether the rewritten line is expected. It takes both a terminal and the
  // absence of --verbose, and the last two rows each take one of them away.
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
        // The carriage return goes back to the start of the line and ESC[K clears what is left to
        // its right, so a shorter text leaves no rest of a longer one.
        EXPECT_TRUE(Contains(out, "\rcastle.map: QBSP " + std::string(mark) + "%\x1b[K")) << out;
      }
      // After the last mark the line is returned to and cleared before the status is printed, or
      // "finished" would be written over the old text.
      EXPECT_TRUE(Contains(out, "90%\x1b[K\r\x1b[K" + finished)) << out;
      EXPECT_EQ(batch.RunLines().back(), "castle.map: Compilation Complete - No errors");
    } else {
      EXPECT_FALSE(Contains(out, "castle.map: QBSP 10%")) << out;
      // No control sequence at all may reach a file, nor a terminal that shows the tool's own
      // output.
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
  // Makes the recording program the default for text/plain. ExecWord turns its path into one word
  // of the command, and %f is where the trace's path goes.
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
    // The question is printed with its answer, so standard error shows which way the option
    // decided it, apart from whether a viewer started.
    EXPECT_TRUE(
        Contains(batch.Err(), viewLeak ? "view this file now? Yes" : "view this file now? No"));
  }
  // The plain run came first, so a viewer it had started would have recorded first.
  const auto runs = WaitForRecordedRuns(viewer, 1);
  ASSERT_EQ(runs.size(), 1u);
  // One argument holding the full path: the trace's name was neither split nor made relative on
  // its way through the launcher.
  EXPECT_EQ(runs[0], std::vector<std::string>{dir_ + "castle.pts"});
}

TEST_F(BatchTest, ViewLeakWithADisplayStartsTheLeakViewBesideIt) {
  XdgFixture xdg;
  InstallOpener(dir_);
  const std::string viewer = xdg.AddRecordingProgram("viewer");
  xdg.AddDefaultApplication("viewer", ExecWord(viewer) + " %f", {"text/plain"});
  // The leak view program beside kilnmark-batch, as the package lays it out;
  // the copy records where the original would.
  const std::string leakView = xdg.AddRecordingProgram("kilnmark-leakview");
  std::filesystem::copy_file(leakView, dir_ + "kilnmark-leakview");
  WriteSettings({});
  WriteStandinControl(dir_, {{"qbsp.create", "pts"}});
  struct Case {
    const char* what;
    // A whole environment assignment, handed to the batch as it stands. No display server is
    // needed behind it, because the recording program opens no window.
    std::string display;
    bool leakView;  // else the text viewer
  };
  const std::vector<Case> cases = {
      {"an X display", "DISPLAY=:77", true},
      {"a Wayland display", "WAYLAND_DISPLAY=wayland-77", true},
      {"no display", "", false},
  };
  // The recordings pile up over the rows, so totals are kept: one leak view after the first row,
  // two after the second, then still two and one text viewer after the third.
  std::size_t viewerRuns = 0;
  std::size_t leakViewRuns = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BatchProcess batch(dir_);
    if (!c.display.empty()) batch.environment = {c.display};
    const Exit exit = batch.Run({"--view-leak", "castle"});
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 1);
    // The trace's path is printed whichever shows it.
    EXPECT_TRUE(Contains(batch.Out(), "castle.map: Leak trace: " + dir_ + "castle.pts\n"));
    (c.leakView ? leakViewRuns : viewerRuns) += 1;
    const auto shown = WaitForRecordedRuns(leakView, leakViewRuns);
    ASSERT_EQ(shown.size(), leakViewRuns);
    if (c.leakView) {
      // The leak view is given the map and then the trace, while the text viewer of the test
      // before gets the trace alone.
      EXPECT_EQ(shown.back(), (std::vector<std::string>{dir_ + "castle.map", dir_ + "castle.pts"}));
    }
    // Compared in every row, so starting both programs for one leak fails as surely as starting
    // the wrong one.
    EXPECT_EQ(WaitForRecordedRuns(viewer, viewerRuns).size(), viewerRuns);
  }
}

TEST_F(BatchTest, GameStartsOnlyWithGame) {
  // RunQuakeAfter is the window's; at a terminal --game decides.
  WriteSettings({{"RunQuakeAfter", "True"}, {"QuakeCommand", "-nosound"}});
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}});
  // The plain run comes first with RunQuakeAfter set to True. Had that setting counted, the game
  // would have recorded two lines and not one.
  for (const bool game : {false, true}) {
    SCOPED_TRACE(game ? "--game" : "plain");
    BatchProcess batch(dir_);
    const Exit exit = batch.Run(game ? std::vector<std::string>{"--game", "castle"}
                                     : std::vector<std::string>{"castle"});
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0);
  }
  // The game's line may arrive after the batch has ended, so it is waited for and not read at
  // once.
  ASSERT_TRUE(WaitUntil([&] { return !GameRuns().empty(); }));
  // The options from QuakeCommand come first, then the map by its bare name, without the
  // extension.
  EXPECT_EQ(GameRuns(), "-nosound +map castle\n");
  EXPECT_TRUE(Exists(gameDir_ + "id1/maps/castle.bsp"));
}

TEST_F(BatchTest, AMapWhoseLevelCouldNotBeCopiedFailsAndStartsNoGame) {
  // sub/ is no folder of the game's maps: that copy fails; castle's works.
  WriteSettings({{"QuakeCommand", "-nosound"}});
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}});
  std::filesystem::create_directories(dir_ + "sub");
  BatchProcess batch(dir_);
  // The failing map is given first, which shows that the batch goes on to the next one and that
  // the later success does not hide the failure in the exit status.
  const Exit exit = batch.Run({"--game", "sub/e1m1", "castle"});
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 1);
  const std::vector<std::string> lines = batch.RunLines();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(),
                "sub/e1m1.map: Compilation Failed - the level could not be copied to the game"),
      lines.end());
  EXPECT_EQ(lines.back(), "castle.map: Compilation Complete - No errors");
  // The game started once, on the level that reached it.
  ASSERT_TRUE(WaitUntil([&] { return !GameRuns().empty(); }));
  // Had the game been started for sub/e1m1 as well, there would be a second line here.
  EXPECT_EQ(GameRuns(), "-nosound +map castle\n");
}

TEST_F(BatchTest, LoadsNoWindowLibraryAtAll) {
  WriteSettings({{"LightRun", "False"}, {"RunVis", "False"}});
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}, {"qbsp.wait_for", "go"}});
  BatchProcess batch(dir_);
  batch.Start({"castle"});
  // The tool is held by "go", so once its call is logged the batch is in the middle of a run and
  // stays alive while its memory map is read.
  ASSERT_TRUE(WaitUntil([&] { return !ReadStandinCalls(dir_).empty(); }));
  // Mapped into the running process: what it linked, and what it loaded since.
  const std::string maps = ReadFile("/proc/" + std::to_string(batch.Pid()) + "/maps");
  // Also proves that the map was really read: with an empty text the two checks below would pass
  // without showing anything.
  EXPECT_TRUE(Contains(maps, "libQt6Core"));
  EXPECT_FALSE(Contains(maps, "libQt6Gui"));
  EXPECT_FALSE(Contains(maps, "libQt6Widgets"));
  WriteFile(dir_ + "go", "");
  const Exit exit = batch.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
}

// The JUnit report as a CI system reads it: one suite of test cases, each
// with its failure or skip and its output.
struct JunitCase {
  std::string name;
  std::string failure;  // the failure's message; empty: none
  bool skipped = false;
  std::string out;
};
struct JunitSuite {
  // Kept as the attribute's text, so the tests compare what the file says. The cases are collected
  // separately, which lets a test hold the stated count against the real one.
  std::string tests;
  std::string failures;
  std::vector<JunitCase> cases;
};

// Walks the report one level of elements per loop. readNextStartElement returns false at the end
// of the current element, which is what ends each loop. That works only if every child is read to
// its own end tag, so each branch below skips the element or reads its text.
JunitSuite ReadJunit(const std::string& path) {
  const QByteArray xml = QByteArray::fromStdString(ReadFile(path));
  QXmlStreamReader r(xml);
  JunitSuite suite;
  int suites = 0;
  EXPECT_TRUE(r.readNextStartElement());
  EXPECT_EQ(r.name(), u"testsuites");
  while (r.readNextStartElement()) {
    EXPECT_EQ(r.name(), u"testsuite");
    ++suites;
    // Overwritten by each suite, while the cases of all suites would land in one list; the check
    // for exactly one suite at the end keeps the two in step.
    suite.tests = r.attributes().value(QStringLiteral("tests")).toString().toStdString();
    suite.failures = r.attributes().value(QStringLiteral("failures")).toString().toStdString();
    while (r.readNextStartElement()) {
      EXPECT_EQ(r.name(), u"testcase");
      JunitCase c;
      c.name = r.attributes().value(QStringLiteral("name")).toString().toStdString();
      EXPECT_FALSE(r.attributes().value(QStringLiteral("time")).isEmpty());
      EXPECT_FALSE(r.attributes().value(QStringLiteral("classname")).isEmpty());
      while (r.readNextStartElement()) {
        if (r.name() == u"failure") {
          c.failure = r.attributes().value(QStringLiteral("message")).toString().toStdString();
          r.skipCurrentElement();
        } else if (r.name() == u"skipped") {
          c.skipped = true;
          r.skipCurrentElement();
        } else {
          // Whatever is neither a failure nor a skip must be the output; another element fails the
          // check here. readElementText also moves on to the end tag.
          EXPECT_EQ(r.name(), u"system-out");
          c.out = r.readElementText().toStdString();
        }
      }
      suite.cases.push_back(c);
    }
  }
  // Malformed or cut-off XML simply makes the loops above stop early, so it has to be asked for
  // here.
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  EXPECT_EQ(suites, 1);
  return suite;
}

TEST_F(BatchTest, TheMapsAreSummedUpTheirLogsKeptAndReportedForCi) {
  WriteSettings({});
  // QBSP warns three times, naming the map; Light reports an error.
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"},
                             {"qbsp.warnings", "3"},
                             {"light.pieces", "lighting\\n\\e[31mERROR: no lights\\e[0m\\n"},
                             {"vis.stdout", "vis done"}});
  std::filesystem::create_directories(dir_ + "sub");
  // A folder apart from the program folder, so the logs found there were put there by --logs and
  // are not the ones the run writes beside the map.
  ScopedTempDir out;
  const std::string logs = out.Path() + "logs";
  const std::string junit = out.Path() + "report.xml";
  BatchProcess batch(dir_);
  // sub/ is no folder of the game's maps: that map's copy fails.
  const Exit exit = batch.Run({"--logs", logs, "--junit=" + junit, "castle", "sub/e1m1"});
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 1);

  const std::vector<std::string> lines = batch.RunLines();
  const auto has = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // The status that tells the outcome carries the counts; the others do not.
  EXPECT_TRUE(has("castle.map: Compilation Complete - No errors (3 warnings, 1 error)"));
  EXPECT_TRUE(has("castle.map: Executing Light..."));
  EXPECT_TRUE(has("castle.map: Light finished, writing output file"));
  EXPECT_TRUE(has("castle.map: Copying BSP to " + gameDir_ + "id1/maps/"));

  const std::vector<std::string> summary = batch.SummaryLines();
  // The head, a row for each of the two maps and the total; the checks below index all four.
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[0], "Map           Outcome   Seconds  Warnings  Errors");
  // The seconds differ from run to run, so they are left out here and merely read as a number that
  // is not negative.
  const std::vector<std::vector<std::string>> rows = {{"castle.map", "complete", "3", "1"},
                                                      {"sub/e1m1.map", "failed", "3", "1"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> words = Words(summary[i + 1]);
    ASSERT_EQ(words.size(), 5u) << summary[i + 1];
    EXPECT_EQ((std::vector<std::string>{words[0], words[1], words[3], words[4]}), rows[i]);
    EXPECT_GE(std::stod(words[2]), 0.0) << summary[i + 1];
    // In columns: every row as wide as the head, the numbers to the right.
    EXPECT_EQ(summary[i + 1].size(), summary[0].size()) << summary[i + 1];
  }
  // Each map ran the same tools, with 3 warnings and 1 error apiece, which makes 6 and 2. The copy
  // that failed counts as a failed map and not as an error line.
  EXPECT_EQ(summary[3], "2 maps: 1 complete, 1 failed; 6 warnings, 2 errors");

  // Each map's three logs, the later map's not written over the earlier's.
  for (const auto& [folder, map] : std::vector<std::pair<std::string, std::string>>{
           {"castle", "castle.map"}, {"e1m1", "sub/e1m1.map"}}) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(Contains(ReadFile(logs + "/" + folder + "/QBSP.txt"),
                         "WARNING: " + map + "[line 21]: Brush with mixed contents"));
    EXPECT_TRUE(Contains(ReadFile(logs + "/" + folder + "/Light.txt"), "ERROR: no lights"));
    EXPECT_EQ(ReadFile(logs + "/" + folder + "/VIS.txt"), "vis done\n");
  }

  const JunitSuite suite = ReadJunit(junit);
  EXPECT_EQ(suite.tests, "2");
  // castle.map has an error line and still counts as passed: a failure in the report follows the
  // map's outcome, not its error count.
  EXPECT_EQ(suite.failures, "1");
  ASSERT_EQ(suite.cases.size(), 2u);
  EXPECT_EQ(suite.cases[0].name, "castle.map");
  EXPECT_EQ(suite.cases[0].failure, "");
  EXPECT_TRUE(
      Contains(suite.cases[0].out, "QBSP: WARNING: castle.map[line 7]: Brush with mixed contents"));
  EXPECT_TRUE(Contains(suite.cases[0].out, "Light: ERROR: no lights"));
  EXPECT_EQ(suite.cases[1].name, "sub/e1m1.map");
  // The same words as the status line, without the map's name in front, since the test case
  // carries the name.
  EXPECT_EQ(suite.cases[1].failure,
            "Compilation Failed - the level could not be copied to the game");
  EXPECT_TRUE(Contains(suite.cases[1].out,
                       "QBSP: WARNING: sub/e1m1.map[line 14]: Brush with mixed contents"));
}

TEST_F(BatchTest, TheReportsChangeNoExitStatus) {
  WriteSettings({});
  ScopedTempDir out;
  // Two rows succeed with a report or logs asked for, and two ask for one that cannot be made. The
  // last path lies below /dev/full, which is a device and not a folder, so nothing can be created
  // under it.
  const struct {
    const char* what;
    std::map<std::string, std::string> control;
    std::vector<std::string> args;
    int exitCode;
    const char* errHas;
  } cases[] = {
      {"complete, with warnings",
       {{"qbsp.create", "bsp,prt"}, {"qbsp.warnings", "2"}},
       {"--junit", out.Path() + "a.xml", "castle"},
       0,
       ""},
      {"not VISed", {{"qbsp.create", "bsp"}}, {"--logs", out.Path() + "l", "castle"}, 3, ""},
      {"a report that cannot be written is told, the status stays",
       {{"qbsp.create", "bsp,prt"}},
       {"--junit", out.Path() + "no/such/folder/r.xml", "castle"},
       0,
       "kilnmark-batch: Can't write "},
      {"logs that cannot be kept are told, the status stays",
       {{"qbsp.create", "bsp,prt"}},
       {"--logs", "/dev/full/logs", "castle"},
       0,
       "castle.map: Can't make /dev/full/logs/castle/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_ + "castle.fingerprint");  // each row a first build
    WriteStandinControl(dir_, c.control);
    BatchProcess batch(dir_);
    const Exit exit = batch.Run(c.args);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, c.exitCode);
    EXPECT_TRUE(Contains(batch.Err(), c.errHas)) << batch.Err();
    // The summary is printed even when the report or the logs could not be written.
    ASSERT_FALSE(batch.SummaryLines().empty());
  }
  // A complete map is a test case that passed.
  const JunitSuite suite = ReadJunit(out.Path() + "a.xml");
  EXPECT_EQ(suite.failures, "0");
  ASSERT_EQ(suite.cases.size(), 1u);
  EXPECT_EQ(suite.cases[0].failure, "");
  EXPECT_FALSE(suite.cases[0].skipped);
}

TEST_F(BatchTest, AStopSignalEndsTheRunningToolAndTheBatch) {
  // The status is 128 plus the signal's number, as a shell reports it: SIGINT is 2 and gives 130,
  // SIGTERM is 15 and gives 143.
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
    // The helper's pid file shows that both the tool and its helper are up. A signal sent earlier
    // could arrive before there was anything to end.
    ASSERT_TRUE(WaitUntil([&] { return Exists(dir_ + "qbsp.child.pid"); }));
    batch.Signal(signo);
    const Exit exit = batch.Wait(10000);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, code);
    // Looked up right after the batch has ended, with no further waiting, so the batch must have
    // seen both processes end before it exited.
    EXPECT_TRUE(ProcessesRunning(dir_ + "qbsp").empty()) << "the tool or its helper runs on";
    const std::vector<std::string> lines = batch.RunLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "castle.map: Compilation aborted...");
    // The maps run so far are summed up all the same.
    const std::vector<std::string> summary = batch.SummaryLines();
    // The head, castle.map and the total. e1m1 was still to come when the signal arrived, so it
    // has no row.
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_TRUE(Contains(summary[1], "castle.map  aborted")) << summary[1];
    // Neither Light nor the second map's QBSP was started after the signal.
    EXPECT_EQ(ToolNames(), std::vector<std::string>{"qbsp castle.map"});
    // Left in place, it would let the next row's wait succeed at once, before that row's tool had
    // started its helper.
    std::filesystem::remove(dir_ + "qbsp.child.pid");
  }
}

// Only an entity changed since the last full build: QBSP rewrites the
// entities and VIS is kept, and the lines say so; --full builds everything.
TEST_F(BatchTest, AnEntityEditIsAQuickRebuildUnlessAFullBuildIsAsked) {
  // Gives the same single brush, a cube with six planes, every time and changes just the light's
  // value, so two maps made with different values differ in an entity and in no brush.
  const auto map = [](const char* light) {
    return std::string(
               "{\n\"classname\" \"worldspawn\"\n{\n"
               "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) W 0 0 0 1 1\n( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) W 0 0 "
               "0 1 1\n"
               "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) W 0 0 0 1 1\n( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) W 0 0 "
               "0 1 1\n"
               "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) W 0 0 0 1 1\n( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) W 0 0 "
               "0 1 1\n"
               "}\n}\n{\n\"classname\" \"light\"\n\"light\" \"") +
           light + "\"\n\"origin\" \"8 8 8\"\n}\n";
  };
  WriteSettings({});
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}});
  WriteFile(dir_ + "castle.map", map("300"));
  // The rows must run in this order, and the fingerprint is kept between them on purpose: the
  // second is quick because the first was a full build. The third is again an entity edit, from
  // 450 to 600, so --full alone accounts for its full build.
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* light;
    std::vector<std::string> tools;
    std::string qbspLine;
  } runs[] = {
      {"the first build", {"castle"}, "300", {"qbsp", "light", "vis"}, "Executing QBSP..."},
      {"a light's value",
       {"castle"},
       "450",
       {"qbsp -onlyents", "light"},
       "Entities changed - quick rebuild..."},
      {"--full", {"--full", "castle"}, "600", {"qbsp", "light", "vis"}, "Executing QBSP..."},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    // Written before every run. The first row writes the text that is already there, so it is a
    // first build of an unedited map.
    WriteFile(dir_ + "castle.map", map(run.light));
    std::filesystem::remove(dir_ + "standin-calls.log");
    BatchProcess batch(dir_);
    const Exit exit = batch.Run(run.args);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0) << batch.Err();
    std::vector<std::string> tools;
    for (const auto& call : ReadStandinCalls(dir_)) {
      // With more than one argument the first is an option and is kept: qbsp with -onlyents and
      // castle.map becomes "qbsp -onlyents". With the map alone, the bare name is left.
      tools.push_back(call.name + (call.args.size() > 1 ? " " + call.args.front() : ""));
    }
    EXPECT_EQ(tools, run.tools);
    const std::vector<std::string> lines = batch.RunLines();
    // Guards the index below: the second line is the one that tells a full build from a quick one.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "castle.map: " + run.qbspLine);
    // The quick rebuild ends like a full one and not as "not VISed", although VIS was not run.
    EXPECT_EQ(lines.back(), "castle.map: Compilation Complete - No errors");
  }
}

}  // namespace
}  // namespace kiln::test
