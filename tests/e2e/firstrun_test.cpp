// SPDX-License-Identifier: GPL-3.0-or-later
// The first start, with no settings file beside the binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/standin_fixture.h"
#include "support/kilnmarkprocess.h"
#include "support/programfolder.h"
#include "support/tinytmpfs.h"

namespace kiln::test {
namespace {

// Runs the real binary in a fresh temporary folder and checks what the first dialog leaves on
// disk. A test scripts the dialog's answer before it starts the process, then judges the run by
// its exit code, log, message boxes and settings text. Paths are built by plain joining, so dir_
// has to end with "/".
class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir_); }
  std::string dir_;
};

// The map exists and the confirmed settings turn on both RunQBSP and ProgStartComp, so an argument
// that was honoured would start a build. The empty CurrentMap and the missing QBSP.txt are what
// show it was ignored.
TEST_F(FirstRunTest, ConfirmedDialogStoresEveryOptionAndIgnoresTheCommandLine) {
  WriteFile(dir_ + "castle.map", "{}");
  KilnmarkProcess kilnmark(dir_);
  kilnmark.SetAnswers({"Accept progstartcomp=1"});
  const Exit exit = kilnmark.RunToEventLoopAndClose({"castle"});
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  const auto log = kilnmark.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], "dialog\tKilnmark - Preferences\tAccept progstartcomp=1");
  const std::string text = kilnmark.SettingsText();
  EXPECT_TRUE(Contains(text, "[Preferences]\r\nRunQBSP=True\r\n")) << text;
  EXPECT_TRUE(Contains(text, "ProgStartComp=True\r\n"));
  // Nothing was found: the designed values.
  EXPECT_TRUE(Contains(text, "QuakePath=" + kilnmark.Home() + "/games/quake/quakespasm\r\n"));
  EXPECT_TRUE(Contains(text, "LightExecutable=light\r\nVISExecutable=vis\r\nGameFolder=\r\n"))
      << text;
  // The map field stayed empty and no build was started.
  EXPECT_TRUE(Contains(text, "CurrentMap=\r\n"));
  EXPECT_TRUE(kilnmark.Messages().empty());
  EXPECT_FALSE(Exists(dir_ + "QBSP.txt"));
}

TEST_F(FirstRunTest, TheDialogOpensFilledWithWhatWasFoundAndStoresIt) {
  KilnmarkProcess kilnmark(dir_);
  const std::string bin = dir_ + "bin/";
  std::filesystem::create_directories(bin);
  // The stand-in would leave its call log if anything ran it.
  InstallStandin(bin, {"light", "vis", "quakespasm"});
  // qbsp lies in the program folder and is expected as a bare name, while the tools in bin are
  // expected with their full path.
  InstallStandin(dir_, {"qbsp"});
  std::filesystem::create_directories(kilnmark.Home() + "/.quakespasm/id1/maps");
  kilnmark.SetEnv("PATH", bin + ":/usr/bin:/bin");
  kilnmark.SetAnswers({"Accept"});
  const Exit exit = kilnmark.RunToEventLoopAndClose();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  const std::string text = kilnmark.SettingsText();
  EXPECT_TRUE(Contains(text, "QBSPExecutable=qbsp\r\n")) << text;
  EXPECT_TRUE(Contains(text, "QuakePath=" + bin + "quakespasm\r\n")) << text;
  EXPECT_TRUE(Contains(text, "LightExecutable=" + bin + "light\r\n")) << text;
  EXPECT_TRUE(Contains(text, "VISExecutable=" + bin + "vis\r\n")) << text;
  EXPECT_TRUE(Contains(text, "GameFolder=" + kilnmark.Home() + "/.quakespasm/\r\n")) << text;
  EXPECT_TRUE(ReadStandinCalls(bin).empty());
  EXPECT_TRUE(ReadStandinCalls(dir_).empty());
}

TEST_F(FirstRunTest, CancelEndsAtOnceLeavingOnlyAnEmptyMapAndNoSecondFirstRun) {
  KilnmarkProcess kilnmark(dir_);
  kilnmark.SetAnswers({"Reject"});
  // No signal is sent: the process has to end by itself after the dialog is rejected.
  kilnmark.Start({"castle"});
  const Exit exit = kilnmark.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  for (const auto& line : kilnmark.Log()) EXPECT_NE(line, "note\tevent-loop");
  EXPECT_EQ(kilnmark.SettingsText(), "[Preferences]\r\nCurrentMap=\r\n");

  // The file left by the cancelled run now exists, so this start gets no scripted answer and must
  // log no line beginning with "dialog".
  KilnmarkProcess again(dir_);
  ASSERT_TRUE(again.RunToEventLoopAndClose().exited);
  for (const auto& line : again.Log()) EXPECT_NE(line.rfind("dialog\t", 0), 0u) << line;
}

TEST_F(FirstRunTest, UnwritableSettingsAtConfirmationIsAnApplicationError) {
  // Declared before the process object, so it is destroyed after it and before TearDown removes
  // the folder.
  TinyTmpfs folder(dir_, "256m");  // room for the binary, then read-only
  if (!folder.Mounted()) GTEST_SKIP() << folder.Problem();
  KilnmarkProcess kilnmark(dir_);
  kilnmark.SetAnswers({"Accept"});
  ASSERT_TRUE(folder.MakeReadOnly());
  kilnmark.Start();
  const Exit exit = kilnmark.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 1);
  const auto messages = kilnmark.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0],
            "message\tApplication Error\tstop\tUnable to write to " + dir_ + "kilnmark.INI\tOk");
}

}  // namespace
}  // namespace kiln::test
