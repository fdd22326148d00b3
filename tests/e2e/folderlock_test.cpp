// SPDX-License-Identifier: GPL-3.0-or-later
// One run at a time in a program folder, between real processes: a second
// kilnmark-batch waits (or with --no-wait refuses), the window refuses with
// its notice, a killed holder takes its tool with it and the folder stays
// held while anything of that tool lives, a read-only folder blocks nothing.
#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "fixtures/standin_fixture.h"
#include "support/batchprocess.h"
#include "support/kilnmarkprocess.h"
#include "support/procfs.h"
#include "support/programfolder.h"
#include "support/runningprocess.h"
#include "support/scopedenv.h"
#include "support/tinytmpfs.h"
#include "support/waituntil.h"

namespace kiln::test {
namespace {

constexpr const char* kBusyNotice =
    "Another Kilnmark run is compiling in this folder. Start again when it has finished.";

pid_t RecordedPid(const std::string& file) {
  return static_cast<pid_t>(std::stol(ReadFile(file)));
}

class FolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    InstallStandin(dir_);
    WriteFile(dir_ + "castle.map", "{ }\n");
    WriteFile(dir_ + "e1m1.map", "{ }\n");
    // QBSP only, and a game folder for the level.
    std::filesystem::create_directories(dir_ + "game/id1/maps");
    WriteFile(dir_ + "kilnmark.INI",
              "[Preferences]\r\nRunQBSP=True\r\nLightRun=False\r\nRunVis=False\r\n"
              "ProgStartComp=True\r\nQuakePath=" +
                  dir_ + "game/quake\r\n");
    // The first QBSP writes a line, then holds the folder until the test says go.
    WriteStandinControl(
        dir_, {{"qbsp.create", "bsp,prt"}, {"qbsp.stdout", "first run"}, {"qbsp.wait_for", "go"}});
  }
  void TearDown() override {
    WriteFile(dir_ + "go", "");
    WaitUntilNotRunning(dir_ + "qbsp");
    RemoveTree(dir_);
  }

  // Starts a batch run whose QBSP is under way and holds the folder.
  void StartHolder(BatchProcess& holder) {
    holder.Start({"castle"});
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(dir_ + "QBSP.txt") == "first run\n"; }));
  }
  std::size_t Calls() const { return ReadStandinCalls(dir_).size(); }
  // Kills the holder as the out-of-memory killer would; its tool must go with it.
  void KillHolderAndSeeItsToolGo(BatchProcess& holder) {
    const pid_t tool = RecordedPid(dir_ + "qbsp.pid");
    holder.Signal(SIGKILL);
    EXPECT_FALSE(holder.Wait().exited);
    EXPECT_TRUE(WaitUntil([&] { return !IsRunning(tool); }, 1000))
        << "the tool outlived its Kilnmark";
  }
  void ExpectASecondRunCompiles() {
    WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}, {"qbsp.stdout", "second run"}});
    BatchProcess second(dir_);
    const Exit exit = second.Run({"--no-wait", "e1m1"});
    ASSERT_TRUE(exit.exited);
    EXPECT_NE(exit.code, 4) << second.Err();
    EXPECT_TRUE(Contains(second.Out(), "e1m1.map: Compilation Complete - No errors"));
  }

  std::string dir_;
};

TEST_F(FolderLockTest, ASecondBatchWaitsUntilTheFirstEnds) {
  BatchProcess first(dir_);
  StartHolder(first);
  BatchProcess second(dir_);
  second.Start({"e1m1"});
  const std::string waiting =
      "kilnmark-batch: Another Kilnmark run is compiling in this folder; waiting until it ends.\n";
  ASSERT_TRUE(WaitUntil([&] { return Contains(second.Err(), waiting); }));
  // Waiting, it has touched nothing of the first run's.
  EXPECT_EQ(second.Out(), "");
  EXPECT_EQ(ReadFile(dir_ + "QBSP.txt"), "first run\n");
  EXPECT_EQ(Calls(), 1u);

  WriteFile(dir_ + "go", "");
  const Exit firstExit = first.Wait();
  const Exit secondExit = second.Wait();
  ASSERT_TRUE(firstExit.exited && secondExit.exited);
  // Both complete: neither broke the other.
  EXPECT_EQ(firstExit.code, 0);
  EXPECT_EQ(secondExit.code, 0);
  EXPECT_EQ(second.Err().find(waiting), second.Err().rfind(waiting)) << "said more than once";
  const auto calls = ReadStandinCalls(dir_);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args.back(), "castle.map");
  EXPECT_EQ(calls[1].args.back(), "e1m1.map");
  EXPECT_TRUE(Contains(first.Out(), "castle.map: Compilation Complete - No errors"));
  EXPECT_TRUE(Contains(second.Out(), "e1m1.map: Compilation Complete - No errors"));
}

TEST_F(FolderLockTest, NoWaitEndsAtOnceWithFour) {
  BatchProcess first(dir_);
  StartHolder(first);
  BatchProcess second(dir_);
  const Exit exit = second.Run({"--no-wait", "e1m1"});
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 4);
  EXPECT_EQ(second.Err(), "kilnmark-batch: Another Kilnmark run is compiling in this folder.\n");
  EXPECT_EQ(second.Out(), "");
  EXPECT_EQ(Calls(), 1u);
  EXPECT_EQ(ReadFile(dir_ + "QBSP.txt"), "first run\n");
}

TEST_F(FolderLockTest, AStopSignalEndsTheWait) {
  BatchProcess first(dir_);
  StartHolder(first);
  BatchProcess second(dir_);
  second.Start({"e1m1"});
  ASSERT_TRUE(WaitUntil([&] { return Contains(second.Err(), "waiting until it ends"); }));
  second.Signal(SIGINT);
  const Exit exit = second.Wait(10000);
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 130);
  EXPECT_EQ(Calls(), 1u);
}

TEST_F(FolderLockTest, TheWindowShowsItsNoticeAndStaysIdle) {
  BatchProcess batch(dir_);
  StartHolder(batch);
  // ProgStartComp starts the window's run on castle.map at once.
  KilnmarkProcess window(dir_);
  window.Start({"castle"});
  ASSERT_TRUE(window.WaitForLog("note\tevent-loop"));
  window.Signal(SIGTERM);
  const Exit exit = window.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  EXPECT_EQ(window.Messages(), std::vector<std::string>{"message\tKilnmark\tnone\t" +
                                                        std::string(kBusyNotice) + "\tOk"});
  EXPECT_EQ(Calls(), 1u);
  EXPECT_EQ(ReadFile(dir_ + "QBSP.txt"), "first run\n");
  EXPECT_TRUE(Exists(dir_ + "castle.map"));
}

TEST_F(FolderLockTest, AKilledHoldersToolEndsWithItAndTheFolderIsFreeAfterwards) {
  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"},
                             {"qbsp.stdout", "first run"},
                             {"qbsp.record_pid", "1"},
                             {"qbsp.wait_for", "go"}});
  BatchProcess first(dir_);
  StartHolder(first);
  KillHolderAndSeeItsToolGo(first);
  EXPECT_FALSE(Exists(dir_ + "castle.bsp")) << "the tool went on to write the level";

  ExpectASecondRunCompiles();
}

TEST_F(FolderLockTest, WhatIsLeftOfAKilledHoldersToolKeepsTheFolderUntilItEnds) {
  // The tool's own helper is no child of Kilnmark's; it outlives the tool.
  WriteStandinControl(dir_, {{"qbsp.stdout", "first run"},
                             {"qbsp.record_pid", "1"},
                             {"qbsp.child", "1"},
                             {"qbsp.wait_for", "go"}});
  BatchProcess first(dir_);
  StartHolder(first);
  ASSERT_TRUE(WaitUntil([&] { return Exists(dir_ + "qbsp.child.pid"); }));
  const pid_t helper = RecordedPid(dir_ + "qbsp.child.pid");
  KillHolderAndSeeItsToolGo(first);
  ASSERT_TRUE(IsRunning(helper));

  WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"}, {"qbsp.stdout", "second run"}});
  BatchProcess refused(dir_);
  const Exit busy = refused.Run({"--no-wait", "e1m1"});
  ASSERT_TRUE(busy.exited);
  EXPECT_EQ(busy.code, 4) << "a second run started beside a tool of the first";
  EXPECT_EQ(Calls(), 1u);
  EXPECT_EQ(ReadFile(dir_ + "QBSP.txt"), "first run\n");

  // Ours to end: the stand-in forked it from a tool this test's run started.
  kill(helper, SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return !IsRunning(helper); }));
  ExpectASecondRunCompiles();
}

TEST_F(FolderLockTest, AReadOnlyProgramFolderIsNoReasonToStop) {
  const ScopedTempDir scoped("kilnmark-readonly-");
  const std::string& folder = scoped.Path();
  TinyTmpfs tmpfs(folder, "64m");
  if (!tmpfs.Mounted()) GTEST_SKIP() << "no tmpfs for a read-only folder: " << tmpfs.Problem();
  InstallStandin(folder);
  WriteFile(folder + "kilnmark.INI", ReadFile(dir_ + "kilnmark.INI"));
  WriteFile(folder + "castle.map", "{ }\n");
  BatchProcess batch(folder);
  ASSERT_TRUE(tmpfs.MakeReadOnly());

  const Exit exit = batch.Run({"--no-wait", "castle"});
  ASSERT_TRUE(exit.exited);
  // The run goes as far as a read-only folder lets it: to its log.
  EXPECT_EQ(exit.code, 1);
  EXPECT_EQ(batch.RunLines(), (std::vector<std::string>{"castle.map: Cleaning up old files...",
                                                        "castle.map: Executing QBSP..."}));
  EXPECT_EQ(batch.Err(),
            "castle.map: Couldn't open output file (QBSP.txt), API error code: 30 (Read-only file "
            "system)\n");
  EXPECT_FALSE(Exists(folder + "kilnmark.lock"));
}

}  // namespace
}  // namespace kiln::test
