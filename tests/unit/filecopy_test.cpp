// SPDX-License-Identifier: GPL-3.0-or-later
// CopyFileBlocks and DirectoryPart.
#include <sys/resource.h>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "seams/eventpumpseam.h"
#include "support/programfolder.h"
#include "support/scripteddialogs.h"
#include "support/tinytmpfs.h"
#include "util/base/paths.h"
#include "util/face/dialogs.h"
#include "util/face/eventpump.h"
#include "util/process/filecopy.h"

namespace kiln::test {
namespace {

struct DirectoryCase {
  std::string path;
  char separator;
  std::string expected;
};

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

class CopyFileBlocksTest : public ::testing::Test {
 protected:
  CopyFileBlocksTest() {
    // Records the destination's size at every pump: one pump per block.
    UseEventPump([this](int) {
      std::error_code ec;
      const auto size = std::filesystem::file_size(destination_, ec);
      sizesAtPumps_.push_back(ec ? -1 : static_cast<long>(size));
    });
  }
  ~CopyFileBlocksTest() override { UseEventPump({}); }

  std::string Source() const { return folder_.Path("level.bsp"); }

  void Copy(const std::string& destination) {
    destination_ = destination;
    const std::size_t before = OpenDescriptorCount();
    CopyFileBlocks(Source(), destination);
    EXPECT_EQ(OpenDescriptorCount(), before) << "a file was left open";
  }

  std::string CopyError(const std::string& destination) const {
    return CopyErrorBox(Source(), destination).text;
  }

  TempProgramFolder folder_;
  ScriptedDialogs dialogs_;
  std::string destination_;
  std::vector<long> sizesAtPumps_;
};

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST_F(CopyFileBlocksTest, CopiesInBlocksOf2048AndPumpsAfterEach) {
  const std::string bytes = Pattern(5000);
  WriteFile(Source(), bytes);
  Copy(folder_.Path("copy.bsp"));
  EXPECT_EQ(ReadFile(folder_.Path("copy.bsp")), bytes);
  // Three reads with data, then the empty read that ends the loop.
  EXPECT_EQ(sizesAtPumps_, (std::vector<long>{2048, 4096, 5000, 5000}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(CopyFileBlocksTest, EmptySourceGivesEmptyDestination) {
  WriteFile(Source(), "");
  Copy(folder_.Path("copy.bsp"));
  EXPECT_TRUE(Exists(folder_.Path("copy.bsp")));
  EXPECT_EQ(ReadFile(folder_.Path("copy.bsp")), "");
  EXPECT_EQ(sizesAtPumps_, (std::vector<long>{0}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(CopyFileBlocksTest, ReplacesALongerDestination) {
  WriteFile(Source(), "new level");
  WriteFile(folder_.Path("copy.bsp"), Pattern(9000));
  Copy(folder_.Path("copy.bsp"));
  EXPECT_EQ(ReadFile(folder_.Path("copy.bsp")), "new level");
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(CopyFileBlocksTest, MissingSourceCreatesNoDestination) {
  const std::string destination = folder_.Path("copy.bsp");
  Copy(destination);
  EXPECT_FALSE(Exists(destination));
  EXPECT_TRUE(sizesAtPumps_.empty());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], CopyErrorBox(Source(), destination));
}

TEST_F(CopyFileBlocksTest, FailuresShowTheErrorBoxOnce) {
  struct Case {
    const char* what;
    std::string destination;
  };
  WriteFile(Source(), Pattern(5000));
  std::vector<Case> cases = {
      {"missing destination folder", folder_.Path("id1/maps/copy.bsp")},
      {"destination is a folder", folder_.Dir()},
  };
  const std::string fullDir = folder_.Path("full");
  std::filesystem::create_directory(fullDir);
  TinyTmpfs fullDisk(fullDir);
  const bool full = fullDisk.Fill();
  if (full) cases.push_back({"full disk", fullDir + "/copy.bsp"});
  for (const auto& c : cases) {
    dialogs_.messages.clear();
    Copy(c.destination);
    ASSERT_EQ(dialogs_.messages.size(), 1u) << c.what;
    EXPECT_EQ(dialogs_.messages[0].title, "Error") << c.what;
    EXPECT_EQ(dialogs_.messages[0].text, CopyError(c.destination)) << c.what;
  }
  EXPECT_FALSE(Exists(folder_.Path("id1")));
  if (!full) GTEST_SKIP() << "no full tmpfs for the full-disk case: " << fullDisk.Problem();
}

TEST_F(CopyFileBlocksTest, AFileThatStopsGrowingIsReportedAndKeepsWhatWasCopied) {
  // A file-size limit makes the second write store only part of its block;
  // writing the rest fails, and a cut-off level must not pass for a copy.
  WriteFile(Source(), Pattern(5000));
  const std::string destination = folder_.Path("copy.bsp");
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = previous;
  limit.rlim_cur = 3000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  Copy(destination);
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(ReadFile(destination), Pattern(5000).substr(0, 3000));
  EXPECT_EQ(sizesAtPumps_, (std::vector<long>{2048}));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].text, CopyError(destination));
}

TEST_F(CopyFileBlocksTest, CopyingAFileOntoItselfKeepsIt) {
  // The program folder may be the maps folder itself, under its own name or
  // through a link: the copy's two names then lead to one file.
  const std::string bytes = Pattern(5000);
  WriteFile(Source(), bytes);
  const std::string linked = folder_.Path("maps");
  std::filesystem::create_directory_symlink(folder_.Dir(), linked);
  for (const std::string& destination : {folder_.Path("./level.bsp"), linked + "/level.bsp"}) {
    dialogs_.messages.clear();
    Copy(destination);
    EXPECT_EQ(ReadFile(Source()), bytes) << destination;
    EXPECT_TRUE(dialogs_.messages.empty()) << destination;
  }
}

}  // namespace
}  // namespace kiln::test
