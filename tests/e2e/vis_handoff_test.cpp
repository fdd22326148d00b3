// SPDX-License-Identifier: GPL-3.0-or-later
// ExitForVis with the real binary: Kilnmark hands VIS off and ends, and VIS
// goes on writing its log after Kilnmark has gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/standin_fixture.h"
#include "support/kilnmarkprocess.h"
#include "support/programfolder.h"
#include "support/runningprocess.h"

namespace kiln::test {
namespace {

// Waits until the file holds the text; false when that takes longer than the cap.
bool WaitForText(const std::string& path, const std::string& text, int capMs = 20000) {
  return WaitUntil([&] { return ReadFile(path).find(text) != std::string::npos; }, capMs);
}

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
    // A VIS a failed check left waiting is let go before its folder is removed.
    WriteFile(dir_ + "go", "");
    WaitUntilNotRunning(dir_ + "vis");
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
  // VIS writes some lines, then holds on until the test lets it write its last.
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"},
                             {"vis.ticks", "3"},
                             {"vis.wait_for", "go"},
                             {"vis.stdout_end", "vis done"}});
  KilnmarkProcess kilnmark(dir_);
  kilnmark.Start({"castle.map"});
  const Exit exit = kilnmark.Wait(20000);
  ASSERT_TRUE(exit.exited) << "Kilnmark did not end after handing VIS off";
  EXPECT_EQ(exit.code, 0);

  // Kilnmark has gone; VIS runs on and has its log to itself.
  const std::string log = dir_ + "VIS.txt";
  EXPECT_FALSE(ProcessesRunning(dir_ + "vis").empty()) << "VIS did not outlive Kilnmark";
  ASSERT_TRUE(WaitForText(log, "tick 3")) << ReadFile(log);
  EXPECT_EQ(ReadFile(log), "tick 1\ntick 2\ntick 3\n");
  EXPECT_FALSE(ProcessesRunning(dir_ + "vis").empty());

  // What VIS writes from here on it writes with Kilnmark gone.
  WriteFile(dir_ + "go", "");
  ASSERT_TRUE(WaitUntilNotRunning(dir_ + "vis")) << "VIS did not end after its go";
  EXPECT_EQ(ReadFile(log), "tick 1\ntick 2\ntick 3\nvis done\n");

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
