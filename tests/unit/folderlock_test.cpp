// SPDX-License-Identifier: GPL-3.0-or-later
// The folder lock inside one process: holders share it, the last one lets
// go, a wait tells once and can be given up, and a folder that cannot hold a
// lock file is no reason to refuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/run/folderlock.h"
#include "support/foreignlock.h"
#include "support/programfolder.h"
#include "support/tinytmpfs.h"

namespace kiln::test {
namespace {

TEST(FolderLock, HoldersInOneProcessShareItAndTheLastLetsGo) {
  TempProgramFolder folder;
  auto first = FolderLock::TryTake();
  ASSERT_TRUE(first);
  EXPECT_TRUE(FolderLock::Locked());
  EXPECT_FALSE(LockFreeForAnotherProcess(folder.Dir()));
  // The run entered by a terminal run that holds the folder takes it again.
  auto second = FolderLock::TryTake();
  ASSERT_TRUE(second);
  first.reset();
  EXPECT_FALSE(LockFreeForAnotherProcess(folder.Dir())) << "let go while a holder lives";
  second.reset();
  EXPECT_FALSE(FolderLock::Locked());
  EXPECT_TRUE(LockFreeForAnotherProcess(folder.Dir()));
}

TEST(FolderLock, TakeTellsOnceAndGivesUpWhenAsked) {
  TempProgramFolder folder;
  int told = 0;
  {
    ForeignLockHolder other(folder.Dir());
    ASSERT_TRUE(other.Holding());
    EXPECT_FALSE(FolderLock::TryTake());
    int asked = 0;
    const auto lock = FolderLock::Take([&] { ++told; }, [&] { return ++asked == 5; });
    EXPECT_FALSE(lock);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(asked, 5);
  }
  // The kernel let go with the other process: no wait, nothing told.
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
      EXPECT_FALSE(LockFreeForAnotherProcess(folder.Dir()));
    } else {
      EXPECT_FALSE(Exists(folder.Path(kFolderLockName)));
    }
  }
}

}  // namespace
}  // namespace kiln::test
