// SPDX-License-Identifier: GPL-3.0-or-later
// CopyFileBlocks and DirectoryPart.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "seams/eventpumpseam.h"
#include "support/programfolder.h"
#include "support/tinytmpfs.h"
#include "util/base/paths.h"
#include "util/face/eventpump.h"
#include "util/process/filecopy.h"

namespace kiln::test {
namespace {

// Checks how DirectoryPart cuts a path, then watches CopyFileBlocks at work. The copy runs the
// event pump after each block, and the fixture installs a pump that notes what the destination
// holds and how large the new file beside it has grown. The tests can thus prove that the
// destination changes only when the copy is complete. They make copies through the fixture's Copy,
// which sets the members the pump reads and afterwards checks that no descriptor and no extra file
// remains, on failure as well as on success.
struct DirectoryCase {
  std::string path;
  char separator;
  std::string expected;
};

// The result runs up to and including the last separator found before the final character, so a
// file name can be appended to it directly. In "a/b/" the search starts at "b" and finds the "/"
// at index 1, which gives "a/". Only the separator asked for counts, so neither a drive's colon
// nor the other kind of slash cuts anything.
TEST(DirectoryPartTest, CutsBeforeTheFinalCharacter) {
  const std::vector<DirectoryCase> cases = {
      {"/home/me/games/quake/quakespasm", '/', "/home/me/games/quake/"},
      {"/maps/", '/', "/"},  // the final "/" is never examined
      {"a/b/", '/', "a/"},
      {"/x", '/', "/"},
      {"quakespasm", '/', ""},
      {"/", '/', ""},
      {"a", '/', ""},
      {"", '/', ""},
      {"C:\\games\\quake\\q95.exe", '/', ""},  // only "/" counts here
      {"C:\\games\\quake\\q95.exe", '\\', "C:\\games\\quake\\"},
      {"C:\\maps\\", '\\', "C:\\"},
      {"C:q95.exe", '\\', ""},
      {"\\", '\\', ""},
      {"\\a", '\\', "\\"},
      {"c:/games/q95.exe", '\\', ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectoryPart(c.path, c.separator), c.expected)
        << "path \"" << c.path << "\" separator " << c.separator;
  }
}

// The files of a folder but the ones named, and the size of each.
std::vector<std::pair<std::string, long>> OtherFiles(const std::string& folder,
                                                     const std::vector<std::string>& known) {
  std::vector<std::pair<std::string, long>> found;
  std::error_code ec;
  // With an error code a missing folder gives an empty list instead of an exception; the case of
  // the missing destination folder needs that.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) != known.end()) continue;
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(entry.path(), sizeError);
    // An entry whose size cannot be read, such as a dangling link, is listed with -1 rather than
    // dropped.
    found.emplace_back(name, sizeError ? -1 : static_cast<long>(size));
  }
  // A folder is listed in no particular order, so lists can be compared only when sorted.
  std::sort(found.begin(), found.end());
  return found;
}

class CopyFileBlocksTest : public ::testing::Test {
 protected:
  CopyFileBlocksTest() {
    // At every pump: what the destination holds, and the new file the copy
    // writes beside it (one per block).
    UseEventPump([this](int) {
      // The word "(none)" keeps a missing destination apart from an empty one.
      destinationAtPumps_.push_back(Exists(destination_) ? ReadFile(destination_) : "(none)");
      const auto beside = OtherFiles(ExtractFilePath(destination_), Known());
      // The value -2 says that there was not exactly one new file; neither a real size nor the -1
      // of OtherFiles can be mistaken for it.
      sizesAtPumps_.push_back(beside.size() == 1 ? beside[0].second : -2);
    });
  }
  // The pump holds a pointer to this fixture, so it has to go before the members do.
  ~CopyFileBlocksTest() override { UseEventPump({}); }

  std::string Source() const { return folder_.Path("level.bsp"); }
  // What the program folder holds besides a copy's own files.
  std::vector<std::string> Known() const {
    std::vector<std::string> known = {"level.bsp", ExtractFileName(destination_)};
    for (const auto& [name, size] : before_) known.push_back(name);
    return known;
  }

  // The order matters: destination_ and before_ are set first because the pump uses both through
  // Known while the copy runs. Files already in the folder, such as a link's target, land in
  // before_ and so are not taken for the copy's own.
  CopyResult Copy(const std::string& destination) {
    destination_ = destination;
    before_ = OtherFiles(ExtractFilePath(destination), {"level.bsp", ExtractFileName(destination)});
    const std::size_t descriptors = OpenDescriptorCount();
    const CopyResult result = CopyFileBlocks(Source(), destination);
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << "a file was left open";
    // Known leaves out the destination itself, so this holds whether or not the copy succeeded.
    EXPECT_EQ(OtherFiles(ExtractFilePath(destination), Known()),
              (std::vector<std::pair<std::string, long>>{}))
        << "the copy left a file behind";
    return result;
  }

  TempProgramFolder folder_;
  std::string destination_;
  std::vector<std::pair<std::string, long>> before_;
  std::vector<long> sizesAtPumps_;
  std::vector<std::string> destinationAtPumps_;
};

// The period of 23 does not divide the block size: 2048 is 89 * 23 + 1, so each block starts one
// letter later, with a, b and c. A block lost, doubled or swapped therefore changes the bytes.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

// The 5000 bytes arrive as 2048, 2048 and 904. The sizes are read from the file system during the
// copy, so each block must have reached the file before its pump, not wait in a buffer.
TEST_F(CopyFileBlocksTest, CopiesInBlocksOf2048BesideTheDestinationAndPumpsAfterEach) {
  const std::string bytes = Pattern(5000);
  WriteFile(Source(), bytes);
  const CopyResult result = Copy(folder_.Path("copy.bsp"));
  EXPECT_TRUE(result.copied);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(ReadFile(folder_.Path("copy.bsp")), bytes);
  // Three reads with data, then the empty read that ends the loop; the
  // destination's name appears only once the copy is whole.
  EXPECT_EQ(sizesAtPumps_, (std::vector<long>{2048, 4096, 5000, 5000}));
  EXPECT_EQ(destinationAtPumps_, std::vector<std::string>(4, "(none)"));
}

TEST_F(CopyFileBlocksTest, EmptySourceGivesEmptyDestination) {
  WriteFile(Source(), "");
  EXPECT_TRUE(Copy(folder_.Path("copy.bsp")).copied);
  EXPECT_TRUE(Exists(folder_.Path("copy.bsp")));
  EXPECT_EQ(ReadFile(folder_.Path("copy.bsp")), "");
  // One pump, from the empty read alone, and the new file already exists by then.
  EXPECT_EQ(sizesAtPumps_, (std::vector<long>{0}));
}

// The old file is 4000 bytes longer, so writing over it in place without cutting it would leave
// its tail behind.
TEST_F(CopyFileBlocksTest, ALongerDestinationStaysWholeUntilTheNewOneTakesItsPlace) {
  WriteFile(Source(), Pattern(5000));
  const std::string older = Pattern(9000);
  WriteFile(folder_.Path("copy.bsp"), older);
  EXPECT_TRUE(Copy(folder_.Path("copy.bsp")).copied);
  EXPECT_EQ(ReadFile(folder_.Path("copy.bsp")), Pattern(5000));
  // A game reading the level meanwhile sees all of the old one.
  EXPECT_EQ(destinationAtPumps_, std::vector<std::string>(4, older));
}

TEST_F(CopyFileBlocksTest, ALinkAtTheDestinationIsReplacedAndWhatItPointsAtKept) {
  WriteFile(Source(), "new level");
  const std::string target = folder_.Path("target.bsp");
  struct Case {
    const char* what;
    bool targetExists;
  };
  for (const Case& c : {Case{"a link to a file", true}, Case{"a dangling link", false}}) {
    SCOPED_TRACE(c.what);
    // The first round leaves a regular file at copy.bsp, and create_symlink throws when the name
    // is taken.
    std::filesystem::remove(target);
    std::filesystem::remove(folder_.Path("copy.bsp"));
    if (c.targetExists) WriteFile(target, "somebody else's file");
    std::filesystem::create_symlink(target, folder_.Path("copy.bsp"));
    EXPECT_TRUE(Copy(folder_.Path("copy.bsp")).copied);
    // symlink_status looks at the name itself; a plain status would follow a link and call it a
    // regular file too.
    EXPECT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(folder_.Path("copy.bsp"))));
    EXPECT_EQ(ReadFile(folder_.Path("copy.bsp")), "new level");
    // For the dangling link this shows that the copy did not write through it and create the
    // target.
    EXPECT_EQ(Exists(target), c.targetExists);
    if (c.targetExists) {
      EXPECT_EQ(ReadFile(target), "somebody else's file");
    }
  }
}

TEST_F(CopyFileBlocksTest, MissingSourceCreatesNoDestination) {
  const std::string destination = folder_.Path("copy.bsp");
  const CopyResult result = Copy(destination);
  EXPECT_FALSE(result.copied);
  EXPECT_EQ(result.error, ENOENT);
  EXPECT_FALSE(Exists(destination));
  // No pump ran, so the copy gave up before its first block.
  EXPECT_TRUE(sizesAtPumps_.empty());
}

TEST_F(CopyFileBlocksTest, FailuresTellTheSystemsReasonAndLeaveTheDestinationAsItWas) {
  struct Case {
    const char* what;
    std::string destination;
    int error;
  };
  WriteFile(Source(), Pattern(5000));
  std::vector<Case> cases = {
      {"missing destination folder", folder_.Path("id1/maps/copy.bsp"), ENOENT},
      {"destination is a folder", folder_.Path("afolder"), EISDIR},
  };
  std::filesystem::create_directory(folder_.Path("afolder"));
  const std::string fullDir = folder_.Path("full");
  std::filesystem::create_directory(fullDir);
  // Being a local, the tmpfs ends before the fixture's folder that contains it.
  TinyTmpfs fullDisk(fullDir);
  const bool full = fullDisk.Fill();
  // The new file is written beside the destination, hence on the full disk, while the source lies
  // outside it.
  if (full) cases.push_back({"full disk", fullDir + "/copy.bsp", ENOSPC});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CopyResult result = Copy(c.destination);
    EXPECT_FALSE(result.copied);
    EXPECT_EQ(result.error, c.error) << std::strerror(result.error);
  }
  EXPECT_FALSE(Exists(folder_.Path("id1")));
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Path("afolder")));
  EXPECT_FALSE(Exists(fullDir + "/copy.bsp"));
  // The skip leaves the test at once, so it comes last, after the other cases have been checked.
  if (!full) GTEST_SKIP() << "no full tmpfs for the full-disk case: " << fullDisk.Problem();
}

TEST_F(CopyFileBlocksTest, AFileThatStopsGrowingIsReportedAndTheOldLevelKept) {
  // A file-size limit makes the second write store only part of its block;
  // writing the rest fails, and a cut-off level must not pass for a copy.
  WriteFile(Source(), Pattern(5000));
  const std::string destination = folder_.Path("copy.bsp");
  WriteFile(destination, "the old level");
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = previous;
  // The first block ends at 2048 and fits. The second would end at 4096, so 952 of its bytes are
  // stored and the remaining 1096 are refused. The source was written earlier, as its 5000 bytes
  // would not fit either.
  limit.rlim_cur = 3000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const CopyResult result = Copy(destination);
  // The limit holds for the whole process, so it is lifted before any check can write output.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(result.copied);
  EXPECT_EQ(result.error, EFBIG);
  EXPECT_EQ(ReadFile(destination), "the old level");
  EXPECT_EQ(sizesAtPumps_, (std::vector<long>{2048}));
}

TEST_F(CopyFileBlocksTest, CopyingAFileOntoItselfKeepsIt) {
  // The program folder may be the maps folder itself, under its own name or
  // through a link: the copy's two names then lead to one file.
  const std::string bytes = Pattern(5000);
  WriteFile(Source(), bytes);
  const std::string linked = folder_.Path("maps");
  std::filesystem::create_directory_symlink(folder_.Dir(), linked);
  // Opening the destination for writing under either name would empty the source before it was
  // read.
  for (const std::string& destination : {folder_.Path("./level.bsp"), linked + "/level.bsp"}) {
    EXPECT_TRUE(Copy(destination).copied) << destination;
    EXPECT_EQ(ReadFile(Source()), bytes) << destination;
  }
}

TEST(CopyErrorText, NamesBothFilesAsTheBoxShowsThem) {
  // The blanks after "To:" line up both names in one column, and the lines are parted by a
  // carriage return and a line feed.
  EXPECT_EQ(
      CopyErrorText("castle.bsp", "/games/quake/id1/maps/castle.bsp"),
      "Unable to copy file! \"\r\nFrom: castle.bsp\r\nTo:   /games/quake/id1/maps/castle.bsp");
}

}  // namespace
}  // namespace kiln::test
