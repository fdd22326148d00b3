// SPDX-License-Identifier: GPL-3.0-or-later
// A switched profile is what the next run uses: each stage's command line as
// the tools received it through the process layer, and the mod it deploys to.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run/buildrun.h"
#include "support/buildrunfixture.h"
#include "util/settings/profiles.h"

namespace kiln::test {
namespace {

TEST(ProfileRuns, EachStageRunsWithTheActiveProfilesOptions) {
  const struct {
    const char* profile;
    std::vector<std::string> ran;
  } cases[] = {
      {"Fast", {"qbsp castle.map", "light castle.map", "vis -fast castle.map"}},
      {"Normal", {"qbsp castle.map", "light castle.map", "vis castle.map"}},
      {"Final",
       {"qbsp castle.map", "light -extra4 -bounce -soft -dirt castle.map",
        "vis -level 4 castle.map"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    BuildRunSetup setup;
    setup.Tools({{"qbsp.create", "bsp,prt"}});
    SwitchProfile(c.profile);
    RunBuild(setup.view);
    EXPECT_EQ(setup.ToolLines(), c.ran);
    EXPECT_EQ(setup.view.status, "Compilation Complete - No errors");
  }
}

TEST_F(BuildRunTest, SwitchingBackAndForthGivesEachProfileItsOwnRun) {
  Tools({{"qbsp.create", "bsp,prt"}});
  ProfileBook book = ProfileBook::Load();
  ProfileValues values = book.Find("Final")->values;
  // The mod and QBSP's switches are the profile's too.
  for (std::size_t i = 0; i < ProfileKeys().size(); ++i) {
    const std::string key = ProfileKeys()[i].key;
    if (key == "ModFolder") values[i] = "mymod";
    if (key == "QBSPVerbose") values[i] = "True";
    if (key == "RunVis") values[i] = "False";
  }
  book.SaveAs("Mod final", values);
  book.Store();
  std::filesystem::create_directories(gameDir + "mymod/maps");

  RunBuild(view);
  SwitchProfile("Fast");
  RunBuild(view);
  SwitchProfile("Mod final");
  RunBuild(view);
  EXPECT_EQ(ToolLines(),
            (std::vector<std::string>{
                "qbsp -verbose castle.map", "light -extra4 -bounce -soft -dirt castle.map",
                "qbsp castle.map", "light castle.map", "vis -fast castle.map",
                "qbsp -verbose castle.map", "light -extra4 -bounce -soft -dirt castle.map"}));
  EXPECT_TRUE(Exists(gameDir + "mymod/maps/castle.bsp"));
}

}  // namespace
}  // namespace kiln::test
