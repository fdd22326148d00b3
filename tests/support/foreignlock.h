// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Another process holding a program folder's lock, as a second Kilnmark run
// there would, for as long as this object lives.
#include <sys/types.h>

#include <string>

namespace kiln::test {

class ForeignLockHolder {
 public:
  // Returns once the child holds the lock on folder's lock file.
  explicit ForeignLockHolder(const std::string& folder);
  // Kills the child; the kernel lets go of its lock.
  ~ForeignLockHolder();
  ForeignLockHolder(const ForeignLockHolder&) = delete;
  ForeignLockHolder& operator=(const ForeignLockHolder&) = delete;

  bool Holding() const { return holding_; }

 private:
  pid_t child_ = -1;
  bool holding_ = false;
};

// Whether another process could take the folder's lock now.
bool LockFreeForAnotherProcess(const std::string& folder);

}  // namespace kiln::test
