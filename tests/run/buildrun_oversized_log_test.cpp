// SPDX-License-Identifier: GPL-3.0-or-later
// A stage log bigger than an output window takes can never load: the run
// says so once and goes on as a loading that Abort ended.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/run/buildrun.h"
#include "support/buildrunfixture.h"
#include "util/logtext/logtext.h"

namespace kiln::test {
namespace {

// Far more pumps than any loading needs: a run still loading by then would
// load forever, and Abort ends it so that the test can tell.
constexpr int kPumpsBeforeGivingUp = 200;

TEST(BuildRunOversizedLog, EachStageSaysSoOnceAndTheRunGoesOn) {
  const struct {
    Stage stage;
    const char* log;
    const char* notice;
  } cases[] = {
      {Stage::QBSP, "QBSP.txt",
       "Output file (QBSP.txt) is too big to view: 256.1 MB, an output window holds at most "
       "256 MB."},
      {Stage::Light, "Light.txt",
       "Output file (Light.txt) is too big to view: 256.1 MB, an output window holds at most "
       "256 MB."},
      {Stage::VIS, "VIS.txt",
       "Output file (VIS.txt) is too big to view: 256.1 MB, an output window holds at most "
       "256 MB."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    BuildRunSetup setup;
    setup.Stages(true, true, true);
    setup.Tools({{"qbsp.create", "bsp,prt"}});
    RecordingView& view = setup.view;
    const std::string window = std::string("window ") + StageName(c.stage);
    // Once the tool has ended, its log grows past the limit (sparse: no disk).
    view.onCall = [&](const std::string& entry) {
      if (entry == window) {
        ASSERT_EQ(truncate(c.log, kMaxLogBytes + 1), 0);
      }
    };
    int pumps = 0;
    view.onPump = [&](int) {
      if (++pumps > kPumpsBeforeGivingUp) view.stop.Abort();
    };
    RunBuild(view);

    EXPECT_LE(pumps, kPumpsBeforeGivingUp) << "the loading waited for Abort";
    ASSERT_EQ(setup.dialogs.messages.size(), 1u);
    EXPECT_EQ(setup.dialogs.messages[0],
              (MessageRequest{"Kilnmark", c.notice, MsgIcon::None, MsgButtons::Ok}));
    // Tried once; its View Output stays off, the others load as usual.
    const std::string log = std::string(StageName(c.stage)) + " " + c.log;
    EXPECT_EQ(view.CallsStartingWith("load " + log),
              std::vector<std::string>{"load " + log + " failed"});
    for (Stage stage : kStageOrder) {
      EXPECT_EQ(view.views[static_cast<std::size_t>(stage)], stage != c.stage) << StageName(stage);
    }
    // The run went on to its end: every tool ran, and the deployment spoke.
    EXPECT_EQ(setup.ToolCalls().size(), 3u);
    EXPECT_TRUE(view.startEnabled);
    EXPECT_FALSE(view.abortEnabled);
    EXPECT_NE(view.status, "Compilation aborted...");
  }
}

}  // namespace
}  // namespace kiln::test
