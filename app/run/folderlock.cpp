// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "util/base/programpath.h"
#include "util/base/uniquefd.h"
#include "util/process/spawn.h"

namespace kiln {

namespace {
// How often a waiting run looks again; a lock given up is seen this late at most.
constexpr auto kRetryEvery = std::chrono::milliseconds(20);

struct Held {
  int holders = 0;
  UniqueFd fd;  // empty while held without a kernel lock
};

Held& State() {
  static Held held;
  return held;
}

enum class Attempt { Taken, Busy };

// Close-on-exec: only the tools get it (as their fd 3), so no game or
// viewer started during the run keeps the folder locked, while a tool of a
// run whose Kilnmark was killed keeps it locked until the tool has gone.
UniqueFd OpenLockFile(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  // An existing file in a read-only folder still locks: flock needs no
  // write access.
  if (!fd) fd.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  return fd;
}

Attempt TryOnce() {
  Held& held = State();
  if (held.holders > 0) {
    ++held.holders;
    return Attempt::Taken;
  }
  UniqueFd fd = OpenLockFile(ProgramFolder() + kFolderLockName);
  if (fd) {
    int result;
    while ((result = flock(fd.Get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
      held.fd = std::move(fd);
      SetHeldByTools(held.fd.Get());
    } else if (errno == EWOULDBLOCK) {
      return Attempt::Busy;
    }
    // Otherwise no locks on this file system: nothing to hold, and no reason to stop.
  }
  held.holders = 1;
  return Attempt::Taken;
}
}  // namespace

FolderLock::~FolderLock() {
  Held& held = State();
  if (--held.holders > 0) return;
  SetHeldByTools(-1);
  // Closing lets go of the lock, unless a tool of this run still holds it.
  held.fd.Reset();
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
  return State().holders > 0 && State().fd;
}

}  // namespace kiln
