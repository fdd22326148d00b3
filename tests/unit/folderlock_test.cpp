// The folder lock inside one process: holders share it, the last one lets
// go, and a folder that cannot hold a lock file is no reason to refuse.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/folderlock.h"
#include "support/programfolder.h"
#include "support/tinytmpfs.h"
#include "util/programpath.h"

namespace kiln::test {
namespace {

// Whether another process could take the folder's lock now.
bool FreeForAnotherProcess(const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open((folder + kFolderLockName).c_str(), O_RDONLY | O_CLOEXEC);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FolderLock, HoldersInOneProcessShareItAndTheLastLetsGo) {
  TempProgramFolder folder;
  auto first = FolderLock::TryTake();
  ASSERT_TRUE(first);
  EXPECT_TRUE(FolderLock::Locked());
  EXPECT_FALSE(FreeForAnotherProcess(folder.Dir()));
  // The run entered by a terminal run that holds the folder takes it again.
  auto second = FolderLock::TryTake();
  ASSERT_TRUE(second);
  first.reset();
  EXPECT_FALSE(FreeForAnotherProcess(folder.Dir())) << "let go while a holder lives";
  second.reset();
  EXPECT_FALSE(FolderLock::Locked());
  EXPECT_TRUE(FreeForAnotherProcess(folder.Dir()));
}

TEST(FolderLock, TakeTellsOnceAndGivesUpWhenAsked) {
  TempProgramFolder folder;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open((folder.Dir() + kFolderLockName).c_str(), O_RDWR | O_CREAT, 0644);
    flock(fd, LOCK_EX);
    char byte = 'x';
    [[maybe_unused]] auto put = write(fds[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(fds[0], &byte, 1), 1);
  EXPECT_FALSE(FolderLock::TryTake());
  int told = 0;
  int asked = 0;
  const auto lock = FolderLock::Take([&] { ++told; }, [&] { return ++asked == 5; });
  EXPECT_FALSE(lock);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(asked, 5);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  // The kernel let go with the holder.
  const auto after = FolderLock::Take([&] { ++told; }, [] { return true; });
  EXPECT_TRUE(after);
  EXPECT_EQ(told, 1);
}

TEST(FolderLock, AReadOnlyFolderStillLocksWithItsFileAndGoesOnWithout) {
  for (const bool fileBefore : {true, false}) {
    SCOPED_TRACE(fileBefore ? "lock file made before" : "no lock file");
    TempProgramFolder folder;
    TinyTmpfs tmpfs(folder.Dir());
    if (!tmpfs.Mounted()) GTEST_SKIP() << "no tmpfs for a read-only folder: " << tmpfs.Problem();
    if (fileBefore) WriteFile(folder.Path(kFolderLockName), "");
    ASSERT_TRUE(tmpfs.MakeReadOnly());
    const auto lock = FolderLock::TryTake();
    ASSERT_TRUE(lock);
    EXPECT_EQ(FolderLock::Locked(), fileBefore);
    if (fileBefore) {
      EXPECT_FALSE(FreeForAnotherProcess(folder.Dir()));
    } else {
      EXPECT_FALSE(Exists(folder.Path(kFolderLockName)));
    }
  }
}

}  // namespace
}  // namespace kiln::test
