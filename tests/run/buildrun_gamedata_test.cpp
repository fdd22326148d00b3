// SPDX-License-Identifier: GPL-3.0-or-later
// The game's data folder and the mod: where the level is deployed, what the
// game is told, and the question before a mod's folder is made.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run/buildrun.h"
#include "app/run/deployment.h"
#include "app/run/gamedata.h"
#include "app/run/gamelaunch.h"
#include "support/buildrunfixture.h"
#include "support/scopedenv.h"

namespace kiln::test {
namespace {

class GameDataTest : public BuildRunTest {
 protected:
  GameDataTest() {
    Stages(true, false, false);
    Tools({{"qbsp.create", "bsp,prt"}});
    Set("RunQuakeAfter", "True");
  }
};

TEST_F(GameDataTest, DeploymentAndGameCommandLineFollowTheDataFolderAndTheMod) {
  struct Case {
    const char* what;
    const char* gameFolder;         // GameFolder; %DATA%: a folder apart from the game's
    const char* mod;                // ModFolder; nullptr: its default, "id1"
    const char* maps;               // the maps folder below %GAME% or %DATA%
    std::vector<std::string> args;  // what the game receives, %DATA% filled in
  };
  // "-basedir" is expected only where the data folder differs from the game's own, and "-game"
  // only where the mod is not id1. So the last row, which names the game's own folder, expects
  // neither.
  const std::vector<Case> cases = {
      {"today's layout", "", nullptr, "%GAME%id1/maps/", {"-nojoy", "+map", "castle"}},
      {"an empty mod is id1", "", "", "%GAME%id1/maps/", {"-nojoy", "+map", "castle"}},
      {"a mod beside id1",
       "",
       "mymod",
       "%GAME%mymod/maps/",
       {"-game", "mymod", "-nojoy", "+map", "castle"}},
      {"data apart from the executable",
       "%DATA%",
       "id1",
       "%DATA%id1/maps/",
       {"-basedir", "%DATA-%", "-nojoy", "+map", "castle"}},
      {"data apart, without a final slash, and a mod with a blank",
       "%DATA-%",
       "my mod",
       "%DATA%my mod/maps/",
       {"-basedir", "%DATA-%", "-game", "my mod", "-nojoy", "+map", "castle"}},
      {"a relative data folder lies in Kilnmark's folder",
       "quake data",
       "id1",
       "%KILN%quake data/id1/maps/",
       {"-basedir", "%KILN%quake data", "-nojoy", "+map", "castle"}},
      {"the executable's own folder named as the data folder",
       "%GAME%",
       "id1",
       "%GAME%id1/maps/",
       {"-nojoy", "+map", "castle"}},
  };
  // The blank and the accented letter in the name make every row with a separate data folder test
  // quoting as well.
  ScopedTempDir data("quake data é-");
  std::string dataNoSlash = data.Path();
  dataNoSlash.pop_back();
  // Replaces each mark until none is left, which ends only because no value contains its own mark.
  // "%DATA-%" with "my mod" gives a level path below data.Path(), while "-basedir" gets the same
  // folder without its final slash.
  const auto expand = [&](std::string text) {
    for (const auto& [mark, value] :
         std::vector<std::pair<std::string, std::string>>{{"%DATA-%", dataNoSlash},
                                                          {"%DATA%", data.Path()},
                                                          {"%GAME%", gameDir},
                                                          {"%KILN%", folder.Dir()}}) {
      for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), value);
      }
    }
    return text;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Set("GameFolder", expand(c.gameFolder));
    Set("ModFolder", c.mod ? c.mod : "id1");
    const std::string maps = expand(c.maps);
    // With the maps folder already there, no question about a missing mod folder comes up, so the
    // run must show no message at all.
    std::filesystem::create_directories(maps);
    // A record left by the previous row would satisfy WaitForRecord before this row's game has
    // written its own.
    std::filesystem::remove(GameRecord());
    dialogs.messages.clear();

    EXPECT_EQ(DeployedLevelPath("castle.map"), maps + "castle.bsp");
    std::string words;
    // The command line is text, so each argument is quoted as needed here; the started game is
    // compared with the bare arguments further down.
    for (const auto& arg : c.args) words += " " + CommandWord(expand(arg));
    EXPECT_EQ(GameCommandLine("/q/quakespasm", "castle.map"), "/q/quakespasm" + words);

    RunBuild(view);
    EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{});
    EXPECT_EQ(ReadFile(maps + "castle.bsp"), ReadFile(folder.Path("castle.bsp")));
    const auto game = WaitForRecord(GameRecord());
    ASSERT_FALSE(game.empty());
    // The game still starts from its own folder.
    EXPECT_EQ(game[0] + "/", RealFolder(gameDir));
    std::vector<std::string> expected;
    for (const auto& arg : c.args) expected.push_back(expand(arg));
    // The record's first entry is the folder the game ran in, so its arguments start at the
    // second.
    EXPECT_EQ(std::vector<std::string>(game.begin() + 1, game.end()), expected);
    // Several rows deploy to id1/maps, and a level left there could hide a copy that never
    // happened.
    std::filesystem::remove_all(maps);
  }
}

TEST_F(GameDataTest, AMissingModFolderIsMadeAfterAskingAndThenNotAskedAgain) {
  Set("RunQuakeAfter", "False");
  Set("ModFolder", "mymod");
  const std::string mod = gameDir + "mymod/";
  // Only one answer is queued, for the first run; the second must get by without asking.
  dialogs.QueueAnswer(MsgResult::Yes);
  RunBuild(view);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], (MessageRequest{"Confirm", ModFolderQuestion(mod),
                                                 MsgIcon::Question, MsgButtons::YesNo}));
  EXPECT_TRUE(Exists(mod + "maps/castle.bsp"));
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  // Asked once: the folder is there now.
  dialogs.messages.clear();
  RunBuild(view);
  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{});
}

TEST_F(GameDataTest, NoToTheModQuestionMakesNoFolderAndTheCopyFails) {
  Set("RunQuakeAfter", "False");
  Set("ModFolder", "mymod");
  dialogs.QueueAnswer(MsgResult::No);
  RunBuild(view);
  // Refusing does not stop the run: the copy is still tried, so the error box follows the
  // question.
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].text, ModFolderQuestion(gameDir + "mymod/"));
  EXPECT_EQ(dialogs.messages[1], CopyErrorBox("castle.bsp", gameDir + "mymod/maps/castle.bsp"));
  EXPECT_FALSE(Exists(gameDir + "mymod"));
  EXPECT_EQ(view.status, "Compilation Failed - the level could not be copied to the game");
}

TEST_F(GameDataTest, TheIdFolderIsNeverMadeNorAskedFor) {
  Set("RunQuakeAfter", "False");
  // Without id1 the copy has nowhere to go, and the single message must be the copy error, not a
  // question.
  std::filesystem::remove_all(gameDir + "id1");
  RunBuild(view);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], CopyErrorBox("castle.bsp", gameDir + "id1/maps/castle.bsp"));
  EXPECT_FALSE(Exists(gameDir + "id1"));
}

TEST(GameDataWords, SameFolderLooksAtTheFolderNotTheText) {
  ScopedTempDir dir;
  std::filesystem::create_directories(dir.Path() + "a");
  // The link has a different path text but leads to the same folder, so comparing text alone would
  // fail here.
  std::filesystem::create_directory_symlink(dir.Path() + "a", dir.Path() + "link");
  EXPECT_TRUE(SameFolder(dir.Path() + "a", dir.Path() + "a/"));
  EXPECT_TRUE(SameFolder(dir.Path() + "link/", dir.Path() + "a"));
  EXPECT_TRUE(SameFolder(dir.Path() + "a/../a", dir.Path() + "a"));
  EXPECT_FALSE(SameFolder(dir.Path() + "a", dir.Path()));
  // Folders that are not there compare by their text.
  EXPECT_TRUE(SameFolder("/no/such/", "/no/such"));
  EXPECT_FALSE(SameFolder("/no/such", "/no/other"));
}

}  // namespace
}  // namespace kiln::test
