// ExitForVis with the real binary: Kilnmark hands VIS off and ends, and VIS
// goes on writing its log after Kilnmark has gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fixtures/standin_fixture.h"
#include "support/kilnmarkprocess.h"
#include "support/programfolder.h"

namespace kiln::test {
namespace {

class VisHandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    gameDir_ = MakeTempDir("kilnmark-game-");
    std::filesystem::create_directories(gameDir_ + "id1/maps");
    // A game that would leave a trace if it were ever started.
    WriteFile(gameDir_ + "quakespasm", "#!/bin/sh\n: > \"$(dirname \"$0\")/started\"\n");
    std::filesystem::permissions(gameDir_ + "quakespasm", std::filesystem::perms::owner_all);
    InstallStandin(dir_);
    WriteFile(dir_ + "castle.map", "{ }\n");
  }
  void TearDown() override {
    RemoveTree(dir_);
    RemoveTree(gameDir_);
  }
  std::string dir_;
  std::string gameDir_;
};

TEST_F(VisHandOffTest, KilnmarkEndsWhileVISKeepsWritingItsLog) {
  WriteFile(dir_ + "kilnmark.INI",
            "[Preferences]\r\nProgStartComp=True\r\nRunQBSP=True\r\nLightRun=False\r\n"
            "RunVis=True\r\nExitForVis=True\r\nRunQuakeAfter=True\r\nQuakePath=" +
                gameDir_ + "quakespasm\r\n");
  WriteStandinControl(dir_,
                      {{"qbsp.create", "bsp,prt"}, {"vis.ticks", "15"}, {"vis.tick_ms", "100"}});
  KilnmarkProcess kilnmark(dir_);
  kilnmark.Start({"castle.map"});
  const Exit exit = kilnmark.Wait(20000);
  ASSERT_TRUE(exit.exited) << "Kilnmark did not end after handing VIS off";
  EXPECT_EQ(exit.code, 0);

  // VIS was started and is still writing when Kilnmark has gone.
  const std::string log = dir_ + "VIS.txt";
  const std::size_t atExit = ReadFile(log).size();
  EXPECT_EQ(ReadFile(log).find("tick 15"), std::string::npos) << "VIS ended before Kilnmark";
  for (int i = 0; i < 500 && ReadFile(log).find("tick 15") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(ReadFile(log).size(), atExit);
  EXPECT_NE(ReadFile(log).find("tick 15"), std::string::npos);

  const auto calls = ReadStandinCalls(dir_);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "qbsp");
  EXPECT_EQ(calls[1].name, "vis");
  EXPECT_EQ(calls[1].args, std::vector<std::string>{"castle.map"});
  // Neither the copy nor the game follow a hand-off.
  EXPECT_FALSE(Exists(gameDir_ + "id1/maps/castle.bsp"));
  EXPECT_FALSE(Exists(gameDir_ + "started"));
  EXPECT_TRUE(kilnmark.Messages().empty());
}

}  // namespace
}  // namespace kiln::test
