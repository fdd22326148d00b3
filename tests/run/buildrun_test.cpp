// SPDX-License-Identifier: GPL-3.0-or-later
// The build run's skeleton through the real process layer and stand-in tools:
// command lines, logs, the order of the run, abort, and its early ends.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include "app/run/buildrun.h"
#include "app/run/folderlock.h"
#include "app/run/stage.h"
#include "support/buildrunfixture.h"
#include "support/commandcases.h"
#include "support/foreignlock.h"
#include "util/base/errors.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/logtext/logtext.h"
#include "util/process/process.h"

namespace kiln::test {
namespace {

TEST(BuildRunCommandLines, EachToolGetsItsLineCharacterForCharacter) {
  for (const auto& c : CommandCases()) {
    SCOPED_TRACE(c.what);
    BuildRunSetup setup;
    const std::string dir = setup.folder.Dir();
    setup.Stages(true, true, true);
    for (const auto& [key, value] : c.settings) setup.Set(key, WithFolder(value, dir));
    InstallCaseTools(c, dir);
    setup.view.map = c.map;
    RunBuild(setup.view);
    const std::vector<StandinCall> calls = CaseToolCalls(c, dir);

    std::vector<std::string> expected;
    for (const auto& line : c.lines) expected.push_back(WithFolder(line, dir));
    ASSERT_EQ(calls.size(), expected.size());
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // Split before the folder goes in: its name holds blanks, and a program
      // path named in full reaches the tool as one word all the same.
      std::vector<std::string> words = Words(c.lines[i]);
      for (std::string& word : words) word = WithFolder(word, dir);
      EXPECT_EQ(calls[i].name, ExtractFileName(words[0]));
      EXPECT_EQ(calls[i].args, std::vector<std::string>(words.begin() + 1, words.end()));
      // The log is the only file a tool gets besides the standard ones and
      // the folder's lock (3), which it holds while it lives.
      EXPECT_EQ(calls[i].fds, (std::vector<int>{0, 1, 2, 3})) << calls[i].name;
      const Stage stage = calls[i].name == "light" ? Stage::Light
                          : calls[i].name == "vis" ? Stage::VIS
                                                   : Stage::QBSP;
      lines.push_back(StageCommandLine(stage, c.map));
    }
    // Blanks do not survive the split into words, so the text is checked too.
    EXPECT_EQ(lines, expected);
  }
}

TEST(BuildRunCommandLines, MapNameReachesEveryToolAsOneArgument) {
  struct Case {
    const char* what;
    std::string map;
    std::string qbspLine;  // with an options text that holds quotes of its own
  };
  const std::vector<Case> cases = {
      {"a blank", "my castle.map", "qbsp -wad \"a b\" \"my castle.map\""},
      {"a tab", "my\tcastle.map", "qbsp -wad \"a b\" \"my\tcastle.map\""},
      {"quotes", "my \"castle\".map", "qbsp -wad \"a b\" \"my \\\"castle\\\".map\""},
      {"a backslash before a quote", "my\\\"castle.map",
       "qbsp -wad \"a b\" \"my\\\\\\\"castle.map\""},
      {"two blanks in a row and a backslash at the end", "my  castle\\",
       "qbsp -wad \"a b\" \"my  castle\\\\\""},
      {"nothing to quote", "castle.map", "qbsp -wad \"a b\" castle.map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BuildRunSetup setup;
    setup.Stages(true, true, true);
    setup.Set("QBSPComLine", "-wad \"a b\"");
    setup.Tools({{"qbsp.create", "bsp,prt"}});
    setup.view.map = c.map;
    EXPECT_EQ(StageCommandLine(Stage::QBSP, c.map), c.qbspLine);
    RunBuild(setup.view);

    const auto calls = setup.ToolCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-wad", "a b", c.map}));
    EXPECT_EQ(calls[1].args, std::vector<std::string>{c.map});
    EXPECT_EQ(calls[2].args, std::vector<std::string>{c.map});
    // QBSP found its map's artefacts under the name as it stands.
    EXPECT_EQ(setup.view.status, "Compilation Complete - No errors");
    EXPECT_EQ(setup.view.titles[0], "Output from QBSP for MAP " + c.map + "  File: QBSP.txt");
  }
}

// A map named like an option reaches every tool as a file; the run finds
// its artefacts and deploys the level under the name as the user gave it.
TEST(BuildRunCommandLines, AMapNamedLikeAnOptionReachesTheToolsAsAFile) {
  BuildRunSetup setup;
  setup.Stages(true, true, true);
  setup.Tools({{"qbsp.create", "bsp,prt"}});
  setup.view.map = "-map.map";
  EXPECT_EQ(StageCommandLine(Stage::Light, setup.view.map), "light  ./-map.map");
  RunBuild(setup.view);

  const auto calls = setup.ToolCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.args, std::vector<std::string>{"./-map.map"}) << call.name;
  }
  EXPECT_EQ(setup.view.status, "Compilation Complete - No errors");
  EXPECT_EQ(ReadFile(setup.gameDir + "id1/maps/-map.bsp"), "standin bsp\n");
}

TEST_F(BuildRunTest, NormalRunInItsExactOrder) {
  Stages(true, true, true);
  Tools({{"qbsp.create", "bsp,prt"},
         {"qbsp.stdout", "q"},
         {"light.stdout", "l"},
         {"vis.stdout", "v"}});
  // Each tool starts once its stage's live window is on offer, and has ended
  // when its stage says it has finished.
  std::vector<std::size_t> toolsAtLive, toolsAtFinished;
  view.onCall = [&](const std::string& entry) {
    if (entry.starts_with("live ") && entry.ends_with("(running)")) {
      toolsAtLive.push_back(ToolCalls().size());
    }
    if (entry.find(" finished, writing output file") != std::string::npos) {
      toolsAtFinished.push_back(ToolCalls().size());
    }
  };
  const std::size_t descriptors = OpenDescriptorCount();
  RunBuild(view);
  EXPECT_EQ(OpenDescriptorCount(), descriptors) << "a log was left open";

  const std::string maps = gameDir + "id1/maps/";
  const std::vector<std::string> expected = {
      "view QBSP off", "view Light off", "view VIS off", "start off", "abort on", "mark QBSP off",
      "mark Light off", "mark VIS off", "progress 0", "status Cleaning up old files...",
      "status Executing QBSP...",
      // QBSP: a live window is on offer while the tool runs
      "live QBSP Output from QBSP for MAP castle.map  File: QBSP.txt  (running)",
      "live end QBSP Output from QBSP for MAP castle.map  File: QBSP.txt",
      "status QBSP finished, writing output file", "window QBSP", "progress 33",
      "title QBSP Output from QBSP for MAP castle.map  File: QBSP.txt", "mark QBSP on",
      "load QBSP QBSP.txt ok", "view QBSP on",
      // Light
      "status Executing Light...",
      "live Light Output from Light for MAP castle.map  File: Light.txt  (running)",
      "live end Light Output from Light for MAP castle.map  File: Light.txt",
      "status Light finished, writing output file", "window Light", "progress 66",
      "title Light Output from Light for MAP castle.map  File: Light.txt", "mark Light on",
      "load Light Light.txt ok", "view Light on",
      // VIS
      "status Executing VIS...",
      "live VIS Output from VIS for MAP castle.map  File: VIS.txt  (running)",
      "live end VIS Output from VIS for MAP castle.map  File: VIS.txt",
      "status VIS finished, writing output file", "window VIS", "progress 100",
      "title VIS Output from VIS for MAP castle.map  File: VIS.txt", "mark VIS on",
      "load VIS VIS.txt ok", "view VIS on",
      // End and deployment.
      "start on", "abort off", "progress 0", "status Copying BSP to " + maps,
      "status Compilation Complete - No errors", "end Complete", "stopped"};
  EXPECT_EQ(view.calls, expected);
  EXPECT_EQ(toolsAtLive, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(toolsAtFinished, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(view.loaded, (std::array<std::string, 3>{"q\n", "l\n", "v\n"}));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(BuildRunning());
}

TEST_F(BuildRunTest, LogsHoldStandardOutputOnly) {
  Stages(true, true, false);
  WriteFile("VIS.txt", "earlier VIS run\n");
  WriteFile("Light.txt", "earlier Light run\n");
  Tools({{"qbsp.create", "bsp,prt"},
         {"qbsp.stdout", "compiling"},
         {"qbsp.stderr", "not for the log"},
         {"light.stdout_bytes", "100000"}});
  RunBuild(view);

  EXPECT_EQ(ReadFile("QBSP.txt"), "compiling\n");
  EXPECT_EQ(view.loaded[0], "compiling\n");
  EXPECT_EQ(ReadFile("Light.txt").size(), 100000u);
  EXPECT_EQ(ReadFile("Light.txt").find("earlier"), std::string::npos);
  // VIS is off: its log stays as an earlier run left it, and gets no window.
  EXPECT_EQ(ReadFile("VIS.txt"), "earlier VIS run\n");
  EXPECT_EQ(view.windows, (std::array<int, 3>{1, 1, 0}));
}

TEST_F(BuildRunTest, OldArtefactsGoEvenWithQBSPOff) {
  Stages(false, false, false);
  WriteFile("castle.bsp", "old");
  WriteFile("castle.prt", "old");
  WriteFile("castle.pts", "old");
  WriteFile("castle.lit", "old");
  WriteFile("castle.map", "{ }");
  std::vector<bool> existAtQbspStatus;
  view.onCall = [&](const std::string& entry) {
    if (entry == "status Executing QBSP...") {
      existAtQbspStatus = {Exists("castle.bsp"), Exists("castle.prt"), Exists("castle.pts"),
                           Exists("castle.lit")};
    }
  };
  RunBuild(view);
  EXPECT_EQ(existAtQbspStatus, (std::vector<bool>{false, false, false, false}));
  EXPECT_TRUE(Exists("castle.map"));
  EXPECT_TRUE(ToolCalls().empty());
}

TEST_F(BuildRunTest, RunsInTheProgramFolderWhateverTheWorkingDirectory) {
  Stages(true, false, false);
  Tools({{"qbsp.create", "bsp,prt"}});
  std::filesystem::current_path(gameDir);
  RunBuild(view);
  const auto calls = ToolCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(RealFolder(calls[0].cwd), RealFolder(folder.Dir()));
  EXPECT_TRUE(Exists(folder.Path("QBSP.txt")));
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
}

TEST_F(BuildRunTest, WorkingDirectoryFailureEscapesBeforeAnyChange) {
  // The program's folder is gone: nothing may be touched.
  Stages(true, true, true);
  OverrideProgramPath(folder.Path("gone/kilnmark"));
  view.stop.Abort();
  EXPECT_THROW(RunBuild(view), InOutError);
  OverrideProgramPath(folder.Path("kilnmark"));
  EXPECT_TRUE(view.calls.empty());
  EXPECT_TRUE(view.stop.Aborted());
  EXPECT_FALSE(BuildRunning());
}

TEST_F(BuildRunTest, MapNameIsReadAtEveryUse) {
  // The map field is edited while the QBSP log loads: Light and VIS compile
  // the new map and the titles follow it.
  Stages(true, true, true);
  Tools({{"qbsp.create", "bsp,prt"}});
  WriteFile("tower.bsp", "level");
  WriteFile("tower.prt", "portals");
  view.onPump = [&](int) { view.map = "tower.map"; };
  RunBuild(view);
  const auto calls = ToolCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"castle.map"});
  EXPECT_EQ(calls[1].args, std::vector<std::string>{"tower.map"});
  EXPECT_EQ(calls[2].args, std::vector<std::string>{"tower.map"});
  EXPECT_EQ(view.titles[0], "Output from QBSP for MAP castle.map  File: QBSP.txt");
  EXPECT_EQ(view.titles[2], "Output from VIS for MAP tower.map  File: VIS.txt");
  EXPECT_EQ(ReadFile(gameDir + "id1/maps/tower.bsp"), "level");
}

struct MidRunCase {
  const char* what;
  std::map<std::string, std::string> before;  // on top of all three stages on
  std::string key, value;                     // saved at the first pump, while QBSP's log is loaded
  std::vector<std::string> lines;             // each tool's command line, in the order they ran
  std::string status;                         // at the end of the run
  // What the game received after its name; empty: it must not start.
  std::vector<std::string> game = {};
  bool closed = false;  // VIS handed off: the window closes, nothing is deployed
};

TEST(BuildRunMidRunSettings, ASettingSavedDuringTheRunCountsForItsLaterSteps) {
  // "%GAME%" in settings stands for the game's folder.
  const std::string done = "Compilation Complete - No errors";
  const std::vector<MidRunCase> cases = {
      {"Light switched off",
       {},
       "LightRun",
       "False",
       {"qbsp  castle.map", "vis  castle.map"},
       done},
      {"Light switched on",
       {{"LightRun", "False"}},
       "LightRun",
       "True",
       {"qbsp  castle.map", "light  castle.map", "vis  castle.map"},
       done},
      {"VIS switched off", {}, "RunVis", "False", {"qbsp  castle.map", "light  castle.map"}, done},
      {"VIS switched on",
       {{"RunVis", "False"}},
       "RunVis",
       "True",
       {"qbsp  castle.map", "light  castle.map", "vis  castle.map"},
       done},
      {"Light options",
       {{"LightOptions", "-old"}},
       "LightOptions",
       "-soft -dirty",
       {"qbsp  castle.map", "light -soft -dirty castle.map", "vis  castle.map"},
       done},
      {"extra light",
       {},
       "LightExtra",
       "True",
       {"qbsp  castle.map", "light  -extra castle.map", "vis  castle.map"},
       done},
      {"VIS options",
       {{"VISOptions", "-old"}},
       "VISOptions",
       "-v",
       {"qbsp  castle.map", "light  castle.map", "vis -v castle.map"},
       done},
      {"VIS level",
       {{"VISLevel", "2"}},
       "VISLevel",
       "4",
       {"qbsp  castle.map", "light  castle.map", "vis  -level 4 castle.map"},
       done},
      {"game switched on",
       {{"RunQuakeAfter", "False"}},
       "RunQuakeAfter",
       "True",
       {"qbsp  castle.map", "light  castle.map", "vis  castle.map"},
       done,
       {"-nojoy", "+map", "castle"}},
      {"game switched off",
       {{"RunQuakeAfter", "True"}},
       "RunQuakeAfter",
       "False",
       {"qbsp  castle.map", "light  castle.map", "vis  castle.map"},
       done},
      {"game options",
       {{"RunQuakeAfter", "True"}, {"QuakeCommand", "-nojoy"}},
       "QuakeCommand",
       "-game hipnotic -nosound",
       {"qbsp  castle.map", "light  castle.map", "vis  castle.map"},
       done,
       {"-game", "hipnotic", "-nosound", "+map", "castle"}},
      {"game path",
       {{"RunQuakeAfter", "True"}, {"QuakePath", "%GAME%no-quakespasm"}},
       "QuakePath",
       "%GAME%quakespasm",
       {"qbsp  castle.map", "light  castle.map", "vis  castle.map"},
       done,
       {"-nojoy", "+map", "castle"}},
      {"VIS handed off",
       {{"RunQuakeAfter", "True"}},
       "ExitForVis",
       "True",
       {"qbsp  castle.map", "light  castle.map", "vis  castle.map"},
       "Executing VIS...",
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BuildRunSetup setup;
    setup.Stages(true, true, true);
    // A game that must not start would show its "was not found" notice.
    if (c.game.empty()) setup.MissingGame();
    for (const auto& [key, value] : c.before) {
      setup.Set(key, WithFolder(value, setup.gameDir, "%GAME%"));
    }
    setup.Tools({{"qbsp.create", "bsp,prt"}});
    int pumps = 0;
    std::size_t toolsAtSave = 0;
    setup.view.onPump = [&](int) {
      if (++pumps > 1) return;
      toolsAtSave = setup.ToolCalls().size();
      setup.Set(c.key, WithFolder(c.value, setup.gameDir, "%GAME%"));
    };
    RunBuild(setup.view);
    EXPECT_EQ(toolsAtSave, 1u) << "not saved while QBSP's log was loaded";

    // A handed-off VIS records its call on its own time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return setup.ToolCalls().size() >= c.lines.size(); }, 20000));
    const auto calls = setup.ToolCalls();
    ASSERT_EQ(calls.size(), c.lines.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const std::vector<std::string> words = Words(c.lines[i]);
      EXPECT_EQ(calls[i].name, words[0]);
      EXPECT_EQ(calls[i].args, std::vector<std::string>(words.begin() + 1, words.end()));
    }
    EXPECT_EQ(setup.view.status, c.status);
    EXPECT_EQ(setup.view.closed, c.closed);
    EXPECT_EQ(Exists(setup.gameDir + "id1/maps/castle.bsp"), !c.closed);
    EXPECT_EQ(setup.dialogs.messages, std::vector<MessageRequest>{});
    if (!c.game.empty()) {
      const auto game = WaitForRecord(setup.GameRecord());
      ASSERT_FALSE(game.empty()) << "the game did not start";
      EXPECT_EQ(game[0] + "/", RealFolder(setup.gameDir));
      EXPECT_EQ(std::vector<std::string>(game.begin() + 1, game.end()), c.game);
    }
  }
}

TEST_F(BuildRunTest, AStartDuringARunDoesNothing) {
  Stages(true, true, false);
  Tools({{"qbsp.create", "bsp,prt"}});
  std::vector<bool> runningAtPump;
  std::size_t callsBefore = 0, callsAfter = 0;
  view.onPump = [&](int) {
    runningAtPump.push_back(BuildRunning());
    if (runningAtPump.size() == 1) {
      callsBefore = view.calls.size();
      RunBuild(view);  // Start pressed again at the first pump
      callsAfter = view.calls.size();
    }
  };
  RunBuild(view);
  EXPECT_EQ(callsAfter, callsBefore);
  EXPECT_EQ(ToolCalls().size(), 2u);
  ASSERT_FALSE(runningAtPump.empty());
  EXPECT_TRUE(runningAtPump[0]);
  EXPECT_FALSE(BuildRunning());
  // And a run after the run starts as usual, with new windows for its stages.
  EXPECT_EQ(view.windows, (std::array<int, 3>{1, 1, 0}));
  RunBuild(view);
  EXPECT_EQ(ToolCalls().size(), 4u);
  EXPECT_EQ(view.windows, (std::array<int, 3>{2, 2, 0}));
}

TEST_F(BuildRunTest, WhileAnotherProcessCompilesHereOnlyTheNoticeShows) {
  Stages(true, true, true);
  Tools({{"qbsp.create", "bsp,prt"}});
  view.map = "castle.map";
  WriteFile("QBSP.txt", "the other run's log\n");
  WriteFile("castle.bsp", "the other run's level\n");
  {
    ForeignLockHolder other(folder.Dir());
    ASSERT_TRUE(other.Holding());
    RunBuild(view);
    // The notice and not one step of the run: the window stays as idle as it was.
    EXPECT_EQ(view.calls,
              std::vector<std::string>{"message Kilnmark: " + std::string(kFolderBusyNotice)});
    const MessageRequest notice{"Kilnmark", kFolderBusyNotice, MsgIcon::None, MsgButtons::Ok};
    EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{notice});
    EXPECT_TRUE(ToolCalls().empty());
    EXPECT_EQ(ReadFile("QBSP.txt"), "the other run's log\n");
    EXPECT_EQ(ReadFile("castle.bsp"), "the other run's level\n");
    EXPECT_FALSE(BuildRunning());
  }
  // Once the other has gone, the run holds the folder from start to end.
  std::vector<bool> freeAtPump;
  view.onPump = [&](int) { freeAtPump.push_back(LockFreeForAnotherProcess(folder.Dir())); };
  RunBuild(view);
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  ASSERT_FALSE(freeAtPump.empty());
  EXPECT_EQ(std::count(freeAtPump.begin(), freeAtPump.end(), true), 0);
  EXPECT_TRUE(LockFreeForAnotherProcess(folder.Dir()));
}

TEST_F(BuildRunTest, TheFolderIsLetGoAfterAnEarlyEndAndAnEscapingError) {
  Stages(true, false, true);
  Tools({});  // no level: the checks end the run early
  RunBuild(view);
  EXPECT_EQ(view.status, "Error - No BSP Created, no PTS file created...");
  EXPECT_TRUE(LockFreeForAnotherProcess(folder.Dir()));
  Tools({{"qbsp.create", "bsp,prt"}});
  Set("VISLevel", "x");
  EXPECT_THROW(RunBuild(view), ConvertError);
  EXPECT_TRUE(LockFreeForAnotherProcess(folder.Dir()));
}

TEST_F(BuildRunTest, AbortAtTheFirstPumpLetsTheLogAndChecksFinish) {
  Stages(true, true, true);
  Set("RunQuakeAfter", "True");
  MissingGame();  // a start after the abort would show its notice
  // No ".prt": the checks' question shows that they ran after the abort.
  Tools({{"qbsp.create", "bsp"}, {"qbsp.stdout", "done"}});
  dialogs.QueueAnswer(MsgResult::Yes);
  // Input queued while QBSP ran is handled at the first pump: Abort.
  view.onPump = [&](int) { view.stop.Abort(); };
  RunBuild(view);

  ASSERT_EQ(ToolCalls().size(), 1u);
  EXPECT_EQ(view.loaded[0], "done\n");
  EXPECT_TRUE(view.views[0]);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "Confirm");
  EXPECT_EQ(view.status, "Compilation aborted...");
  EXPECT_EQ(view.marks, (std::array<bool, 3>{true, false, false}));
  EXPECT_TRUE(view.startEnabled);
  EXPECT_FALSE(view.abortEnabled);
  EXPECT_EQ(view.progress, 0);
  EXPECT_EQ(view.windows, (std::array<int, 3>{1, 0, 0}));
  EXPECT_FALSE(Exists(gameDir + "id1/maps/castle.bsp"));
  EXPECT_EQ(NotFoundNotices(), std::vector<MessageRequest>{});
}

TEST_F(BuildRunTest, AbortBeforeTheLogLoadsSkipsLoadingAndChecks) {
  // The flag is already set when the QBSP mark shows (pressed during a
  // message box of an earlier step, say): no load, no checks.
  Stages(true, true, false);
  Tools({{"qbsp.create", "pts"}});
  view.onCall = [&](const std::string& entry) {
    if (entry == "mark QBSP on") view.stop.Abort();
  };
  RunBuild(view);
  EXPECT_TRUE(view.CallsStartingWith("load").empty());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(view.views[0]);
  EXPECT_EQ(ToolCalls().size(), 1u);
  EXPECT_EQ(view.status, "Compilation aborted...");
}

// Whether the stage's window will load the log decides what the live output
// does when the tool ends: replaced by that window, it reads nothing more;
// after Abort, or with a log too big for any window, it stays and shows the
// rest itself.
TEST(BuildRunLiveOutput, IsToldWhetherTheLogWillLoad) {
  const struct {
    const char* what;
    std::function<void(BuildRunSetup&)> whileToolRuns;
    const char* told;
  } rows[] = {
      {"the log loads", [](BuildRunSetup&) {}, "live end QBSP "},
      {"Abort pressed", [](BuildRunSetup& setup) { setup.view.stop.Abort(); }, "live kept QBSP "},
      {"a log too big to load",
       [](BuildRunSetup& setup) {
         // Sparse: no disk.
         ASSERT_EQ(truncate(setup.folder.Path("QBSP.txt").c_str(), kMaxLogBytes + 1), 0);
       },
       "live kept QBSP "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    BuildRunSetup setup;
    setup.Stages(true, false, false);
    setup.Tools({{"qbsp.create", "bsp,prt"}});
    setup.view.onCall = [&](const std::string& entry) {
      if (entry.starts_with("live QBSP ")) row.whileToolRuns(setup);
    };
    RunBuild(setup.view);
    EXPECT_EQ(setup.view.CallsStartingWith("live "),
              (std::vector<std::string>{
                  "live QBSP Output from QBSP for MAP castle.map  File: QBSP.txt  (running)",
                  std::string(row.told) + "Output from QBSP for MAP castle.map  File: QBSP.txt"}));
  }
}

TEST_F(BuildRunTest, UnloadableLogIsRetriedWithAPauseUntilAbort) {
  Stages(true, true, false);
  // No ".prt": the checks' question shows that they ran after the abort.
  Tools({{"qbsp.create", "bsp"}});
  bool abortAtQuestion = false;
  dialogs.onMessage = [&](const MessageRequest&) { abortAtQuestion = view.stop.Aborted(); };
  // Once QBSP has ended, a folder takes the log's place: it cannot be read.
  view.onCall = [&](const std::string& entry) {
    if (entry == "window QBSP") {
      std::filesystem::remove("QBSP.txt");
      std::filesystem::create_directory("QBSP.txt");
    }
  };
  int waits = 0;
  view.onPump = [&](int waitMs) {
    EXPECT_GT(waitMs, 0) << "a failed load must wait, not spin";
    if (++waits == 3) view.stop.Abort();
  };
  RunBuild(view);

  EXPECT_EQ(view.CallsStartingWith("load QBSP").size(), 3u);
  EXPECT_EQ(std::count(view.pumps.begin(), view.pumps.end(), "pump 30ms"), 3);
  EXPECT_FALSE(view.views[0]);
  // The checks still run after an abort, then Light is skipped.
  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{kNoPortal});
  EXPECT_TRUE(abortAtQuestion);
  EXPECT_EQ(ToolCalls().size(), 1u);
  EXPECT_EQ(view.status, "Compilation aborted...");
}

TEST_F(BuildRunTest, LogThatLoadsLateEnablesItsButton) {
  Stages(true, false, false);
  Tools({{"qbsp.create", "bsp,prt"}, {"qbsp.stdout", "late"}});
  view.onCall = [&](const std::string& entry) {
    if (entry == "window QBSP") {
      std::filesystem::rename("QBSP.txt", "QBSP.hidden");
      std::filesystem::create_directory("QBSP.txt");
    }
  };
  int waits = 0;
  view.onPump = [&](int) {
    if (++waits == 2) {
      std::filesystem::remove("QBSP.txt");
      std::filesystem::rename("QBSP.hidden", "QBSP.txt");
    }
  };
  RunBuild(view);
  EXPECT_EQ(view.CallsStartingWith("load QBSP"),
            (std::vector<std::string>{"load QBSP QBSP.txt failed", "load QBSP QBSP.txt failed",
                                      "load QBSP QBSP.txt ok"}));
  EXPECT_TRUE(view.views[0]);
  EXPECT_EQ(view.loaded[0], "late\n");
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
}

TEST_F(BuildRunTest, LinkUnderALogsNameIsReplacedNotFollowed) {
  // A dangling link where the QBSP log goes, pointing out of the folder.
  Stages(true, false, false);
  Tools({{"qbsp.create", "bsp,prt"}, {"qbsp.stdout", "compiling"}});
  const std::string target = gameDir + "elsewhere.txt";
  std::filesystem::create_symlink(target, "QBSP.txt");
  RunBuild(view);

  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("QBSP.txt")));
  EXPECT_EQ(ReadFile("QBSP.txt"), "compiling\n");
  EXPECT_EQ(view.loaded[0], "compiling\n");
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  // Nor does the log's creation go through a link that appears after the
  // delete: it fails instead.
  std::filesystem::create_symlink(target, "Light.txt");
  int error = 0;
  EXPECT_EQ(CreateNewFile("Light.txt", &error), -1);
  EXPECT_EQ(error, ELOOP);
  EXPECT_FALSE(Exists(target));
}

struct LogFailureCase {
  const char* log;
  std::vector<bool> stages;
  std::string runningStatus;
  std::size_t toolsRun;
};

TEST(BuildRunLogFailure, NoticeWithErrnoAndAnEarlyEnd) {
  const std::vector<LogFailureCase> cases = {
      {"QBSP.txt", {true, true, true}, "Executing QBSP...", 0},
      {"Light.txt", {true, true, true}, "Executing Light...", 1},
      {"VIS.txt", {false, false, true}, "Executing VIS...", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    BuildRunSetup setup;
    setup.Stages(c.stages[0], c.stages[1], c.stages[2]);
    setup.Tools({{"qbsp.create", "bsp,prt"}});
    std::filesystem::create_directory(c.log);  // a folder where the log goes: EISDIR
    const std::size_t descriptors = OpenDescriptorCount();
    RunBuild(setup.view);
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << "an earlier stage's log was left open";

    ASSERT_EQ(setup.dialogs.messages.size(), 1u);
    EXPECT_EQ(setup.dialogs.messages[0],
              (MessageRequest{"Kilnmark",
                              std::string("Couldn't open output file (") + c.log +
                                  "), API error code: 21 (Is a directory)",
                              MsgIcon::None, MsgButtons::Ok}));
    EXPECT_EQ(setup.ToolCalls().size(), c.toolsRun);
    // The run has ended: Abort goes; Start and the status stay as they were.
    EXPECT_EQ(setup.view.outcomes, std::vector<RunOutcome>{RunOutcome::LogNotCreated});
    EXPECT_EQ(setup.view.status, c.runningStatus);
    EXPECT_FALSE(setup.view.startEnabled);
    EXPECT_FALSE(setup.view.abortEnabled);
    EXPECT_FALSE(BuildRunning());
  }
}

TEST_F(BuildRunTest, BadVISLevelEscapesWithTheRunStillShowing) {
  Stages(true, false, true);
  Set("VISLevel", "3x");
  Tools({{"qbsp.create", "bsp,prt"}});
  WriteFile("VIS.txt", "earlier");
  const std::size_t descriptors = OpenDescriptorCount();
  try {
    RunBuild(view);
    ADD_FAILURE() << "no error escaped";
  } catch (const ConvertError& error) {
    EXPECT_STREQ(error.what(), "'3x' is not a valid integer value");
  }
  ASSERT_EQ(ToolCalls().size(), 1u);  // VIS not started
  EXPECT_EQ(view.status, "Executing VIS...");
  EXPECT_FALSE(view.startEnabled);
  EXPECT_TRUE(view.abortEnabled);
  EXPECT_EQ(view.progress, 33);
  EXPECT_EQ(ReadFile("VIS.txt"), "");
  EXPECT_FALSE(BuildRunning());
  // The log was closed, and it is not handed to the next program started.
  EXPECT_EQ(OpenDescriptorCount(), descriptors) << "the VIS log was left open";
  EXPECT_EQ(StdOutput(), -1);
  Set("VISLevel", "0");
  RunBuild(view);
  const auto calls = ToolCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].fds, (std::vector<int>{0, 1, 2, 3})) << "a log, or a stray file, reached VIS";
}

}  // namespace
}  // namespace kiln::test
