// SPDX-License-Identifier: GPL-3.0-or-later
// However a stage is left between creating its log and closing it, an error
// on the way included, the log is closed and stops being the standard output
// of programs started afterwards: the game started next never writes into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "app/run/buildrun.h"
#include "support/buildrunfixture.h"
#include "util/process/process.h"

namespace kiln::test {
namespace {

const std::string kGameText = "written by the game";

struct ErrorStep {
  const char* what;
  std::map<std::string, std::string> settings;  // on top of the stage switches
  std::array<bool, 3> stages;                   // QBSP, Light, VIS
  const char* log;
  std::string failingCall;  // the view's call that throws; empty: a message box throws
};

TEST(BuildRunLogRelease, AnErrorAtAnyStepWithTheLogOpenReleasesIt) {
  const ErrorStep steps[] = {
      {"QBSP's start before its tool",
       {},
       {true, false, false},
       "QBSP.txt",
       "live QBSP Output from QBSP for MAP castle.map  File: QBSP.txt  (running)"},
      {"QBSP's status after its tool",
       {},
       {true, false, false},
       "QBSP.txt",
       "status QBSP finished, writing output file"},
      {"Light's status after its tool",
       {},
       {false, true, false},
       "Light.txt",
       "status Light finished, writing output file"},
      {"VIS's status after its tool",
       {},
       {false, false, true},
       "VIS.txt",
       "status VIS finished, writing output file"},
      {"the VIS hand-off closing the window",
       {{"ExitForVis", "True"}},
       {false, false, true},
       "VIS.txt",
       "close"},
      {"the VIS hand-off's notice that VIS cannot start",
       {{"ExitForVis", "True"}},
       {false, false, true},
       "VIS.txt",
       ""},
  };
  for (const ErrorStep& step : steps) {
    SCOPED_TRACE(step.what);
    BuildRunSetup setup;
    setup.Stages(step.stages[0], step.stages[1], step.stages[2]);
    setup.Set(step.settings);
    InstallStandin(setup.folder.Dir(), {"game"});
    setup.Tools({{"game.stdout", kGameText}});
    if (step.failingCall.empty()) {
      // No VIS to hand off to: the launch's own notice comes first.
      std::remove(setup.folder.Path("vis").c_str());
      setup.dialogs.onMessage = [](const MessageRequest&) {
        throw std::runtime_error("from a message box");
      };
    } else {
      setup.view.onCall = [&step](const std::string& entry) {
        if (entry == step.failingCall) throw std::runtime_error("from the window");
      };
    }
    const std::size_t descriptors = OpenDescriptorCount();
    EXPECT_THROW(RunBuild(setup.view), std::runtime_error);

    EXPECT_EQ(StdOutput(), -1);
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << "the log was left open";
    EXPECT_FALSE(BuildRunning());
    ASSERT_TRUE(RunAndWait(CommandWord(setup.folder.Path("game"))));
    EXPECT_FALSE(Contains(ReadFile(setup.folder.Path(step.log)), kGameText));
    const auto calls = setup.ToolCalls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const StandinCall& call) { return call.name == "game"; }));
  }
}

}  // namespace
}  // namespace kiln::test
