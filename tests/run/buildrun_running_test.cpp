// SPDX-License-Identifier: GPL-3.0-or-later
// The build run while a tool runs, through the real process layer and the
// stand-in tools: Abort ends the tool's whole group, and the bar follows the
// percent marks the tool writes.
#include <gtest/gtest.h>
#include <algorithm>

#include <QTimer>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/run/buildrun.h"
#include "app/run/stage.h"
#include "support/buildrunfixture.h"
#include "support/runningprocess.h"

namespace kiln::test {
namespace {

// "qbsp", "light", "vis".
std::string ToolName(Stage stage) {
  std::string name = StageName(stage);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::vector<std::string> CalledTools(const BuildRunSetup& setup) {
  std::vector<std::string> names;
  for (const auto& call : setup.ToolCalls()) names.push_back(call.name);
  return names;
}

// Runs the build; act is called once the tool is under way.
void RunActingOnceStarted(BuildRunSetup& setup, Stage stage, std::function<void()> act) {
  OnceStarted once(setup, ToolName(stage), std::move(act), StageOf(stage).log);
  RunBuild(setup.view);
  EXPECT_TRUE(once.acted);
}

TEST(BuildRunAbortDuringTool, EndsTheToolsGroupAndTheRunEndsAsAborted) {
  const struct {
    Stage stage;
    const char* ignoreTerm;
    std::vector<std::string> called;
  } cases[] = {
      {Stage::QBSP, "0", {"qbsp"}},
      {Stage::QBSP, "1", {"qbsp"}},
      {Stage::Light, "0", {"qbsp", "light"}},
      {Stage::VIS, "0", {"qbsp", "light", "vis"}},
      {Stage::VIS, "1", {"qbsp", "light", "vis"}},
  };
  for (const auto& c : cases) {
    const std::string tool = ToolName(c.stage);
    SCOPED_TRACE(tool + " ignore_term " + c.ignoreTerm);
    BuildRunSetup setup;
    setup.Stages(true, true, true);
    setup.Set("RunQuakeAfter", "True");
    // An aborted QBSP leaves no level: checks that ran would say so in a box.
    std::map<std::string, std::string> control = {{"qbsp.create", "bsp,prt"},
                                                  {tool + ".stdout", "half way"},
                                                  {tool + ".record_pid", "1"},
                                                  {tool + ".child", "1"},
                                                  {tool + ".ignore_term", c.ignoreTerm},
                                                  {tool + ".sleep_ms", "60000"}};
    if (c.stage == Stage::QBSP) control.erase("qbsp.create");
    setup.Tools(control);

    bool runningAtAbort = false;
    RunActingOnceStarted(setup, c.stage, [&] {
      runningAtAbort = !ProcessesRunning(setup.folder.Path(tool)).empty();
      setup.view.stop.Abort();  // what the Abort button does
    });

    EXPECT_TRUE(runningAtAbort);
    // Nothing of the tool runs on: not the tool, not its own child.
    EXPECT_TRUE(ProcessesRunning(setup.folder.Path(tool)).empty());
    EXPECT_EQ(CalledTools(setup), c.called);
    const StageInfo& info = StageOf(c.stage);
    EXPECT_EQ(ReadFile(setup.folder.Path(info.log)), "half way\n") << "the log was not kept";
    // As for an aborted run: the stage ends, its log is not loaded, no
    // checks, no later stage, no deployment.
    const std::size_t index = static_cast<std::size_t>(c.stage);
    EXPECT_EQ(setup.view.windows[index], 1);
    EXPECT_TRUE(setup.view.marks[index]);
    EXPECT_FALSE(setup.view.views[index]);
    EXPECT_EQ(setup.view.CallsStartingWith("load " + std::string(StageName(c.stage))),
              std::vector<std::string>{});
    EXPECT_EQ(setup.view.CallsStartingWith("status " + std::string(info.finishedStatus)).size(),
              1u);
    EXPECT_TRUE(setup.dialogs.messages.empty());
    EXPECT_FALSE(Exists(setup.gameDir + "id1/maps/castle.bsp"));
    EXPECT_FALSE(Exists(setup.GameRecord()));
    EXPECT_EQ(setup.view.status, "Compilation aborted...");
    EXPECT_TRUE(setup.view.startEnabled);
    EXPECT_FALSE(setup.view.abortEnabled);
    EXPECT_EQ(setup.view.progress, 0);
    EXPECT_FALSE(BuildRunning());
  }
}

TEST_F(BuildRunTest, AViewThatIsEndingEndsTheToolAndStartsNoOther) {
  // The main window closed while QBSP runs: the tool goes, Light and VIS
  // never start, and the run ends as an aborted one without boxes.
  Stages(true, true, true);
  Tools({{"qbsp.record_pid", "1"},
         {"qbsp.child", "1"},
         {"qbsp.stdout", "begun"},
         {"qbsp.sleep_ms", "60000"}});
  RunActingOnceStarted(*this, Stage::QBSP, [&] { view.stop.End(); });
  EXPECT_TRUE(ProcessesRunning(folder.Path("qbsp")).empty());
  EXPECT_EQ(CalledTools(*this), std::vector<std::string>{"qbsp"});
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(view.stop.Aborted()) << "the abort flag belongs to the Abort button";
  EXPECT_EQ(view.status, "Compilation aborted...");
  // The user ended the program: nothing tells them the run has stopped.
  EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "stopped"), 0);
}

TEST(StageShares, TheBarMovesInsideTheStagesShare) {
  const struct {
    Stage stage;
    int percent;
    int position;
    const char* text;
  } cases[] = {
      {Stage::QBSP, 0, 0, "QBSP 0%"},      {Stage::QBSP, 45, 14, "QBSP 45%"},
      {Stage::QBSP, 100, 33, "QBSP 100%"}, {Stage::Light, 0, 33, "Light 0%"},
      {Stage::Light, 50, 49, "Light 50%"}, {Stage::Light, 100, 66, "Light 100%"},
      {Stage::VIS, 0, 66, "VIS 0%"},       {Stage::VIS, 45, 81, "VIS 45%"},
      {Stage::VIS, 100, 100, "VIS 100%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressInStage(c.stage, c.percent), c.position) << c.text;
    EXPECT_EQ(StageProgressText(c.stage, c.percent), c.text);
  }
}

TEST(BuildRunProgress, TheBarFollowsTheToolsPercentMarksThenTakesTheStagesValue) {
  for (Stage stage : kStageOrder) {
    const std::string tool = ToolName(stage);
    SCOPED_TRACE(tool);
    BuildRunSetup setup;
    setup.Stages(stage == Stage::QBSP, stage == Stage::Light, stage == Stage::VIS);
    // Marks, then the tool waits until the bar has shown the newest one.
    setup.Tools({{tool + ".percent_list", "10,20,45"},
                 {tool + ".percent_ms", "30"},
                 {tool + ".stdout_end", "done"},
                 {tool + ".wait_for", "go"}});
    const std::string newest = StageProgressText(stage, 45);
    bool shownWhileRunning = false;
    setup.view.onCall = [&](const std::string& entry) {
      if (entry.find(newest) == std::string::npos) return;
      shownWhileRunning = !Exists(setup.folder.Path("go"));
      WriteFile(setup.folder.Path("go"), "");
    };
    RunBuild(setup.view);

    EXPECT_TRUE(shownWhileRunning);
    const std::vector<std::string> shown = setup.view.CallsStartingWith("stage progress");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(),
              "stage progress " + std::to_string(ProgressInStage(stage, 45)) + " " + newest);
    // Each mark shows at most once, and only in this stage's share.
    for (const std::string& entry : shown) {
      EXPECT_TRUE(entry == "stage progress " + std::to_string(ProgressInStage(stage, 10)) + " " +
                               StageProgressText(stage, 10) ||
                  entry == "stage progress " + std::to_string(ProgressInStage(stage, 20)) + " " +
                               StageProgressText(stage, 20) ||
                  entry == shown.back())
          << entry;
    }
    EXPECT_LE(shown.size(), 3u);
    // Once the tool has ended, the stage's designed value without text.
    const auto& calls = setup.view.calls;
    const auto designed = std::find(calls.begin(), calls.end(),
                                    "progress " + std::to_string(StageOf(stage).progress));
    ASSERT_NE(designed, calls.end());
    EXPECT_EQ(std::find(designed, calls.end(), shown.back()), calls.end());
    EXPECT_EQ(setup.view.loaded[static_cast<std::size_t>(stage)], "[ 10%]\r[ 20%]\r[ 45%]\rdone\n");
    EXPECT_EQ(setup.view.progressText, "");
  }
}

TEST_F(BuildRunTest, OutputWithoutMarksLeavesTheBarAsDesigned) {
  Stages(true, true, false);
  Tools({{"qbsp.create", "bsp,prt"},
         {"qbsp.ticks", "4"},
         {"qbsp.tick_ms", "150"},
         {"light.stdout", "[ 4x%] [ 101%] 50% [50 %]"},
         {"light.sleep_ms", "400"}});
  RunBuild(view);
  EXPECT_EQ(view.CallsStartingWith("stage progress"), std::vector<std::string>{});
  EXPECT_EQ(view.CallsStartingWith("progress"),
            (std::vector<std::string>{"progress 0", "progress 33", "progress 66", "progress 0"}));
}

}  // namespace
}  // namespace kiln::test
