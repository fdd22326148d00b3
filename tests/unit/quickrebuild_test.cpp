// SPDX-License-Identifier: GPL-3.0-or-later
// Which edits of a map a quick rebuild may follow, and which need a full build.
#include "app/run/quickrebuild.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/programfolder.h"
#include "util/settings/keys.h"

namespace kiln::test {
namespace {

// A room, a light, a door and a wall, in both forms editors write. Each
// brush plane line ends in its texture alignment, which QBSP bakes into the
// level too.
std::string Cube(int x, const char* tex, bool valve) {
  // The box is 64 units wide and only its x position varies: Cube(128, ...) spans 128 to 192 in x
  // and 0 to 64 in y and z.
  const std::string a = std::to_string(x);
  const std::string b = std::to_string(x + 64);
  // The Valve 220 form gives two texture axes in brackets, then rotation and two scales; the Quake
  // form gives two offsets, rotation and two scales.
  const std::string align = valve ? " [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1" : " 0 0 0 1 1";
  const auto plane = [&](const std::string& p) { return p + " " + tex + align + "\n"; };
  // Six planes of three points each, in pairs for x, y and z. The edits below search for this
  // exact text, so spacing and order matter.
  return "{\n" + plane("( " + a + " 0 0 ) ( " + a + " 1 0 ) ( " + a + " 0 1 )") +
         plane("( " + b + " 0 0 ) ( " + b + " 0 1 ) ( " + b + " 1 0 )") +
         plane("( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 )") + plane("( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 )") +
         plane("( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )") + plane("( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 )") + "}\n";
}

std::string Map(bool valve) {
  // The order of the entities is relied on: the light follows the worldspawn directly, the door
  // comes before the wall, and the wall is last in the text.
  return std::string("// Game: Quake\n{\n\"classname\" \"worldspawn\"\n") +
         (valve ? "\"mapversion\" \"220\"\n" : "") + "// the floor\n" +
         Cube(0, "GROUND1_6", valve) + Cube(128, "WALL5_2", valve) +
         "}\n{\n\"classname\" \"light\"\n\"origin\" \"32 32 32\"\n\"light\" \"300\"\n}\n"
         "{\n\"classname\" \"func_door\"\n\"targetname\" \"gate\"\n" +
         Cube(256, "DOOR02_1", valve) + "}\n{\n\"classname\" \"func_wall\"\n" +
         Cube(512, "WALL5_2", valve) + "}\n";
}

// Replaces the first match only. A text that is not found fails the test, but ASSERT leaves just
// this function, so the caller goes on with the map unchanged.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

class QuickRebuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // All three steps are switched on, because a quick rebuild is refused when, for one, VIS is
    // off.
    for (const SettingKey* key : {&keys::kRunQBSP, &keys::kLightRun, &keys::kRunVis}) {
      WriteKey(*key, "True");
    }
    WriteKey(keys::kVISOptions, "-noambient");
  }
  // A full build of the map as it is: its level and portal file, and the
  // fingerprint that build leaves.
  void Built(const std::string& map) {
    // The files and settings must be in place before RememberBuild, which records them as the
    // state a later edit is measured against.
    WriteFile(folder_.Path("castle.map"), map);
    WriteFile(folder_.Path("castle.bsp"), "level");
    WriteFile(folder_.Path("castle.prt"), "portals");
    RememberBuild("castle.map");
  }
  TempProgramFolder folder_;
};

TEST_F(QuickRebuildTest, EntityEditsKeepItAndEverythingElseNeedsAFullBuild) {
  using Edit = std::function<void(std::string & map, const std::string& dir)>;
  // Wraps an edit of the text alone so that the result is also written to the map file. The inner
  // function is captured by value, since the wrapper outlives this call.
  const auto mapEdit = [](std::function<void(std::string&)> edit) -> Edit {
    return [edit](std::string& map, const std::string& dir) {
      edit(map);
      WriteFile(dir + "castle.map", map);
    };
  };
  // Each row makes one change after a remembered full build; quick says whether the quick rebuild
  // may still follow.
  const struct {
    const char* what;
    Edit edit;
    bool quick;
  } cases[] = {
      {"nothing changed", [](std::string&, const std::string&) {}, true},
      {"a light's value", mapEdit([](std::string& m) { Replace(m, "\"300\"", "\"450\""); }), true},
      {"a new point entity", mapEdit([](std::string& m) {
         // The ogre goes in before the door, which shifts the later entities by one. It has no
         // brushes, so the brush entities keep their order among themselves.
         Replace(m, "{\n\"classname\" \"func_door\"",
                 "{\n\"classname\" \"monster_ogre\"\n\"origin\" \"0 0 24\"\n}\n"
                 "{\n\"classname\" \"func_door\"");
       }),
       true},
      {"a brush entity's key",
       mapEdit([](std::string& m) { Replace(m, "\"gate\"", "\"gate2\"\n\"speed\" \"200\""); }),
       true},
      {"comments and blank lines", mapEdit([](std::string& m) {
         // Touches only comments and blank lines, one of them behind a brush's opening brace, so a
         // comparison of raw text would wrongly see a changed brush.
         Replace(m, "// the floor\n", "\n\n// the floor, moved here\n\n");
         Replace(m, "\"func_wall\"\n{\n", "\"func_wall\"\n{ // wall\n\n");
       }),
       true},
      {"a brush moved", mapEdit([](std::string& m) { Replace(m, "( 128 0 0 )", "( 120 0 0 )"); }),
       false},
      {"a brush added", mapEdit([](std::string& m) {
         // The first brace in the match closes the worldspawn, so the new cube lands inside it as
         // a world brush.
         Replace(m, "}\n{\n\"classname\" \"light\"",
                 Cube(900, "SKY1", false) + "}\n{\n\"classname\" \"light\"");
       }),
       false},
      {"a brush entity's brush",
       mapEdit([](std::string& m) { Replace(m, "DOOR02_1", "DOOR02_2"); }), false},
      {"brush entities reordered",
       [](std::string& m, const std::string& dir) {
         // The wall runs to the end of the text, so the door is what lies between the two
         // positions and swapping the pieces loses nothing. Each brush is unchanged; only the
         // order of the brush entities differs.
         const auto door = m.find("{\n\"classname\" \"func_door\"");
         const auto wall = m.find("{\n\"classname\" \"func_wall\"");
         const std::string doorText = m.substr(door, wall - door);
         const std::string wallText = m.substr(wall);
         m = m.substr(0, door) + wallText + doorText;
         WriteFile(dir + "castle.map", m);
       },
       false},
      {"a brush entity's class",
       mapEdit([](std::string& m) { Replace(m, "\"func_wall\"", "\"func_detail\""); }), false},
      {"a different QBSP option",
       [](std::string&, const std::string&) { WriteKey(keys::kQBSPComLine, "-nopercent"); }, false},
      {"QBSP's executable",
       [](std::string&, const std::string&) { WriteKey(keys::kQBSPExecutable, "qbsp2"); }, false},
      {"VIS's executable",
       [](std::string&, const std::string&) { WriteKey(keys::kVISExecutable, "vis2"); }, false},
      {"a different VIS option",
       [](std::string&, const std::string&) { WriteKey(keys::kVISLevel, "4"); }, false},
      {"the level rewritten",
       [](std::string&, const std::string& dir) { WriteFile(dir + "castle.bsp", "other level"); },
       false},
      {"the level deleted",
       [](std::string&, const std::string& dir) { std::remove((dir + "castle.bsp").c_str()); },
       false},
      {"the portal file deleted",
       [](std::string&, const std::string& dir) { std::remove((dir + "castle.prt").c_str()); },
       false},
      {"a map that no longer reads",
       mapEdit([](std::string& m) { m += "{\n\"classname\" \"light\"\n"; }), false},
      {"the quick rebuild turned off",
       [](std::string&, const std::string&) { WriteKey(keys::kQuickRebuild, "False"); }, false},
      {"VIS turned off", [](std::string&, const std::string&) { WriteKey(keys::kRunVis, "False"); },
       false},
      {"Entities Only chosen by hand",
       [](std::string&, const std::string&) { WriteKey(keys::kQBSPEntOnly, "True"); }, false},
      {"the build forgotten (a failed or aborted run)",
       [](std::string&, const std::string&) { ForgetBuild("castle.map"); }, false},
  };
  // Every row runs for both map forms, since the plane lines that are compared are written
  // differently in each.
  for (const bool valve : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(valve ? "Valve 220: " : "Quake: ") + c.what);
      // GoogleTest calls SetUp once per test, not per row. Rows change settings, such as turning
      // RunVis off, so the starting values are put back here and in the lines below, before the
      // build is remembered.
      SetUp();
      WriteKey(keys::kQBSPComLine, "");
      WriteKey(keys::kQBSPExecutable, "qbsp");
      WriteKey(keys::kVISExecutable, "vis");
      WriteKey(keys::kVISLevel, "0");
      WriteKey(keys::kQuickRebuild, "True");
      WriteKey(keys::kQBSPEntOnly, "False");
      std::string map = Map(valve);
      // Also writes the level and portal files again, which earlier rows may have rewritten or
      // deleted.
      Built(map);
      // Without a stored fingerprint every row that expects false would pass for the wrong reason.
      ASSERT_TRUE(StoredFingerprint("castle.map").has_value());
      // The level a moment later is a different file even at the same size.
      usleep(2000);
      c.edit(map, folder_.Dir());
      EXPECT_EQ(QuickRebuildFits("castle.map"), c.quick);
    }
  }
}

TEST_F(QuickRebuildTest, ADamagedOrMissingFingerprintMeansAFullBuild) {
  Built(Map(false));
  // Shows that the undamaged fingerprint fits, so each refusal below comes from the damage alone.
  ASSERT_TRUE(QuickRebuildFits("castle.map"));
  const std::string kept = ReadFile(folder_.Path("castle.fingerprint"));
  // Four kinds of damage: an empty file, one cut in half, one with a further BSP line at its end,
  // and one whose BSP values are words instead of numbers.
  for (const std::string& damaged :
       {std::string(), kept.substr(0, kept.size() / 2), kept + "BSP=1 2\n",
        std::string("Brushes=x\nQBSP=q\nVIS=v\nBSP=five six\nPRT=1 2\n")}) {
    // Each text is built from the kept copy and replaces the whole file, so the damages do not add
    // up.
    WriteFile(folder_.Path("castle.fingerprint"), damaged);
    EXPECT_FALSE(QuickRebuildFits("castle.map")) << damaged;
  }
  ForgetBuild("castle.map");
  // Forgetting deletes the file itself, and a missing fingerprint is refused like a damaged one.
  EXPECT_FALSE(Exists(folder_.Path("castle.fingerprint")));
  EXPECT_FALSE(QuickRebuildFits("castle.map"));
}

TEST_F(QuickRebuildTest, AMapNamedWithoutItsExtensionIsTheSameMap) {
  Built(Map(false));
  EXPECT_TRUE(QuickRebuildFits("castle"));
  // The same cubes in the other form have different plane lines. The refusal proves that the short
  // name leads to the current castle.map and is not simply accepted.
  WriteFile(folder_.Path("castle.map"), Map(true));
  EXPECT_FALSE(QuickRebuildFits("castle"));
}

}  // namespace
}  // namespace kiln::test
