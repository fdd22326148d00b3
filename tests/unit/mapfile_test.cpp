// SPDX-License-Identifier: GPL-3.0-or-later
// The map reader and the brush builder: brushes of known shape in both
// forms, with the file's comments, keys and entities around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/map_fixture.h"
#include "support/scopedenv.h"
#include "util/map/brushfaces.h"
#include "util/map/mapfile.h"

namespace kiln::test {
namespace {

std::string World(const std::string& brushes) {
  return "{\n\"classname\" \"worldspawn\"\n" + brushes + "}\n";
}

// The distinct corners of the built faces.
std::vector<Vec3> Corners(const std::vector<BrushFace>& faces) {
  // Each face carries its own copy of a corner, and copies may differ by rounding, so points
  // closer than 0.01 count as one. A cube's 6 faces of 4 points give 24 points and 8 corners.
  std::vector<Vec3> corners;
  for (const auto& face : faces) {
    for (const Vec3& p : face.points) {
      const bool known = std::any_of(corners.begin(), corners.end(),
                                     [&](Vec3 c) { return Distance(c, p) < 0.01; });
      if (!known) corners.push_back(p);
    }
  }
  return corners;
}

// The planes are x = 0, y = 0, z = 0, y = 64 and the slope x + z = 64, which leave a triangle at
// each end and so 6 corners. The order of the three points tells the outer side: third minus
// first, crossed with second minus first, points outwards. For the bottom that is (0,1,0) ×
// (1,0,0) = (0,0,-1).
const std::string kWedge = "{\n" + PlaneLine({0, 0, 0}, {0, 1, 0}, {0, 0, 1}) +
                           PlaneLine({0, 0, 0}, {0, 0, 1}, {1, 0, 0}) +
                           PlaneLine({0, 0, 0}, {1, 0, 0}, {0, 1, 0}) +
                           PlaneLine({64, 64, 64}, {65, 64, 64}, {64, 64, 65}) +
                           PlaneLine({64, 0, 0}, {0, 0, 64}, {0, 64, 64}) + "}\n";

struct BrushCase {
  const char* what;
  std::string text;  // one worldspawn brush
  int faces;         // 0: skipped
  int corners;
  Box bounds;
};

TEST(BrushFaces, KnownShapesGiveTheirFacesCornersAndBounds) {
  const Box cube{{-64, -64, -16}, {64, 64, 16}};
  // A brush text ends with its closing brace and a line break, so inserting at size() - 2 adds
  // planes inside the same brush. Here they are x = 128, which cuts nothing off, and x = 64 again;
  // the cube must keep 6 faces.
  std::string redundant = BoxBrush({-64, -64, -16}, {64, 64, 16});
  // A plane wholly outside the others, and one that repeats a side.
  redundant.insert(redundant.size() - 2, PlaneLine({128, 0, 0}, {128, 0, 1}, {128, 1, 0}) +
                                             PlaneLine({64, 64, 16}, {64, 64, 17}, {64, 65, 16}));
  std::string collinear = BoxBrush({0, 0, 0}, {32, 32, 32});
  // Three points on a line have a zero cross product and so no normal. The brush is left out
  // although its other six planes form a cube.
  collinear.insert(collinear.size() - 2, PlaneLine({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
  std::string open = kWedge;
  // Without the plane z = 0 nothing stops the wedge downwards, so it has no finite shape.
  open.erase(open.find(PlaneLine({0, 0, 0}, {1, 0, 0}, {0, 1, 0})),
             PlaneLine({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).size());
  const std::vector<BrushCase> cases = {
      {"a cube", BoxBrush({-64, -64, -16}, {64, 64, 16}), 6, 8, cube},
      {"a cube in the Valve 220 form", BoxBrush({-64, -64, -16}, {64, 64, 16}, true), 6, 8, cube},
      {"a wedge", kWedge, 5, 6, {{0, 0, 0}, {64, 64, 64}}},
      {"a redundant and a repeated plane", redundant, 6, 8, cube},
      {"a flat brush", BoxBrush({0, 0, 0}, {0, 32, 32}), 0, 0, {}},
      {"three points on a line", collinear, 0, 0, {}},
      {"a brush open at the bottom", open, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MapFile map = ParseMap(World(c.text));
    ASSERT_EQ(map.error, "");
    ASSERT_EQ(map.entities.size(), 1u);
    // The brushes expected to be skipped pass here too, since the reader keeps them and only
    // BuildLevel drops them.
    ASSERT_EQ(map.entities[0].brushes.size(), 1u);
    const Level level = BuildLevel(map);
    if (c.faces == 0) {
      EXPECT_TRUE(level.brushes.empty());
      EXPECT_EQ(level.notices,
                std::vector<std::string>{"The brush on line 3 encloses nothing and is left out."});
      continue;
    }
    ASSERT_EQ(level.brushes.size(), 1u);
    EXPECT_TRUE(level.notices.empty());
    const auto& faces = level.brushes[0].faces;
    EXPECT_EQ(static_cast<int>(faces.size()), c.faces);
    EXPECT_EQ(static_cast<int>(Corners(faces).size()), c.corners);
    EXPECT_EQ(level.brushes[0].bounds.min, c.bounds.min);
    EXPECT_EQ(level.brushes[0].bounds.max, c.bounds.max);
    for (const auto& face : faces) {
      // Every corner lies on its face's plane, and the polygon winds
      // around the outward normal.
      for (const Vec3& p : face.points) {
        // The difference of two points on a plane is at right angles to its normal, so the product
        // is zero but for rounding.
        EXPECT_NEAR(Dot(p - face.points[0], face.normal), 0, 1e-6);
      }
      // For a convex polygon the cross product of these two edges follows the winding. It must be
      // above zero, so three first corners on one line would fail as well.
      const Vec3 turn = Cross(face.points[1] - face.points[0], face.points[2] - face.points[0]);
      EXPECT_GT(Dot(turn, face.normal), 0);
      // The outward normal points away from the brush's middle.
      EXPECT_GT(Dot(face.points[0] - level.brushes[0].bounds.Centre(), face.normal), 0);
    }
  }
}

TEST(MapReader, ReadsEntitiesKeysAndBrushesAroundCommentsAndBlankLines) {
  // Kept in a variable because the door's text is compared with the parsed brush further down.
  const std::string door = BoxBrush({0, 0, 0}, {16, 64, 96});
  const std::string text =
      "// Game: Quake\n"
      "// Format: Standard\n"
      "\n"
      "// entity 0\n"
      "{\n"
      "\"classname\" \"worldspawn\"\n"
      "\"message\" \"The Castle // of Doom\"\n"
      "\"_my key with blanks\" \"a value with blanks\"\n"
      "// brush 0\n" +
      BoxBrush({-64, -64, -16}, {64, 64, 0}) +
      "\n"
      "}\n"
      "{\n"
      "\"classname\" \"func_door\"\n"
      "\"angle\" \"90\" // opens sideways\n" +
      door +
      "}\n"
      "{ \"classname\" \"info_player_start\" \"origin\" \"-32 16 24\" }\n";
  const MapFile map = ParseMap(text);
  ASSERT_EQ(map.error, "");
  EXPECT_EQ(map.format, MapFormat::Quake);
  ASSERT_EQ(map.entities.size(), 3u);
  const auto& world = map.entities[0];
  EXPECT_EQ(world.line, 5);
  EXPECT_EQ(world.ClassName(), "worldspawn");
  // Two slashes inside quotes belong to the value, while those after "90" in the door start a
  // comment.
  EXPECT_EQ(world.Value("message"), "The Castle // of Doom");
  EXPECT_EQ(world.Value("_my key with blanks"), "a value with blanks");
  EXPECT_EQ(world.Value("missing"), "");
  ASSERT_EQ(world.brushes.size(), 1u);
  EXPECT_EQ(world.brushes[0].firstLine, 10);
  EXPECT_EQ(world.brushes[0].lastLine, 17);
  EXPECT_EQ(world.brushes[0].planes.size(), 6u);
  EXPECT_EQ(world.brushes[0].planes[0].texture, "base/floor");

  const auto& func = map.entities[1];
  EXPECT_EQ(func.ClassName(), "func_door");
  EXPECT_EQ(func.Value("angle"), "90");
  ASSERT_EQ(func.brushes.size(), 1u);
  // The brush's own text, as the file holds it, for telling changed brushes.
  EXPECT_EQ(func.brushes[0].text + "\n", door);
  EXPECT_EQ(func.brushes[0].firstLine, 23);

  const auto& start = map.entities[2];
  EXPECT_TRUE(start.brushes.empty());
  Vec3 origin;
  ASSERT_TRUE(start.Origin(origin));
  EXPECT_EQ(origin, (Vec3{-32, 16, 24}));
  // An entity without an origin key answers false, so callers must look at the result before using
  // the vector.
  EXPECT_FALSE(world.Origin(origin));

  const Level level = BuildLevel(map);
  ASSERT_EQ(level.brushes.size(), 2u);
  // This is an index into the map's entities: 0 is the world, 1 the door.
  EXPECT_EQ(level.brushes[1].entity, 1);
  EXPECT_EQ(level.brushes[1].line, 23);
  // The bounds join both brushes: the floor gives the minimum and the 64 by 64 extent, the door
  // the top at 96.
  EXPECT_EQ(level.bounds.min, (Vec3{-64, -64, -16}));
  EXPECT_EQ(level.bounds.max, (Vec3{64, 64, 96}));
}

TEST(MapReader, TellsTheValveFormAndTexturesOfOddNames) {
  std::string brush = BoxBrush({0, 0, 0}, {32, 32, 32}, true);
  const auto at = brush.find("base/floor");
  // A brace also opens entities and brushes, so it has to be taken as part of the name where a
  // texture is due. The 10 is the length of "base/floor", and only the first plane changes.
  brush.replace(at, 10, "{fence");
  const MapFile map = ParseMap("// Format: Valve\n" + World(brush));
  ASSERT_EQ(map.error, "");
  EXPECT_EQ(map.format, MapFormat::Valve220);
  ASSERT_EQ(map.entities[0].brushes.size(), 1u);
  EXPECT_EQ(map.entities[0].brushes[0].planes[0].texture, "{fence");
  EXPECT_EQ(BuildLevel(map).brushes.size(), 1u);
}

TEST(MapReader, DamagedFilesAreToldByLineAndKeepWhatWasRead) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
    std::size_t entities;  // read before the damage
  };
  const std::string world = World(BoxBrush({0, 0, 0}, {32, 32, 32}));  // 11 lines
  const std::vector<Case> cases = {
      {"an empty file", "", "", 0},
      {"text outside an entity", world + "worldspawn\n",
       "line 12: an entity should start with \"{\"", 1},
      {"a key without a value", world + "{\n\"classname\"\n}\n",
       "line 14: the key \"classname\" has no quoted value", 1},
      {"a word among the keys", world + "{\nclassname light\n}\n",
       "line 13: \"classname\" is neither a quoted key nor a brush", 1},
      {"a point that is no number",
       world + "{\n{\n( 0 x 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1\n}\n}\n",
       "line 14: \"x\" is not a number", 1},
      {"a point of two numbers", world + "{\n{\n( 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1\n}\n}\n",
       "line 14: \")\" is not a number", 1},
      {"a brush cut short", world + "{\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1\n",
       "line 14: the file ends inside a brush", 1},
      {"an entity cut short", world + "{\n\"classname\" \"light\"\n",
       "line 14: the file ends inside an entity", 1},
      {"a brush of words", world + "{\n{\nhello\n}\n}\n",
       "line 14: a brush plane should start with three points in brackets", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MapFile map = ParseMap(c.text);
    EXPECT_EQ(map.error, c.error);
    EXPECT_EQ(map.entities.size(), c.entities);
  }
}

TEST(MapReader, AFileThatCannotBeReadIsNamed) {
  const ScopedTempDir temp;
  const std::string dir = temp.Path() + "a folder.map";
  // A folder can bear a map's name, so existing is not enough; it gets the same message as a
  // missing file.
  std::filesystem::create_directories(dir);
  const MapFile map = ReadMapFile(dir);
  EXPECT_EQ(map.error, "The map " + dir + " cannot be read.");
  EXPECT_EQ(ReadMapFile(dir + "-missing").error, "The map " + dir + "-missing cannot be read.");
}

// Real levels when they are at hand: KILN_REAL_MAPS names a folder holding
// any of these maps. Counts are the maps' own, as their editors show them.
TEST(MapReader, RealLevelsReadWhole) {
  const char* folder = std::getenv("KILN_REAL_MAPS");
  // The null test comes first, because a path cannot be made from a null pointer when the variable
  // is unset.
  if (!folder || !std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "KILN_REAL_MAPS names no folder of real maps (e3m4.map, the ericw-tools "
                    "test maps); nothing to read";
  }
  int read = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".map") continue;
    SCOPED_TRACE(entry.path().string());
    const MapFile map = ReadMapFile(entry.path().string());
    EXPECT_EQ(map.error, "");
    std::size_t brushes = 0;
    for (const auto& e : map.entities) brushes += e.brushes.size();
    // Each brush must end up either built or in one notice, so the two counts add up to what was
    // parsed.
    const Level level = BuildLevel(map);
    // Editors do not save brushes that enclose nothing.
    EXPECT_EQ(level.brushes.size() + level.notices.size(), brushes);
    // One in a hundred, rounded down, plus one: a map of 250 brushes may have 3 left out, a very
    // small one 1.
    EXPECT_LE(level.notices.size(), brushes / 100 + 1);
    if (!level.brushes.empty()) {
      EXPECT_LT(level.bounds.min.x, level.bounds.max.x);
      EXPECT_LE(level.bounds.max.x - level.bounds.min.x, 65536);
    }
    ++read;
  }
  // A run that found no maps is shown as skipped, so it does not look like one that checked some.
  if (read == 0) GTEST_SKIP() << "no .map file under " << folder;
}

}  // namespace
}  // namespace kiln::test
