// SPDX-License-Identifier: GPL-3.0-or-later
// A tool that exits with a code other than 0 or is ended by a signal: the
// final status names the first such tool, its mark shows the cross, and the
// level is still deployed and the game started.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run/buildrun.h"
#include "support/buildrunfixture.h"

namespace kiln::test {
namespace {

// "QLV" for the marks shown, "x" in place of a failure mark, "-" for none.
std::string Marks(const RecordingView& v) {
  std::string marks;
  for (std::size_t i = 0; i < 3; ++i) {
    marks += !v.marks[i] ? '-' : v.crosses[i] ? 'x' : "QLV"[i];
  }
  return marks;
}

struct FailureCase {
  const char* what;
  std::string stages;  // "QLV", "-" for a stage that is off
  std::map<std::string, std::string> tools;
  std::vector<MsgResult> answers;
  std::string status;
  std::string marks;  // as Marks() puts it
  bool deployed;
  bool gameStarted;
  bool abortAtLightStart = false;
};

TEST(BuildRunFailures, StatusNamesTheFirstFailedToolAndItsMarkShowsTheCross) {
  using R = MsgResult;
  const std::string level = "bsp,prt";
  // clang-format off
  const std::vector<FailureCase> cases = {
      {"Light exits 1", "QLV", {{"qbsp.create", level}, {"light.exit", "1"}}, {},
       "Compilation Failed - Light exited with code 1", "QxV", true, true},
      {"VIS crashes", "QLV", {{"qbsp.create", level}, {"vis.crash", "1"}}, {},
       "Compilation Failed - VIS was ended by signal 11", "QLx", true, true},
      {"QBSP exits 2 but wrote its level", "QLV", {{"qbsp.create", level}, {"qbsp.exit", "2"}}, {},
       "Compilation Failed - QBSP exited with code 2", "xLV", true, true},
      {"Light aborts by SIGABRT", "QL-", {{"qbsp.create", level}, {"light.signal", "6"}}, {},
       "Compilation Failed - Light was ended by signal 6", "Qx-", true, true},
      {"the first of two failures is named", "QLV",
       {{"qbsp.create", level}, {"light.exit", "1"}, {"vis.exit", "3"}}, {},
       "Compilation Failed - Light exited with code 1", "Qxx", true, true},
      {"an exit code above 127", "Q--", {{"qbsp.create", level}, {"qbsp.exit", "200"}}, {},
       "Compilation Failed - QBSP exited with code 200", "x--", true, true},
      {"VIS failing for want of the portal file keeps its text", "QLV",
       {{"qbsp.create", "bsp"}, {"vis.exit", "1"}}, {R::Yes},
       "Compilation Complete but level not VISed", "QLx", true, true},
      {"with QBSP off there is no level to copy, whatever VIS did", "--V", {{"vis.exit", "1"}},
       {}, "Compilation Failed - the level could not be copied to the game", "--x", false, false},
      {"Light failing before VIS without a portal file is named", "QLV",
       {{"qbsp.create", "bsp"}, {"light.exit", "1"}, {"vis.exit", "1"}}, {R::Yes},
       "Compilation Failed - Light exited with code 1", "Qxx", true, true},
      {"QBSP failing with no level keeps the no-level text", "QLV", {{"qbsp.exit", "1"}}, {},
       "Error - No BSP Created, no PTS file created...", "x--", false, false},
      {"QBSP crashing after a leak keeps the leak text", "QLV",
       {{"qbsp.create", "pts"}, {"qbsp.crash", "1"}}, {R::No},
       "Error - No BSP Created, PTS file exists...", "x--", false, false},
      {"a tool that fails once Abort was pressed is no failure", "QLV",
       {{"qbsp.create", level}, {"light.exit", "1"}}, {}, "Compilation aborted...", "QL-", false,
       false, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BuildRunSetup setup;
    setup.Stages(c.stages[0] != '-', c.stages[1] != '-', c.stages[2] != '-');
    setup.Set("RunQuakeAfter", "True");
    setup.Tools(c.tools);
    for (MsgResult answer : c.answers) setup.dialogs.QueueAnswer(answer);
    if (c.abortAtLightStart) {
      setup.view.onCall = [&setup](const std::string& entry) {
        if (entry == "status Executing Light...") setup.view.stop.Abort();
      };
    }
    RunBuild(setup.view);

    EXPECT_EQ(setup.view.status, c.status);
    EXPECT_EQ(Marks(setup.view), c.marks);
    EXPECT_EQ(Exists(setup.gameDir + "id1/maps/castle.bsp"), c.deployed);
    if (c.gameStarted) {
      EXPECT_EQ(WaitForRecord(setup.GameRecord()).size(), 4u);
      // The final status came after the copy, as it does for a good run.
      const std::vector<std::string> statuses = setup.view.CallsStartingWith("status ");
      ASSERT_GE(statuses.size(), 2u);
      EXPECT_EQ(statuses.back(), "status " + c.status);
      EXPECT_TRUE(statuses[statuses.size() - 2].starts_with("status Copying BSP to "));
    } else {
      EXPECT_FALSE(Exists(setup.GameRecord()));
    }
  }
}

TEST(BuildRunFailures, AToolThatCannotBeStartedIsNamed) {
  const struct {
    const char* missing;
    std::string status;
    std::string marks;
  } cases[] = {
      {"light", "Compilation Failed - Light could not be started", "QxV"},
      {"vis", "Compilation Failed - VIS could not be started", "QLx"},
      // QBSP's checks find no level and say so in their own words.
      {"qbsp", "Error - No BSP Created, no PTS file created...", "x--"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    BuildRunSetup setup;
    setup.Stages(true, true, true);
    setup.Tools({{"qbsp.create", "bsp,prt"}});
    // Found where tools are looked for, so the run starts; its start fails.
    WriteUnrunnableProgram(setup.folder.Dir() + c.missing);
    RunBuild(setup.view);
    EXPECT_EQ(setup.view.status, c.status);
    EXPECT_EQ(Marks(setup.view), c.marks);
  }
}

}  // namespace
}  // namespace kiln::test
