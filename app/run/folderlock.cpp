// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "util/base/programpath.h"

namespace kiln {

namespace {
// How often a waiting run looks again; a lock given up is seen this late at most.
constexpr auto kRetryEvery = std::chrono::milliseconds(20);

struct Held {
  int holders = 0;
  int fd = -1;  // -1 while held without a kernel lock
};

Held& State() {
  static Held held;
  return held;
}

enum class Attempt { Taken, Busy };

// Close-on-exec, so no tool, game or viewer started during the run keeps
// the folder locked after we have gone.
int OpenLockFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // An existing file in a read-only folder still locks: flock needs no
  // write access.
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return fd;
}

Attempt TryOnce() {
  Held& held = State();
  if (held.holders > 0) {
    ++held.holders;
    return Attempt::Taken;
  }
  const int fd = OpenLockFile(ProgramFolder() + kFolderLockName);
  if (fd >= 0) {
    int result;
    while ((result = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
      const int error = errno;
      close(fd);
      if (error == EWOULDBLOCK) return Attempt::Busy;
      // No locks on this file system: nothing to hold, and no reason to stop.
    } else {
      held.fd = fd;
    }
  }
  held.holders = 1;
  return Attempt::Taken;
}
}  // namespace

FolderLock::~FolderLock() {
  Held& held = State();
  if (--held.holders > 0) return;
  if (held.fd >= 0) close(held.fd);  // closing lets go of the lock
  held.fd = -1;
}

std::unique_ptr<FolderLock> FolderLock::TryTake() {
  if (TryOnce() == Attempt::Busy) return nullptr;
  return std::unique_ptr<FolderLock>(new FolderLock);
}

std::unique_ptr<FolderLock> FolderLock::Take(const std::function<void()>& onWait,
                                             const std::function<bool()>& giveUp) {
  bool told = false;
  while (TryOnce() == Attempt::Busy) {
    if (!told && onWait) onWait();
    told = true;
    if (giveUp && giveUp()) return nullptr;
    std::this_thread::sleep_for(kRetryEvery);
    if (giveUp && giveUp()) return nullptr;
  }
  return std::unique_ptr<FolderLock>(new FolderLock);
}

bool FolderLock::Locked() {
  return State().holders > 0 && State().fd >= 0;
}

}  // namespace kiln
