// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/base/files.h"
#include "util/base/workingdirectory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/programfolder.h"
#include "util/base/errors.h"
#include "util/process/process.h"

namespace kiln::test {
namespace {

// Tries the file helpers on real entries in a temporary program folder: a file, a folder, a good
// link and a dangling one, laid out anew for each test. Both links have relative targets, which
// resolve inside that folder. Bare names in the tests rely on it also being the working folder, so
// a test that changes directory has to come back. The designated output is shared by the whole
// process, and TearDown clears it so that it cannot reach the next test.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(folder.Path("castle.bsp"), "bsp");
    ASSERT_EQ(mkdir(folder.Path("maps").c_str(), 0755), 0);
    ASSERT_EQ(symlink("castle.bsp", folder.Path("link.bsp").c_str()), 0);
    ASSERT_EQ(symlink("gone.bsp", folder.Path("dangling.bsp").c_str()), 0);
  }
  void TearDown() override { SetStdOutput(-1); }

  TempProgramFolder folder;
};

// Links are followed, so the answer is about the target: true for link.bsp, false for
// dangling.bsp. A path that runs through a file, like "castle.bsp/x", is simply false, and a
// device counts as a file.
TEST_F(FilesTest, FileExistsForAnythingButAFolder) {
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {folder.Path("castle.bsp"), true},
      {"castle.bsp", true},  // relative to the working folder
      {folder.Path("link.bsp"), true},
      {folder.Path("dangling.bsp"), false},
      {folder.Path("castle.prt"), false},
      {folder.Path("maps"), false},
      {folder.Path("maps/"), false},
      {folder.Path("castle.bsp/x"), false},
      {"", false},
      {"/dev/null", true},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
}

// The link goes first, while its target still exists to be checked. A name already gone gives
// false, not an exception, and a folder is refused even when empty, unlike with
// std::filesystem::remove.
TEST_F(FilesTest, DeleteFileRemovesOnlyWhatIsThere) {
  EXPECT_TRUE(DeleteFile(folder.Path("link.bsp")));
  EXPECT_TRUE(Exists(folder.Path("castle.bsp"))) << "deleting a link took its target";
  EXPECT_TRUE(DeleteFile("castle.bsp"));
  EXPECT_FALSE(Exists(folder.Path("castle.bsp")));
  EXPECT_FALSE(DeleteFile(folder.Path("castle.bsp")));
  EXPECT_FALSE(DeleteFile(folder.Path("maps")));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path("maps")));
}

TEST_F(FilesTest, CreateNewFileGivesAnEmptyPrivateFile) {
  WriteFile(folder.Path("QBSP.txt"), "the last run's log");
  // Only QBSP.txt exists beforehand, so the two names cover emptying an old file and creating a
  // new one.
  for (const std::string name : {"QBSP.txt", "Light.txt"}) {
    int error = -1;
    const int fd = CreateNewFile(name, &error);
    ASSERT_GE(fd, 0) << name;
    // It started at -1, so a 0 shows that success sets it too.
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadFile(folder.Path(name)), "") << "an old log must start empty";
    // Read and write on the one descriptor, and no started program inherits it.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    ASSERT_EQ(write(fd, "abc", 3), 3);
    char back[3] = {};
    // pread takes its own offset, so it reads from the start although the write left the position
    // at 3.
    EXPECT_EQ(pread(fd, back, 3, 0), 3);
    EXPECT_EQ(std::string(back, 3), "abc");
    close(fd);
  }
}

TEST_F(FilesTest, CreateNewFileReportsTheSystemsErrorNumber) {
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {folder.Path("nofolder/QBSP.txt"), ENOENT},
      {folder.Path("castle.bsp/QBSP.txt"), ENOTDIR},
      {folder.Path("maps"), EISDIR},  // a folder standing where the log goes
      {"", ENOENT},
  };
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_EQ(CreateNewFile(c.path, &error), -1) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  // The error pointer may be null; the caller then learns only that it failed.
  EXPECT_EQ(CreateNewFile(folder.Path("nofolder/x"), nullptr), -1);
}

// The system reuses closed numbers, so a designation that outlived its file could later point at
// an unrelated one. Closing any other descriptor must leave it alone.
TEST_F(FilesTest, ClosingTheDesignatedOutputEndsTheDesignation) {
  int error = 0;
  const int log = CreateNewFile(folder.Path("QBSP.txt"), &error);
  const int other = CreateNewFile(folder.Path("other.txt"), &error);
  ASSERT_GE(log, 0);
  ASSERT_GE(other, 0);
  SetStdOutput(log);

  CloseStdOutputFile(other);
  EXPECT_EQ(fcntl(other, F_GETFD), -1);
  EXPECT_EQ(StdOutput(), log) << "closing another file moved the designation";

  CloseStdOutputFile(log);
  EXPECT_EQ(fcntl(log, F_GETFD), -1);
  EXPECT_EQ(StdOutput(), -1);
  CloseStdOutputFile(-1);  // nothing open: nothing to do
  EXPECT_EQ(StdOutput(), -1);
}

TEST_F(FilesTest, SetWorkingDirectoryChangesItOrSaysWhy) {
  SetWorkingDirectory(folder.Path("maps"));
  // current_path gives no slash at the end, while the folder's paths here have one.
  EXPECT_EQ(std::filesystem::current_path().string() + "/", folder.Path("maps/"));
  // Back to the start before the failing cases, so the last check can show that a failed change
  // leaves the working folder as it was.
  SetWorkingDirectory(folder.Dir());

  const struct {
    std::string folder;
    std::string reason;
  } cases[] = {
      {folder.Path("nofolder"), "No such file or directory"},
      {folder.Path("castle.bsp"), "Not a directory"},
  };
  for (const auto& c : cases) {
    try {
      SetWorkingDirectory(c.folder);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << c.folder << " was accepted";
    } catch (const InOutError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.folder), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
  }
  EXPECT_EQ(std::filesystem::current_path().string() + "/", folder.Dir());
}

}  // namespace
}  // namespace kiln::test
