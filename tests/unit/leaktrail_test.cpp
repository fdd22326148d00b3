// SPDX-License-Identifier: GPL-3.0-or-later
// The leak trace and the hole it shows: the reader's forgiveness, and the
// hole found where a room lacks a wall.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/map_fixture.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "util/map/leakhole.h"
#include "util/map/leakscene.h"
#include "util/map/leaktrail.h"

namespace kiln::test {
namespace {

TEST(LeakTrailReader, ReadsPointsAndPassesOverWhatIsNone) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Vec3> points;
    std::vector<std::string> notices;
    // Stays empty as long as at least one point was read; damaged lines go to the notices instead
    // and do not fail the trace.
    std::string error;
  };
  const std::vector<Case> cases = {
      {"qbsp's own lines",
       "0.000000 0.000000 64.000000\n128.5 -3 64\n",
       {{0, 0, 64}, {128.5, -3, 64}},
       {},
       ""},
      {"blank lines and line ends of Windows",
       "\n1 2 3\r\n\r\n   \n4 5 6\r\n",
       {{1, 2, 3}, {4, 5, 6}},
       {},
       ""},
      {"no newline at the end", "1 2 3\n4 5 6", {{1, 2, 3}, {4, 5, 6}}, {}, ""},
      {"a damaged line",
       "1 2 3\n4 5\n7 8 9 10\nseven 8 9\n7 8 9\n",
       {{1, 2, 3}, {7, 8, 9}},
       {"Line 2 of the leak trace is not a point and is passed over.",
        "Line 3 of the leak trace is not a point and is passed over.",
        "Line 4 of the leak trace is not a point and is passed over."},
       ""},
      {"an empty file", "", {}, {}, "The leak trace holds no points."},
      {"blank lines alone", "\n \n\t\n", {}, {}, "The leak trace holds no points."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LeakTrail trail = ParseLeakTrail(c.text);
    EXPECT_EQ(trail.points, c.points);
    EXPECT_EQ(trail.notices, c.notices);
    EXPECT_EQ(trail.error, c.error);
  }
}

TEST(LeakTrailReader, AFileThatCannotBeReadOrIsEmptyIsNamed) {
  const ScopedTempDir dir;
  // A folder under the trace's name is a path that exists but cannot be read as a file, which must
  // be told apart from a file that is merely empty.
  const std::string folder = dir.Path() + "a folder.pts";
  std::filesystem::create_directories(folder);
  const std::string empty = dir.Path() + "empty.pts";
  WriteFile(empty, "");
  EXPECT_EQ(ReadLeakTrail(folder).error, "The leak trace " + folder + " cannot be read.");
  // ParseLeakTrail sees only text and says "The leak trace holds no points."; ReadLeakTrail has
  // the path and puts it into the message.
  EXPECT_EQ(ReadLeakTrail(empty).error, "The leak trace " + empty + " holds no points.");
}

struct HoleCase {
  const char* what;
  Wall leftOut;
  std::vector<Vec3> trail;
  Vec3 hole;
  // Index, from zero, of the trail point the hole follows. A hole at x 272 between point 2 at 264
  // and point 3 at 400 gives 2; a hole lying on a trail point gives that point's own index.
  std::size_t after;
  std::string text;
};

TEST(LeakHole, IsWhereTheTrailLeavesTheLevel) {
  // The room's walls by their lines: floor 5, ceiling 13, -x 21, +x 29, -y 37, +y 45
  // (each one line further on once a wall before it is left out).
  const std::vector<HoleCase> cases = {
      {"through the missing +x wall",
       Wall::PlusX,
       {{0, 0, 64}, {128, 0, 64}, {264, 0, 64}, {400, 0, 64}, {600, 0, 64}},
       {272, 0, 64},
       2,
       "The hole: (272 0 64), nearest brush on line 5 of castle.map"},
      {"through the missing ceiling",
       Wall::Ceiling,
       {{0, 0, 64}, {0, 200, 200}, {0, 200, 300}},
       // Without its ceiling the room's hull ends at the walls' top; the
       // +y wall is the nearest.
       {0, 200, 256},
       1,
       "The hole: (0 200 256), nearest brush on line 37 of castle.map"},
      {"a trail that ends inside the hull",
       Wall::PlusX,
       {{0, 0, 64}, {128, 0, 64}, {250, 0, 64}},
       {250, 0, 64},
       2,
       "The hole: (250 0 64), nearest brush on line 5 of castle.map"},
      {"a trail that starts outside",
       Wall::PlusX,
       {{400, 0, 64}, {600, 0, 64}},
       {400, 0, 64},
       0,
       "The hole: (400 0 64), nearest brush on line 5 of castle.map"},
      {"back in and out again: the last way out",
       Wall::PlusX,
       {{0, 0, 64}, {300, 0, 64}, {200, 0, 64}, {344, 0, 136}},
       {272, 0, 100},
       2,
       "The hole: (272 0 100), nearest brush on line 5 of castle.map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MapFile map = ParseMap(RoomMap(c.leftOut));
    ASSERT_EQ(map.error, "");
    const Level level = BuildLevel(map);
    // Six sides less the one left out. A different count would shift the line numbers the expected
    // texts name.
    ASSERT_EQ(level.brushes.size(), 5u);
    LeakTrail trail;
    trail.points = c.trail;
    const LeakHole hole = FindLeakHole(map, level, trail);
    ASSERT_TRUE(hole.found);
    // The crossing is computed in floating point, so the coordinates are compared with a
    // tolerance; the index and the text must match exactly.
    EXPECT_NEAR(hole.point.x, c.hole.x, 1e-6);
    EXPECT_NEAR(hole.point.y, c.hole.y, 1e-6);
    EXPECT_NEAR(hole.point.z, c.hole.z, 1e-6);
    EXPECT_EQ(hole.after, c.after);
    EXPECT_EQ(HoleText(level, hole, "castle.map"), c.text);
  }
}

TEST(LeakHole, BrushEntitiesDoNotMakeTheHull) {
  // A door filling the gap keeps the void out no better than the gap did.
  std::string text = RoomMap(Wall::PlusX);
  // The door is appended as an entity of its own and spans x 256 to 400. If it counted towards the
  // hull, the trail would leave at 400 instead of 272.
  text += "{\n\"classname\" \"func_door\"\n" + BoxBrush({256, -256, 0}, {400, 256, 256}) + "}\n";
  const MapFile map = ParseMap(text);
  const Level level = BuildLevel(map);
  LeakTrail trail;
  trail.points = {{0, 0, 64}, {264, 0, 64}, {600, 0, 64}};
  const LeakHole hole = FindLeakHole(map, level, trail);
  EXPECT_NEAR(hole.point.x, 272, 1e-6);
  // Must hold before front() is called, which is undefined on an empty vector. The door is left
  // out of the hull but not out of the search for the nearest brush: the hole at (272 0 64) lies
  // inside its box.
  ASSERT_FALSE(hole.nearest.empty());
  EXPECT_EQ(level.brushes[hole.nearest.front()].entity, 2);  // the door is nearest
}

TEST(LeakHole, NoPointsNoHole) {
  const MapFile map = ParseMap(RoomMap());
  const Level level = BuildLevel(map);
  const LeakHole hole = FindLeakHole(map, level, LeakTrail{});
  // With found false there is no hole to describe, and HoleText answers with the same sentence
  // ParseLeakTrail gives for an empty trace.
  EXPECT_FALSE(hole.found);
  EXPECT_EQ(HoleText(level, hole, "castle.map"), "The leak trace holds no points.");
}

}  // namespace
}  // namespace kiln::test

namespace kiln::test {
namespace {

TEST(LeakScene, TheStatusLineTellsTheHoleAndWhatCouldNotBeShown) {
  const ScopedTempDir dir;
  const std::string trace = dir.Path() + "castle.pts";
  WriteFile(trace, "0 0 64\n128 0 64\n400 0 64\n");
  // Each box has no thickness along one axis, the first along x and the second along y, so neither
  // encloses a volume and both are counted in the status.
  const std::string flat = "{\n\"classname\" \"func_wall\"\n" + BoxBrush({0, 0, 0}, {0, 8, 8}) +
                           BoxBrush({0, 0, 0}, {8, 0, 8}) + "}\n";
  struct Case {
    const char* what;
    bool mapThere;
    std::string after;  // text after the room's
    std::string status;
  };
  // The trace steps from x 128 to 400 and so crosses the hull's edge at 272.
  const std::string hole = "The hole: (272 0 64), nearest brush on line 5 of castle.map";
  const std::vector<Case> cases = {
      {"a whole map", true, "", hole},
      {"no map file", false, "",
       "The hole: (400 0 64). The map " + dir.Path() + "castle.map cannot be read."},
      // The room takes 49 lines.
      {"a map damaged after its room", true, "oops\n",
       hole + ". castle.map is shown up to its line 50: an entity should start with \"{\""},
      {"brushes that enclose nothing", true, flat,
       hole + ". 2 brushes enclose nothing and are left out"},
  };
  const std::string map = dir.Path() + "castle.map";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a map; otherwise the second would find the file the first one
    // wrote. Removing a file that is not there is no error.
    std::filesystem::remove(map);
    if (c.mapThere) WriteFile(map, RoomMap(Wall::PlusX) + c.after);
    EXPECT_EQ(ReadLeakScene(map, trace, "castle.map").status, c.status);
  }
}

}  // namespace
}  // namespace kiln::test
