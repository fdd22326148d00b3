// SPDX-License-Identifier: GPL-3.0-or-later
// A quick rebuild through the real process layer: QBSP rewrites only the
// entities, Light runs, VIS is kept, and the level still reaches the game.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run/buildrun.h"
#include "app/run/quickrebuild.h"
#include "support/buildrunfixture.h"

namespace kiln::test {
namespace {

using Words = std::vector<std::string>;

const std::string kBrush =
    "{\n( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) WALL 0 0 0 1 1\n( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) WALL 0 0 0 "
    "1 1\n"
    "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) WALL 0 0 0 1 1\n( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) WALL 0 0 0 1 "
    "1\n"
    "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) WALL 0 0 0 1 1\n( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) WALL 0 0 0 1 "
    "1\n}\n";

// The brush is a cube from 0 to 64 on each axis, inside worldspawn, and the light sits at its
// centre. Castle("300") and Castle("450") differ in that one value alone.
std::string Castle(const std::string& light) {
  return "{\n\"classname\" \"worldspawn\"\n" + kBrush +
         "}\n{\n\"classname\" \"light\"\n\"origin\" \"32 32 32\"\n\"light\" \"" + light + "\"\n}\n";
}

class QuickRebuildRunTest : public BuildRunTest {
 protected:
  QuickRebuildRunTest() {
    Stages(true, true, true);
    Tools({{"qbsp.create", "bsp,prt"}});
    WriteFile(folder.Path("castle.map"), Castle("300"));
  }
  // Who ran, with which arguments, in the run just made.
  std::vector<Words> Calls() {
    std::vector<Words> calls;
    for (const StandinCall& call : ToolCalls()) {
      Words words{call.name};
      words.insert(words.end(), call.args.begin(), call.args.end());
      calls.push_back(words);
    }
    // The log is removed after reading, so the next Calls() returns only the runs made since this
    // one.
    std::remove(folder.Path("standin-calls.log").c_str());
    return calls;
  }
  // The asserts here end only this helper, not the test that called it. Calls() is used for its
  // side effect of emptying the tool log, and the view's calls are cleared too, so that later
  // checks see just the next run.
  void FullBuildDone() {
    RunBuild(view);
    ASSERT_EQ(view.status, "Compilation Complete - No errors");
    ASSERT_TRUE(Exists(folder.Path("castle.fingerprint")));
    Calls();
    view.calls.clear();
  }
};

TEST_F(QuickRebuildRunTest, AnEntityEditRebuildsOnlyTheEntitiesAndKeepsTheVisibility) {
  FullBuildDone();
  // The new text no longer matches the level the first build left, so the map alone does not
  // decide: a changed level forces all three tools to run.
  WriteFile(folder.Path("castle.bsp"), "the level of the full build");
  WriteFile(folder.Path("castle.prt"), "its portals");
  RunBuild(view);  // the level changed on disk since: a full build
  EXPECT_EQ(Calls(), (std::vector<Words>{
                         {"qbsp", "castle.map"}, {"light", "castle.map"}, {"vis", "castle.map"}}));

  // -onlyents rewrites the level in place; the portal file stays as it was.
  Tools({{"qbsp.create", "bsp"}});
  WriteFile(folder.Path("castle.map"), Castle("450"));
  // This file stands for a leak found earlier; the quick rebuild has to remove it although it
  // keeps the portal file.
  WriteFile(folder.Path("castle.pts"), "an old leak trace");
  const std::string portals = ReadFile(folder.Path("castle.prt"));
  // Without this the index used below would count from the statuses of the build before.
  view.calls.clear();
  RunBuild(view);

  EXPECT_EQ(Calls(),
            (std::vector<Words>{{"qbsp", "-onlyents", "castle.map"}, {"light", "castle.map"}}));
  EXPECT_EQ(ReadFile(folder.Path("castle.prt")), portals);
  EXPECT_FALSE(Exists(folder.Path("castle.pts")));
  const auto statuses = view.CallsStartingWith("status ");
  // Index 1 is the run's second status, the one that tells a quick rebuild from a full one; at()
  // throws if the run gave fewer.
  EXPECT_EQ(statuses.at(1), "status Entities changed - quick rebuild...");
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  EXPECT_EQ(view.outcomes.back(), RunOutcome::Complete);
  // VIS did not run, yet its stage is marked done as well, because the earlier visibility still
  // counts.
  EXPECT_EQ(view.marks, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(view.crosses, (std::array<bool, 3>{false, false, false}));
  // The kept line stands in VIS.txt and in the view's third output, so nobody reads an older VIS
  // log as this run's.
  EXPECT_EQ(ReadFile(folder.Path("VIS.txt")), kVisibilityKeptLine);
  EXPECT_EQ(view.loaded[2], kVisibilityKeptLine);
  EXPECT_TRUE(Exists(gameDir + "id1/maps/castle.bsp"));
  // The rebuilt level is the one the next quick rebuild starts from.
  EXPECT_TRUE(QuickRebuildFits("castle.map"));
}

TEST_F(QuickRebuildRunTest, AFullBuildAskedForOrABrushEditRunsEveryTool) {
  const Words full = {"qbsp", "castle.map"};
  // The first row makes an edit that would fit a quick rebuild but asks for a full one; the second
  // leaves the choice to the run and changes only the brush.
  const struct {
    const char* what;
    bool fullBuild;
    std::string map;
  } cases[] = {
      {"a full build asked for", true, Castle("450")},
      {"a brush moved", false,
       [] {
         std::string map = Castle("300");
         // Both texts are 10 characters long. The first match is a point of the plane at x = 64,
         // so the geometry changes while the light stays at 300.
         map.replace(map.find("( 64 0 0 )"), 10, "( 60 0 0 )");
         return map;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FullBuildDone();
    WriteFile(folder.Path("castle.map"), c.map);
    RunOptions options;
    options.fullBuild = c.fullBuild;
    RunBuild(view, options);
    EXPECT_EQ(Calls(), (std::vector<Words>{full, {"light", "castle.map"}, {"vis", "castle.map"}}));
    EXPECT_EQ(view.CallsStartingWith("status ").at(1), "status Executing QBSP...");
    EXPECT_EQ(view.status, "Compilation Complete - No errors");
    // Puts the starting map back for the next row. Otherwise its first build would use light 450,
    // and the brush row would then change the light as well as the brush.
    WriteFile(folder.Path("castle.map"), Castle("300"));
  }
}

TEST_F(QuickRebuildRunTest, AQbspThatRefusesOnlyEntitiesGivesAFullBuildInTheSameRun) {
  FullBuildDone();
  // Only the -onlyents call is told to fail; the plain QBSP call that follows succeeds and creates
  // both files.
  Tools({{"qbsp.create", "bsp,prt"}, {"qbsp.onlyents_exit", "1"}});
  WriteFile(folder.Path("castle.map"), Castle("450"));
  RunBuild(view);

  EXPECT_EQ(Calls(), (std::vector<Words>{{"qbsp", "-onlyents", "castle.map"},
                                         {"qbsp", "castle.map"},
                                         {"light", "castle.map"},
                                         {"vis", "castle.map"}}));
  const auto statuses = view.CallsStartingWith("status ");
  EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                      std::string("status ") + kQuickRebuildFailedStatus),
            statuses.end());
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  // The refused attempt must leave no cross, since the full build after it succeeded.
  EXPECT_EQ(view.crosses, (std::array<bool, 3>{false, false, false}));
  // The refused attempt is neither loaded nor checked: only the full build's log is.
  EXPECT_EQ(view.CallsStartingWith("load QBSP ").size(), 1u);
}

TEST_F(QuickRebuildRunTest, AFailedOrAbortedRunLeavesAFullBuildNext) {
  FullBuildDone();
  // QBSP succeeds and Light fails, so the level is already rewritten when the run breaks off.
  Tools({{"qbsp.create", "bsp"}, {"light.exit", "1"}});
  WriteFile(folder.Path("castle.map"), Castle("450"));
  RunBuild(view);
  EXPECT_EQ(Calls().size(), 2u) << "the quick rebuild itself";
  EXPECT_EQ(view.outcomes.back(), RunOutcome::ToolFailed);
  // With the fingerprint gone, the half-finished level cannot serve as the start of a quick
  // rebuild.
  EXPECT_FALSE(Exists(folder.Path("castle.fingerprint")));

  Tools({{"qbsp.create", "bsp,prt"}});
  // The map has not been edited since the failure, so the three calls come from the failed run and
  // not from a new change.
  RunBuild(view);
  EXPECT_EQ(Calls().size(), 3u) << "after a failed run every tool runs";
}

// The manual form: Entities Only keeps the level, its portals and its light
// for QBSP's -onlyents to rewrite, instead of deleting what it needs.
TEST_F(QuickRebuildRunTest, EntitiesOnlyKeepsTheLevelItRewrites) {
  Set("QBSPEntOnly", "True");
  Stages(true, true, false);
  Tools({{"qbsp.create", "bsp"}});
  for (const char* artefact : {"castle.bsp", "castle.prt", "castle.lit", "castle.pts"}) {
    WriteFile(folder.Path(artefact), "kept");
  }
  RunBuild(view);
  EXPECT_EQ(Calls(),
            (std::vector<Words>{{"qbsp", "-onlyents", "castle.map"}, {"light", "castle.map"}}));
  EXPECT_EQ(ReadFile(folder.Path("castle.prt")), "kept");
  EXPECT_EQ(ReadFile(folder.Path("castle.lit")), "kept");
  EXPECT_FALSE(Exists(folder.Path("castle.pts")));
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  // The manual form leaves no fingerprint behind, even when it completes.
  EXPECT_FALSE(Exists(folder.Path("castle.fingerprint")));
}

}  // namespace
}  // namespace kiln::test
