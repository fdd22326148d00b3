// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/foreignlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "app/run/folderlock.h"

namespace kiln::test {

// Uses child processes to hold or try a folder's lock, because flock locks belong to an open file
// and the test needs a second, independent owner. The child reports over a pipe whether it got the
// lock, and the constructor waits for that byte.
ForeignLockHolder::ForeignLockHolder(const std::string& folder) {
  int ready[2];
  if (pipe(ready) != 0) return;
  child_ = fork();
  if (child_ == 0) {
    const int fd = open((folder + kFolderLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const char byte = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    [[maybe_unused]] const auto put = write(ready[1], &byte, 1);
    // The child must never return into the test's code; its open descriptor keeps the lock until
    // it is killed.
    for (;;) pause();
  }
  char byte = 'n';
  if (child_ > 0 && read(ready[0], &byte, 1) == 1) holding_ = byte == 'y';
  close(ready[0]);
  close(ready[1]);
}

ForeignLockHolder::~ForeignLockHolder() {
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
}

bool LockFreeForAnotherProcess(const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open((folder + kFolderLockName).c_str(), O_RDONLY | O_CLOEXEC);
    // _exit skips the exit handlers and buffered output inherited from the test.
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kiln::test
