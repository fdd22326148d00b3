// SPDX-License-Identifier: GPL-3.0-or-later
// The portable package: the folder `cmake --install` lays out, the archive
// CPack makes of it, and Kilnmark run from where the archive was unpacked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "fixtures/package_fixture.h"
#include "fixtures/standin_fixture.h"
#include "support/kilnmarkprocess.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "support/spawn.h"
#include "support/waituntil.h"

namespace kiln::test {
namespace {

// Every file below root, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& root) {
  // A set sorts the paths, so the order in which the iterator happens to walk the tree doesn't
  // affect the comparison.
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Only files count: an empty folder leaves no trace in the result.
    if (!entry.is_directory()) {
      files.insert(std::filesystem::relative(entry.path(), root).string());
    }
  }
  return files;
}

bool Executable(const std::string& path) {
  // A path that can't be looked up gives false. The bit tested is the owner's, whoever runs the
  // test.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

// The width and height a PNG file's header gives; {0, 0} for anything else.
std::pair<int, int> PngSize(const std::string& path) {
  const std::string bytes = ReadFile(path);
  // The 24 bytes are the signature (8), the chunk length (4), the chunk type (4), the width (4)
  // and the height (4). Checking the size first keeps the reads below inside the string.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  // Reads four bytes, highest first: 00 00 01 00 gives 256. Without the cast, a signed char would
  // turn the 80 of a 128-pixel icon into -128.
  const auto number = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      value = value * 256 + static_cast<unsigned char>(bytes[i]);
    return value;
  };
  return {number(16), number(20)};
}

const int kIconSizes[] = {16, 32, 48, 64, 128, 256};

TEST(PackageFolderTest, InstallLaysOutTheKilnmarkFolder) {
  const ScopedTempDir prefix("kilnmark-prefix-");
  const CommandResult install = InstallPackage(prefix.Path());
  ASSERT_TRUE(install.exited && install.code == 0) << install.output;

  std::set<std::string> expected{"kilnmark",
                                 "kilnmark-open",
                                 "kilnmark-leakview",
                                 "kilnmark-desktop",
                                 "README.md",
                                 "LICENSE",
                                 "share/applications/kilnmark.desktop",
                                 "share/metainfo/io.github.kilnmark.Kilnmark.metainfo.xml",
                                 "share/mime/packages/kilnmark.xml",
                                 "share/icons/hicolor/scalable/apps/kilnmark.svg"};
  for (int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    expected.insert("share/icons/hicolor/" + name + "/apps/kilnmark.png");
  }
#ifdef KILN_PACKAGE_HAS_BATCH
  // The loop over the programs below looks names up in this set, so the batch program is checked
  // only in builds that have it.
  expected.insert("kilnmark-batch");
#endif
  // Comparing whole sets fails on a file too many as well as on a missing one.
  EXPECT_EQ(FilesBelow(prefix.Path()), expected);

  for (const char* program :
       {"kilnmark", "kilnmark-open", "kilnmark-leakview", "kilnmark-desktop", "kilnmark-batch"}) {
    if (expected.count(program)) {
      EXPECT_TRUE(Executable(prefix.Path() + program)) << program;
    }
  }
  // Each icon is the picture drawn for its size, not one picture under many names.
  for (int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(PngSize(prefix.Path() + "share/icons/hicolor/" + name + "/apps/kilnmark.png"),
              std::make_pair(size, size));
  }
  // Compared with the system's own copy, which Debian keeps at this path.
  EXPECT_EQ(ReadFile(prefix.Path() + "LICENSE"), ReadFile("/usr/share/common-licenses/GPL-3"));
  EXPECT_TRUE(
      Contains(ReadFile(prefix.Path() + "share/metainfo/io.github.kilnmark.Kilnmark.metainfo.xml"),
               "<project_license>GPL-3.0-or-later</project_license>"));
}

// The archive unpacks into one folder; Kilnmark run from it, in a path with a
// blank and a letter beyond ASCII, finds its settings, tools and logs there.
TEST(PackageFolderTest, ArchiveUnpacksIntoOneFolderWhereKilnmarkRuns) {
  const ScopedTempDir work("kilnmark-archive-");
  const CommandResult pack = MakePackageArchive(work.Path() + "cpack/");
  ASSERT_TRUE(pack.exited && pack.code == 0) << pack.output;
  const std::string archive = work.Path() + "cpack/" + PackageArchiveName();
  ASSERT_TRUE(Exists(archive)) << pack.output;

  // Cuts seven characters, the length of ".tar.gz", to get the folder name every entry must start
  // with.
  const std::string top = PackageArchiveName().substr(0, PackageArchiveName().size() - 7);
  const CommandResult list = RunCommand({"tar", "-tzf", archive});
  ASSERT_TRUE(list.exited && list.code == 0) << list.output;
  std::size_t entries = 0;
  // Each entry ends at a newline; the search stops when no further newline is found.
  for (std::size_t start = 0, end; (end = list.output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string entry = list.output.substr(start, end - start);
    // A search from position 0 backwards can match only at the start, so this is a prefix test.
    EXPECT_EQ(entry.rfind(top + "/", 0), 0u) << entry;
    ++entries;
  }
  // An empty listing would pass the loop without a single check; the count rules that out.
  EXPECT_GT(entries, 10u);

  const std::string home = work.Path() + "Zelt Märk/";
  // tar's -C needs the folder to be there already.
  std::filesystem::create_directories(home);
  const CommandResult unpack = RunCommand({"tar", "-xzf", archive, "-C", home});
  ASSERT_TRUE(unpack.exited && unpack.code == 0) << unpack.output;
  const std::string dir = home + top + "/";
  // The execute bit has to survive both packing and unpacking.
  ASSERT_TRUE(Executable(dir + "kilnmark"));

  InstallStandin(dir);
  WriteStandinControl(dir, {{"qbsp.stdout", "qbsp ran"}, {"qbsp.create", "bsp,prt"}});
  WriteFile(dir + "castle.map", "{ }\n");
  std::filesystem::create_directories(work.Path() + "quake/id1/maps");
  // CurrentMap starts as old.map so that the last check can see the argument replace it. With
  // Light and VIS off, QBSP is the one tool to run.
  WriteFile(dir + "kilnmark.INI",
            "[Preferences]\r\nCurrentMap=old.map\r\nProgStartComp=True\r\nRunQBSP=True\r\n"
            "LightRun=False\r\nRunVis=False\r\nQuakePath=" +
                work.Path() + "quake/quakespasm\r\n");
  KilnmarkProcess kilnmark(dir, KilnmarkProcess::Binary::InFolder);
  kilnmark.Start({"castle"});
  // The run's last step puts the level into the game's folder.
  const std::string deployed = work.Path() + "quake/id1/maps/castle.bsp";
  // Waits for the full content, since the file can exist before it is completely written. A
  // timeout doesn't leave the test here, so the program is still told to stop and waited for.
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(deployed) == "standin bsp\n"; }, 20000));
  kilnmark.Signal(SIGTERM);
  const Exit exit = kilnmark.Wait();
  // Death by the signal itself would not count: the program must handle SIGTERM and exit with 0.
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);

  EXPECT_EQ(ReadFile(dir + "QBSP.txt"), "qbsp ran\n");

  const auto calls = ReadStandinCalls(dir);
  // Stops here on any other count, because the next lines index the first call.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "qbsp");
  // The temporary path may lead through a symbolic link, while a process sees its working
  // directory resolved, so the expected side is resolved too.
  EXPECT_EQ(std::filesystem::path(calls[0].cwd), std::filesystem::canonical(dir));
  // Read after the program has ended. The argument "castle" must have gained its extension, and
  // the line must still end in CRLF.
  EXPECT_TRUE(Contains(ReadFile(dir + "kilnmark.INI"), "CurrentMap=castle.map\r\n"))
      << ReadFile(dir + "kilnmark.INI");
}

}  // namespace
}  // namespace kiln::test
