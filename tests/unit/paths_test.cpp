// SPDX-License-Identifier: GPL-3.0-or-later
// The path rules in both separator sets: the Windows-era form with its own
// examples, and ours with "/".
#include "util/base/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace kiln::test {
namespace {

// Runs the path helpers over tables of literal strings and compares the results with spelled-out
// text; the tests create no file. The first test sends each path with its separator set through
// five helpers, so one row ties the extension, folder and file name answers together for the same
// input. The later tests pass no separator set and cover names derived from a map name, names
// handed to programs as arguments, and the shortening of a chosen path against the program folder.
TEST(PathsTest, RulesInBothSeparatorSets) {
  struct Case {
    const char* path;
    std::string_view separators;
    // Also what ChangeFileExt must give for ".map", so the two helpers have to agree on every row,
    // down to the empty path, which becomes ".map".
    const char* map;       // MapNameFromArgument
    const char* noExt;     // ChangeFileExt(path, "")
    // Keeps its closing separator, so folder followed by fileName spells the path again in each
    // row.
    const char* folder;    // ExtractFilePath
    const char* fileName;  // ExtractFileName
    // Only a dot after the last separator counts, and a lone closing dot is enough: "e1m1." has an
    // extension, "my.maps/castle" has none.
    bool hasExt;
  };
  // In this set both the backslash and the colon end a folder, so "c:castle.map" splits into "c:"
  // and "castle.map".
  constexpr auto win = kWindowsSeparators;
  // Here the backslash and the colon are ordinary name characters, so "c:\maps\castle" is one file
  // name with an empty folder.
  constexpr auto nix = kPosixSeparators;
  const Case cases[] = {
      {"castle", win, "castle.map", "castle", "", "castle", false},
      {"c:\\maps\\castle.bsp", win, "c:\\maps\\castle.map", "c:\\maps\\castle", "c:\\maps\\",
       "castle.bsp", true},
      {"e1m1.", win, "e1m1.map", "e1m1", "", "e1m1.", true},
      {"c:\\my.maps\\castle", win, "c:\\my.maps\\castle.map", "c:\\my.maps\\castle",
       "c:\\my.maps\\", "castle", false},
      {"c:castle.map", win, "c:castle.map", "c:castle", "c:", "castle.map", true},
      {"c:\\maps\\", win, "c:\\maps\\.map", "c:\\maps\\", "c:\\maps\\", "", false},
      {"a.b/castle", win, "a.map", "a", "", "a.b/castle", true},  // "/" is no separator there
      {"castle", nix, "castle.map", "castle", "", "castle", false},
      {"/home/me/maps/castle.bsp", nix, "/home/me/maps/castle.map", "/home/me/maps/castle",
       "/home/me/maps/", "castle.bsp", true},
      {"e1m1.", nix, "e1m1.map", "e1m1", "", "e1m1.", true},
      {"/home/me/my.maps/castle", nix, "/home/me/my.maps/castle.map", "/home/me/my.maps/castle",
       "/home/me/my.maps/", "castle", false},
      {"maps/castle.tar.gz", nix, "maps/castle.tar.map", "maps/castle.tar", "maps/",
       "castle.tar.gz", true},
      {"/", nix, "/.map", "/", "/", "", false},
      {"c:\\maps\\castle", nix, "c:\\maps\\castle.map", "c:\\maps\\castle", "", "c:\\maps\\castle",
       false},
      {"", nix, ".map", "", "", "", false},
  };
  for (const auto& c : cases) {
    // The set is part of the trace because "castle" and "e1m1." appear under both.
    SCOPED_TRACE(std::string(c.path) + (c.separators == win ? " (Windows)" : " (Linux)"));
    EXPECT_EQ(MapNameFromArgument(c.path, c.separators), c.map);
    EXPECT_EQ(ChangeFileExt(c.path, ".map", c.separators), c.map);
    EXPECT_EQ(ChangeFileExt(c.path, "", c.separators), c.noExt);
    EXPECT_EQ(ExtractFilePath(c.path, c.separators), c.folder);
    EXPECT_EQ(ExtractFileName(c.path, c.separators), c.fileName);
    EXPECT_EQ(HasFileExt(c.path, c.separators), c.hasExt);
  }
}

// The last name has a dot only in its folder, so ".bsp" is appended to it; cutting at that dot
// would give "my.bsp".
TEST(PathsTest, MapArtefactsFollowTheMapName) {
  EXPECT_EQ(BspName("maps/castle.map"), "maps/castle.bsp");
  EXPECT_EQ(PrtName("maps/castle.map"), "maps/castle.prt");
  EXPECT_EQ(PtsName("maps/castle.map"), "maps/castle.pts");
  EXPECT_EQ(BspName("my.maps/castle"), "my.maps/castle.bsp");
}

// What a map name becomes on its way to the tools and into the game's maps
// folder: no option look-alike, no step out of the folder.
TEST(PathsTest, NamesThatProgramsCouldMisread) {
  struct Case {
    const char* path;
    // The "./" goes only before a name whose first character is "-". A dash further in, as in
    // "maps/-map.map", can't start an option, and an empty name stays empty.
    const char* argument;  // FileArgument
    // True only when a whole step between slashes is "..", so "..castle.map" and
    // "maps/.../castle.map" don't count.
    bool parentStep;       // HasParentStep
  };
  const Case cases[] = {
      {"-map.map", "./-map.map", false},
      {"--help", "./--help", false},
      {"-", "./-", false},
      {"castle-2.map", "castle-2.map", false},
      {"maps/-map.map", "maps/-map.map", false},
      {"/home/me/-map.map", "/home/me/-map.map", false},
      {"", "", false},
      {"../../../../tmp/x.map", "../../../../tmp/x.map", true},
      {"maps/../castle.map", "maps/../castle.map", true},
      {"maps/..", "maps/..", true},
      {"..", "..", true},
      {"-x/../y.map", "./-x/../y.map", true},
      {"..castle.map", "..castle.map", false},
      {"maps/castle...map", "maps/castle...map", false},
      {"maps/.../castle.map", "maps/.../castle.map", false},
      {"./castle.map", "./castle.map", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileArgument(c.path), c.argument);
    // Independent of the prefix: "-x/../y.map" gets its "./" and still reports the parent step.
    EXPECT_EQ(HasParentStep(c.path), c.parentStep);
  }
}

// Only a map directly in the program folder shrinks to its bare name. One in a subfolder keeps its
// full path, and "/opt/kilnmark2/" must not pass for the program folder just because it begins
// with the same letters.
TEST(PathsTest, BrowseKeepsTheFolderOfAMapOutsideTheProgramFolder) {
  const struct {
    const char* chosen;
    const char* field;
  } cases[] = {
      {"/opt/kilnmark/castle.map", "castle.map"},
      {"/opt/kilnmark/maps/castle.map", "/opt/kilnmark/maps/castle.map"},
      {"/home/me/levels/castle.map", "/home/me/levels/castle.map"},
      {"/opt/kilnmark2/castle.map", "/opt/kilnmark2/castle.map"},
      {"/opt/castle.map", "/opt/castle.map"},
  };
  for (const auto& c : cases) EXPECT_EQ(BrowsedMapName(c.chosen, "/opt/kilnmark/"), c.field);
}

}  // namespace
}  // namespace kiln::test
