// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the tools, an engine and the game's data in fixture folders that
// stand in for Kilnmark's folder, a home, PATH and /usr/games, decoys among
// them. Nothing found is run: the programs here would fail if they were.
#include "util/finder/setupfinder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/programfolder.h"
#include "support/scopedenv.h"

namespace kiln::test {
namespace {

namespace fs = std::filesystem;

// A fixture system under one folder: "kiln/" (Kilnmark's), "home",
// "bin1/" and "bin2/" (PATH), "games/" (the engines' own folder).
class FixtureSystem {
 public:
  // Root_.Path() ends in a slash, so a name can be appended to it directly. The folders start out
  // empty, and each case then lays its own programs and data in them.
  FixtureSystem() {
    for (const char* folder : {"kiln", "home", "bin1", "bin2", "games"}) {
      fs::create_directories(root_.Path() + folder);
    }
  }
  // Only Kilnmark's folder is passed with a trailing slash. The expected results, such as
  // "%R%games/vkquake", still have exactly one slash, so the finder has to join the other folders
  // correctly itself.
  FindPlaces Places() const {
    return {root_.Path() + "kiln/",
            root_.Path() + "bin1:" + root_.Path() + "bin2",
            root_.Path() + "home",
            {root_.Path() + "games"}};
  }
  // An empty name gives the root itself with its trailing slash, which is what "%R%" expands to.
  std::string Path(const std::string& name) const { return root_.Path() + name; }
  // A program that says it was run, so running it would leave a mark.
  void Program(const std::string& name) const {
    // The marker's absolute path is written into the script, so it lands in the root whatever the
    // working directory, and AnythingRan() looks for it there.
    WriteFile(Path(name), "#!/bin/sh\ntouch '" + Path("ran") + "'\n");
    // The bits are added to those the file already has, which sets it apart from what Plain()
    // writes.
    fs::permissions(Path(name), fs::perms::owner_all, fs::perm_options::add);
  }
  // A file without execute bits (root could still read and run it by hand).
  void Plain(const std::string& name) const { WriteFile(Path(name), "#!/bin/sh\n"); }
  void Folder(const std::string& name) const { fs::create_directories(Path(name)); }
  bool AnythingRan() const { return Exists(Path("ran")); }

 private:
  ScopedTempDir root_;
};

struct FindCase {
  const char* what;
  std::function<void(const FixtureSystem&)> lay;
  // Expected, "%R%" for the fixture root; "" for not found.
  std::string qbsp, light, vis, engine, data;
  // Only qbsp's flag is compared; for light and vis the place shows in the expected path.
  bool qbspBeside = false;
  std::string line;
};

TEST(SetupFinder, FindsWhatLiesWhereEnginesAndToolsAreLookedFor) {
  const std::vector<FindCase> cases = {
      {"nothing anywhere", [](const FixtureSystem&) {}, "", "", "", "", "", false,
       "Not found: qbsp, light, vis, a Quake engine and the game data."},
      {"tools beside Kilnmark win over PATH; data in ~/.quakespasm",
       [](const FixtureSystem& s) {
         s.Program("kiln/qbsp");
         // A second qbsp on PATH, which must lose to the one in kiln/. Light lies only in bin2, so
         // the search has to go past the first PATH entry.
         s.Program("bin2/qbsp");
         s.Program("bin2/light");
         s.Program("bin1/quakespasm");
         s.Folder("home/.quakespasm/id1");
         WriteFile(s.Path("home/.quakespasm/id1/pak0.pak"), "PACK");
       },
       "%R%kiln/qbsp", "%R%bin2/light", "", "%R%bin1/quakespasm", "%R%home/.quakespasm/", true,
       "Found qbsp beside Kilnmark, light in %R%bin2/, the game %R%bin1/quakespasm and game "
       "data in %R%home/.quakespasm/. Not found: vis."},
      {"decoys: a quakespasm without execute bits, a folder named like an engine, an id1 with "
       "neither pak nor maps/",
       [](const FixtureSystem& s) {
         s.Plain("bin1/quakespasm");
         // A folder normally carries execute bits, so testing those bits alone would accept this
         // one as an engine.
         s.Folder("bin2/ironwail");
         s.Plain("kiln/light");
         s.Folder("home/.quakespasm/id1/music");
         s.Folder("home/quake/id1");
         // A pak1.pak without a pak0.pak or a maps folder does not make an id1 count: the expected
         // data is empty.
         WriteFile(s.Path("home/quake/id1/pak1.pak"), "PACK");
       },
       "", "", "", "", "", false, "Not found: qbsp, light, vis, a Quake engine and the game data."},
      {"the engines' own folder after PATH, its data beside it",
       [](const FixtureSystem& s) {
         s.Program("games/vkquake");
         s.Folder("games/id1/maps");
         // Valid data as well, so the expected "%R%games/" proves the order and not just that
         // something was found.
         s.Folder("home/.vkquake/id1/maps");  // the engine's own folder is looked at first
         s.Program("bin1/vis");
       },
       "", "", "%R%bin1/vis", "%R%games/vkquake", "%R%games/", false,
       "Found vis in %R%bin1/, the game %R%games/vkquake and game data in %R%games/. Not found: "
       "qbsp and light."},
      {"the first engine name wins wherever it lies; the data in ~/.local/share/quake",
       [](const FixtureSystem& s) {
         // PATH is searched before games/, yet quakespasm is expected: the search takes one engine
         // name through all the folders before it tries the next name.
         s.Program("bin1/ironwail");
         s.Program("games/quakespasm");
         s.Folder("home/.local/share/quake/id1/maps");
       },
       "", "", "", "%R%games/quakespasm", "%R%home/.local/share/quake/", false,
       "Found the game %R%games/quakespasm and game data in %R%home/.local/share/quake/. Not "
       "found: qbsp, light and vis."},
      {"fteqw, and an upper-case pak in ~/quake",
       [](const FixtureSystem& s) {
         s.Program("bin2/fteqw");
         s.Folder("home/quake/id1");
         WriteFile(s.Path("home/quake/id1/PAK0.PAK"), "PACK");
       },
       "", "", "", "%R%bin2/fteqw", "%R%home/quake/", false,
       "Found the game %R%bin2/fteqw and game data in %R%home/quake/. Not found: qbsp, light "
       "and vis."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new root for each case, so neither files nor the "ran" marker carry over from the case
    // before.
    FixtureSystem system;
    c.lay(system);
    const auto expand = [&](std::string text) {
      // Each search starts again at the front, which ends because the root's path holds no "%R%".
      // With a root of /tmp/x/, "%R%kiln/qbsp" becomes "/tmp/x/kiln/qbsp".
      for (auto at = text.find("%R%"); at != std::string::npos; at = text.find("%R%")) {
        text.replace(at, 3, system.Path(""));
      }
      return text;
    };
    const FoundSetup found = FindSetup(system.Places());
    // A tool that was not found becomes an empty string, matching the empty entries of the table.
    const auto toolPath = [](const std::optional<FoundTool>& tool) {
      return tool ? tool->path : std::string();
    };
    EXPECT_EQ(toolPath(found.qbsp), expand(c.qbsp));
    EXPECT_EQ(toolPath(found.light), expand(c.light));
    EXPECT_EQ(toolPath(found.vis), expand(c.vis));
    // The && keeps an empty optional from being dereferenced, so a missing qbsp counts as not
    // beside.
    EXPECT_EQ(found.qbsp && found.qbsp->beside, c.qbspBeside);
    EXPECT_EQ(found.engine.value_or(""), expand(c.engine));
    EXPECT_EQ(found.gameData.value_or(""), expand(c.data));
    EXPECT_EQ(FoundLine(found), expand(c.line));
    EXPECT_FALSE(system.AnythingRan());
  }
}

TEST(SetupFinder, ThisSystemIsKilnmarksFolderPathHomeAndUsrGames) {
  TempProgramFolder folder;
  // Both variables must be set before ThisSystem() is called, and the PATH text is expected back
  // unsplit.
  const ScopedEnv path("PATH", "/a:/b");
  const ScopedEnv home("HOME", "/home/me");
  const FindPlaces places = ThisSystem();
  EXPECT_EQ(places.programFolder, folder.Dir());
  EXPECT_EQ(places.path, "/a:/b");
  EXPECT_EQ(places.home, "/home/me");
  EXPECT_EQ(places.engineFolders, std::vector<std::string>{"/usr/games/"});
}

}  // namespace
}  // namespace kiln::test
