// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a run that was not aborted: the level copied into the game's
// maps folder, the final status, and the game started on the level.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run/buildrun.h"
#include "app/run/deployment.h"
#include "app/run/gamelaunch.h"
#include "support/buildrunfixture.h"
#include "support/procfs.h"
#include "support/scopedenv.h"
#include "support/waituntil.h"
#include "util/base/errors.h"
#include "util/base/paths.h"
#include "util/process/process.h"
#include "util/process/startedprogram.h"

namespace kiln::test {
namespace {

std::string WithoutFinalSlash(std::string folder) {
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

class DeployTest : public BuildRunTest {
 protected:
  DeployTest() {
    Stages(true, false, false);
    Tools({{"qbsp.create", "bsp,prt"}});
  }
  std::string Maps() const { return gameDir + "id1/maps/"; }
  // The game's working directory and arguments, once it has started.
  std::vector<std::string> Game() const { return WaitForRecord(GameRecord()); }
};

TEST_F(DeployTest, CopiesTheLevelIntoTheGame) {
  MissingGame();  // RunQuakeAfter is off: a start would show its notice
  WriteFile(Maps() + "castle.bsp", "an older, longer level file");
  RunBuild(view);
  ASSERT_TRUE(Exists("castle.bsp"));
  EXPECT_EQ(ReadFile(Maps() + "castle.bsp"), ReadFile("castle.bsp"));
  EXPECT_EQ(view.CallsStartingWith("status Copying"),
            std::vector<std::string>{"status Copying BSP to " + Maps()});
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{});
}

TEST_F(DeployTest, StartsTheGameFromItsFolder) {
  Set("RunQuakeAfter", "True");
  RunBuild(view);
  const auto game = Game();
  ASSERT_EQ(game.size(), 4u);
  EXPECT_EQ(game[0] + "/", RealFolder(gameDir));
  EXPECT_EQ(std::vector<std::string>(game.begin() + 1, game.end()),
            (std::vector<std::string>{"-nojoy", "+map", "castle"}));
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  // The game's folder stays the working directory until the next run.
  EXPECT_EQ(RealFolder(std::filesystem::current_path().string()), RealFolder(gameDir));
}

TEST_F(DeployTest, ACopyThatFailsEndsTheRunAsFailedAndStartsNoGame) {
  const std::string failed = "Compilation Failed - the level could not be copied to the game";
  Set("RunQuakeAfter", "True");
  std::filesystem::remove_all(gameDir + "id1");
  RunBuild(view);

  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], CopyErrorBox("castle.bsp", Maps() + "castle.bsp"));
  // The box, then the end as a failure: Start back, Abort gone.
  const auto box = std::find_if(view.calls.begin(), view.calls.end(), [](const std::string& c) {
    return c.rfind("message Error: Unable to copy file!", 0) == 0;
  });
  ASSERT_NE(box, view.calls.end());
  EXPECT_EQ(std::vector<std::string>(box + 1, view.calls.end()),
            (std::vector<std::string>{"status " + failed, "end CopyFailed"}));
  EXPECT_EQ(view.outcomes, std::vector<RunOutcome>{RunOutcome::CopyFailed});
  EXPECT_TRUE(view.startEnabled);
  EXPECT_FALSE(view.abortEnabled);
  EXPECT_FALSE(Exists(gameDir + "id1"));  // not created
  // The game would play the old level: it is not started.
  EXPECT_FALSE(Exists(GameRecord()));
  EXPECT_EQ(NotFoundNotices(), std::vector<MessageRequest>{});
}

TEST_F(DeployTest, ALinkInTheMapsFolderIsReplacedNotWrittenThrough) {
  // castle.bsp in the maps folder is a link to another file, and so is its
  // light: both links give way to the level's files, and what they pointed
  // at is left as it was.
  Set("LightRun", "True");
  Tools({{"qbsp.create", "bsp,prt"}, {"light.create", "lit"}});
  const std::string elsewhere = gameDir + "elsewhere/";
  std::filesystem::create_directories(elsewhere);
  WriteFile(elsewhere + "other.bsp", "another level");
  WriteFile(elsewhere + "other.lit", "another light");
  std::filesystem::create_symlink(elsewhere + "other.bsp", Maps() + "castle.bsp");
  std::filesystem::create_symlink(elsewhere + "other.lit", Maps() + "castle.lit");
  RunBuild(view);

  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{});
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  for (const char* name : {"castle.bsp", "castle.lit"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Maps() + name)))
        << name;
  }
  EXPECT_EQ(ReadFile(Maps() + "castle.bsp"), "standin bsp\n");
  EXPECT_EQ(ReadFile(Maps() + "castle.lit"), "standin lit\n");
  EXPECT_EQ(ReadFile(elsewhere + "other.bsp"), "another level");
  EXPECT_EQ(ReadFile(elsewhere + "other.lit"), "another light");
  // Nothing of the copy is left beside the level.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Maps())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"castle.bsp", "castle.lit"}));
}

TEST_F(DeployTest, AMapsFolderThatIsALinkTakesTheLevel) {
  // The game keeps its maps elsewhere and links them in: the level lands
  // there, and the link stays a link.
  const std::string real = gameDir + "real maps/";
  std::filesystem::create_directories(real);
  std::filesystem::remove_all(gameDir + "id1/maps");
  std::filesystem::create_directory_symlink(real, gameDir + "id1/maps");
  WriteFile(real + "castle.bsp", "an older level");
  RunBuild(view);

  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{});
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  EXPECT_TRUE(std::filesystem::is_symlink(gameDir + "id1/maps"));
  EXPECT_EQ(ReadFile(real + "castle.bsp"), "standin bsp\n");
}

TEST_F(DeployTest, MapWithAFolderPartGoesWholeIntoTheMapsFolder) {
  Set("RunQuakeAfter", "True");
  std::filesystem::create_directories("maps");
  view.map = "maps/castle.map";
  EXPECT_EQ(DeployedLevelPath(view.map), Maps() + "maps/castle.bsp");
  // id1/maps/maps/ does not exist: the copy fails, and no game starts.
  RunBuild(view);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("To:   " + Maps() + "maps/castle.bsp"),
            std::string::npos);
  EXPECT_EQ(view.outcomes, std::vector<RunOutcome>{RunOutcome::CopyFailed});
  EXPECT_FALSE(Exists(GameRecord()));
  // Once the folder is there, the level lands in it and the game starts on it.
  std::filesystem::create_directories(Maps() + "maps");
  dialogs.messages.clear();
  RunBuild(view);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(Exists(Maps() + "maps/castle.bsp"));
  // Waited for, so it is done before its folder goes.
  const auto game = Game();
  ASSERT_EQ(game.size(), 4u);
  EXPECT_EQ(game[3], "maps/castle");
}

TEST_F(DeployTest, GameFolderThatCannotBeEnteredEscapesAfterTheFinalStatus) {
  // The game's folder goes once the level is in it, before the game starts.
  const std::string gone = gameDir + "gone/";
  std::filesystem::create_directories(gone + "id1/maps");
  Set("RunQuakeAfter", "True");
  Set("QuakePath", gone + "quakespasm");
  view.onCall = [&](const std::string& entry) {
    if (entry == "end Complete") std::filesystem::remove_all(gone);
  };
  EXPECT_THROW(RunBuild(view), InOutError);
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  EXPECT_FALSE(BuildRunning());
  // A start after the failed folder change would not find gone/quakespasm.
  EXPECT_EQ(NotFoundNotices(), std::vector<MessageRequest>{});
}

struct GameCase {
  const char* what;
  std::map<std::string, std::string> settings;
  std::string map;
  std::string line;               // the command line's text after QuakePath
  std::vector<std::string> args;  // what the game received
};

TEST_F(BuildRunTest, GameButtonStartsTheGameOnTheCurrentMap) {
  const std::vector<GameCase> cases = {
      {"default options", {}, "e1m1.map", " -nojoy +map e1m1", {"-nojoy", "+map", "e1m1"}},
      {"empty options", {{"QuakeCommand", ""}}, "e1m1.map", "  +map e1m1", {"+map", "e1m1"}},
      {"several options",
       {{"QuakeCommand", "-game hipnotic -nosound"}},
       "castle",
       " -game hipnotic -nosound +map castle",
       {"-game", "hipnotic", "-nosound", "+map", "castle"}},
      {"a folder part stays",
       {},
       "maps/my.castle.map",
       " -nojoy +map maps/my.castle",
       {"-nojoy", "+map", "maps/my.castle"}},
      {"an empty map", {}, "", " -nojoy +map ", {"-nojoy", "+map"}},
  };
  const std::string quake = gameDir + "quakespasm";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(GameRecord());
    Set("QuakeCommand", "-nojoy");
    Set(c.settings);
    if (c.settings.empty()) {
      std::filesystem::remove(folder.SettingsFile());
      Set("QuakePath", quake);
    }
    view.map = c.map;
    // The game's folder holds a blank: its path is one quoted word.
    EXPECT_EQ(GameCommandLine(quake, c.map), "\"" + quake + "\"" + c.line);
    std::filesystem::current_path(folder.Dir());
    LaunchGame(view.map);
    const auto game = WaitForRecord(GameRecord());
    ASSERT_FALSE(game.empty());
    EXPECT_EQ(game[0] + "/", RealFolder(gameDir));
    EXPECT_EQ(std::vector<std::string>(game.begin() + 1, game.end()), c.args);
  }
}

// One game at a time: the game this Kilnmark started last is ended before
// the next starts, by the handle kept on it; a game of the same program that
// Kilnmark did not start runs on.
TEST_F(BuildRunTest, TheGameStartedBeforeIsClosedBeforeItStartsAgain) {
  const std::string game = gameDir + "quakespasm";
  const std::string pids = gameDir + "pids.txt";
  WriteFile(game, "#!/bin/sh\necho $$ >> '" + pids + "'\nexec sleep 30\n");
  const auto started = [&] {
    std::vector<pid_t> list;
    for (const std::string& line : SplitLines(ReadFile(pids))) list.push_back(std::stoi(line));
    return list;
  };
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    execl(game.c_str(), "quakespasm", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitUntil([&] { return started().size() == 1; }));

  for (const char* restart : {"True", "False"}) {
    SCOPED_TRACE(std::string("RestartGame=") + restart);
    Set("RestartGame", restart);
    const std::size_t before = started().size();
    LaunchGame("castle.map");
    ASSERT_TRUE(WaitUntil([&] { return started().size() == before + 1; }));
    const pid_t first = started().back();
    LaunchGame("castle.map");
    ASSERT_TRUE(WaitUntil([&] { return started().size() == before + 2; }));
    const pid_t second = started().back();
    if (std::string(restart) == "True") {
      EXPECT_TRUE(WaitUntil([&] { return !IsRunning(first); }, 5000)) << "the old game runs on";
    } else {
      EXPECT_TRUE(IsRunning(first)) << "ended although RestartGame is off";
      kill(first, SIGKILL);
    }
    EXPECT_TRUE(IsRunning(second));
    EXPECT_TRUE(IsRunning(other)) << "a game Kilnmark did not start was ended";
    StartedProgram::Game().End(kEndGraceMs);
    EXPECT_TRUE(WaitUntil([&] { return !IsRunning(second); }, 5000));
  }
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

TEST_F(BuildRunTest, GameWithoutAFolderStartsFromTheProgramFolder) {
  // A bare QuakePath: no folder to enter, so the game starts where Kilnmark
  // lives (it is found there, or along PATH).
  WriteRecordingScript(folder.Path("mygame"), GameRecord());
  Set("QuakePath", "mygame");
  std::filesystem::current_path(gameDir);
  LaunchGame(view.map);
  const auto game = WaitForRecord(GameRecord());
  ASSERT_EQ(game.size(), 4u);
  EXPECT_EQ(game[0] + "/", RealFolder(folder.Dir()));
  EXPECT_EQ(game[3], "castle");
}

TEST_F(BuildRunTest, GameDefaultsToQuakespasmInHome) {
  const ScopedTempDir homeDir("kilnmark-home-");
  const std::string home = homeDir.Path();
  const std::string quakeDir = home + "games/quake/";
  std::filesystem::create_directories(quakeDir + "id1/maps");
  WriteRecordingScript(quakeDir + "quakespasm", quakeDir + "record.txt");
  std::filesystem::remove(folder.SettingsFile());
  Set("RunQBSP", "True");
  Set("RunQuakeAfter", "True");
  Tools({{"qbsp.create", "bsp,prt"}});
  {
    const ScopedEnv fixtureHome("HOME", WithoutFinalSlash(home));
    RunBuild(view);
  }

  EXPECT_TRUE(Exists(quakeDir + "id1/maps/castle.bsp"));
  const auto game = WaitForRecord(quakeDir + "record.txt");
  ASSERT_EQ(game.size(), 4u);
  EXPECT_EQ(game[0] + "/", RealFolder(quakeDir));
}

TEST(DeployLight, ColouredLightGoesWithItsLevel) {
  enum class Before { Nothing, StaleLight, LightIsAFolder, OldLightBesideTheMap };
  struct Case {
    const char* what;
    std::string map;
    bool lightWritesLit;
    Before before;
    std::string deployedLight;       // what the maps folder holds then; "" none
    std::vector<std::string> boxes;  // the copy error boxes: their "From" files
  };
  const std::vector<Case> cases = {
      {"the run's light goes beside the level",
       "castle.map",
       true,
       Before::StaleLight,
       "standin lit\n",
       {}},
      {"no light: an older build's light goes", "castle.map", false, Before::StaleLight, "", {}},
      {"no light anywhere", "castle.map", false, Before::Nothing, "", {}},
      {"a map in a folder", "e1/castle.map", true, Before::Nothing, "standin lit\n", {}},
      {"the preparation removes the map's old light",
       "castle.map",
       false,
       Before::OldLightBesideTheMap,
       "",
       {}},
      {"a light that cannot be copied fails the run like the level",
       "castle.map",
       true,
       Before::LightIsAFolder,
       "",
       {"castle.lit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BuildRunSetup setup;
    setup.Stages(true, true, false);
    setup.Set("RunQuakeAfter", "True");
    std::map<std::string, std::string> tools = {{"qbsp.create", "bsp,prt"}};
    if (c.lightWritesLit) tools["light.create"] = "lit";
    setup.Tools(tools);
    setup.view.map = c.map;
    const std::string folderPart = ExtractFilePath(c.map);
    const std::string maps = setup.gameDir + "id1/maps/" + folderPart;
    std::filesystem::create_directories(maps);
    if (!folderPart.empty()) std::filesystem::create_directories(folderPart);
    const std::string target = maps + "castle.lit";
    if (c.before == Before::StaleLight) WriteFile(target, "an older build's light");
    if (c.before == Before::LightIsAFolder) std::filesystem::create_directory(target);
    if (c.before == Before::OldLightBesideTheMap) WriteFile("castle.lit", "old light");
    RunBuild(setup.view);

    if (c.before == Before::LightIsAFolder) {
      EXPECT_TRUE(std::filesystem::is_directory(target));
    } else if (c.deployedLight.empty()) {
      EXPECT_FALSE(Exists(target));
    } else {
      EXPECT_EQ(ReadFile(target), c.deployedLight);
    }
    std::vector<MessageRequest> boxes;
    for (const auto& from : c.boxes) boxes.push_back(CopyErrorBox(from, target));
    EXPECT_EQ(setup.dialogs.messages, boxes);
    // Beside the map only the light of this run.
    EXPECT_EQ(Exists(setup.folder.Path(ChangeFileExt(c.map, ".lit"))), c.lightWritesLit);
    // The level went too and the texts are the level's; the game starts
    // only on a level with its own light beside it.
    EXPECT_TRUE(Exists(maps + "castle.bsp"));
    EXPECT_EQ(setup.view.CallsStartingWith("status Copying"),
              std::vector<std::string>{"status Copying BSP to " + maps});
    if (boxes.empty()) {
      EXPECT_EQ(setup.view.status, "Compilation Complete - No errors");
      EXPECT_EQ(WaitForRecord(setup.GameRecord()).size(), 4u);
    } else {
      EXPECT_EQ(setup.view.status,
                "Compilation Failed - the level could not be copied to the game");
      EXPECT_FALSE(Exists(setup.GameRecord()));
    }
  }
}

TEST_F(DeployTest, FullPathMapGoesIntoTheMapsFolderByItsFileName) {
  Set({{"RunQuakeAfter", "True"}, {"LightRun", "True"}});
  Tools({{"qbsp.create", "bsp,prt"}, {"light.create", "lit"}});
  const ScopedTempDir mapDir("kilnmark-maps-");
  view.map = mapDir.Path() + "castle.map";
  EXPECT_EQ(DeployedLevelPath(view.map), Maps() + "castle.bsp");
  RunBuild(view);

  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{});
  EXPECT_EQ(ReadFile(Maps() + "castle.bsp"), "standin bsp\n");
  EXPECT_EQ(ReadFile(Maps() + "castle.lit"), "standin lit\n");
  EXPECT_EQ(view.CallsStartingWith("status Copying"),
            std::vector<std::string>{"status Copying BSP to " + Maps()});
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  const auto game = Game();
  EXPECT_EQ(std::vector<std::string>(game.begin() + 1, game.end()),
            (std::vector<std::string>{"-nojoy", "+map", "castle"}));
}

// A relative name with ".." steps is deployed by its file name, as a full
// path is: never into a folder beside or above the maps folder.
TEST_F(DeployTest, MapNamesWithParentStepsGoIntoTheMapsFolderByTheirFileName) {
  Set("RunQuakeAfter", "True");
  const ScopedTempDir mapDir("kilnmark-maps-");
  // Enough steps up to reach the root from the program folder and from the
  // maps folder alike, then down to the map's folder.
  const auto depth = [](const std::string& path) {
    return static_cast<int>(std::count(path.begin(), path.end(), '/'));
  };
  std::string up;
  for (int i = std::max(depth(folder.Dir()), depth(Maps())) + 2; i > 0; --i) up += "../";
  const std::string cases[] = {
      "maps/../castle.map",
      up + mapDir.Path().substr(1) + "castle.map",
  };
  std::filesystem::create_directories("maps");
  for (const std::string& map : cases) {
    SCOPED_TRACE(map);
    std::filesystem::remove(Maps() + "castle.bsp");
    std::filesystem::remove(GameRecord());
    dialogs.messages.clear();
    view.map = map;
    EXPECT_EQ(DeployedLevelPath(view.map), Maps() + "castle.bsp");
    RunBuild(view);

    EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{});
    EXPECT_EQ(ReadFile(Maps() + "castle.bsp"), "standin bsp\n");
    EXPECT_EQ(ReadFile(folder.Path(BspName(map))), "standin bsp\n");  // the level itself untouched
    EXPECT_EQ(view.status, "Compilation Complete - No errors");
    const auto game = Game();
    EXPECT_EQ(std::vector<std::string>(game.begin() + 1, game.end()),
              (std::vector<std::string>{"-nojoy", "+map", "castle"}));
  }
}

TEST(GameLaunchPaths, BlanksAndAccentsInTheFoldersAndTheMapStayOneWordEach) {
  const BlankTempFolders blanks;
  BuildRunSetup setup;
  const std::string quake = setup.gameDir + "quakespasm";
  ASSERT_TRUE(Contains(quake, "/Quake Tools \xC3\xA9/"));
  ASSERT_TRUE(Contains(setup.folder.Dir(), "/Quake Tools \xC3\xA9/"));
  struct Case {
    std::string map;
    std::string line;               // the game's command line
    std::vector<std::string> args;  // what the game received
  };
  const std::vector<Case> cases = {
      {"castle.map", "\"" + quake + "\" -nojoy +map castle", {"-nojoy", "+map", "castle"}},
      {"my castle.map",
       "\"" + quake + "\" -nojoy +map \"my castle\"",
       {"-nojoy", "+map", "my castle"}},
      {setup.folder.Dir() + "castle.map",
       "\"" + quake + "\" -nojoy +map castle",
       {"-nojoy", "+map", "castle"}},
      {"e1/castle.map", "\"" + quake + "\" -nojoy +map e1/castle", {"-nojoy", "+map", "e1/castle"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    std::filesystem::remove(setup.GameRecord());
    EXPECT_EQ(GameCommandLine(quake, c.map), c.line);
    setup.view.map = c.map;
    LaunchGame(setup.view.map);
    const auto game = WaitForRecord(setup.GameRecord());
    ASSERT_FALSE(game.empty());
    EXPECT_EQ(game[0] + "/", RealFolder(setup.gameDir));
    EXPECT_EQ(std::vector<std::string>(game.begin() + 1, game.end()), c.args);
  }
  EXPECT_EQ(setup.dialogs.messages, std::vector<MessageRequest>{});

  // A whole run from such a program folder to such a game.
  std::filesystem::remove(setup.GameRecord());
  setup.Stages(true, true, true);
  setup.Set("RunQuakeAfter", "True");
  setup.Tools({{"qbsp.create", "bsp,prt"}});
  setup.view.map = "my castle.map";
  RunBuild(setup.view);
  EXPECT_EQ(setup.view.status, "Compilation Complete - No errors");
  EXPECT_TRUE(Exists(setup.gameDir + "id1/maps/my castle.bsp"));
  const auto game = WaitForRecord(setup.GameRecord());
  EXPECT_EQ(std::vector<std::string>(game.begin() + 1, game.end()),
            (std::vector<std::string>{"-nojoy", "+map", "my castle"}));
}

}  // namespace
}  // namespace kiln::test
