// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One build run at a time in a program folder: two runs there would share
// the stage logs, the artefacts and the standard-output designation. The lock
// is an advisory flock on a small file in the folder, shared with the tools
// the run starts, so the kernel lets go of it once the holder and its tools
// have all gone, however they went.
#include <functional>
#include <memory>
#include <string>

namespace kiln {

// Lies in the program folder; it is never removed (removing a lock file
// races with the next run opening it).
inline constexpr const char* kFolderLockName = "kilnmark.lock";
inline constexpr const char* kFolderBusyNotice =
    "Another Kilnmark run is compiling in this folder. Start again when it has finished.";

// Held for as long as it lives. A process holds its folder's lock once:
// while one holder lives, further holders in the same process just share it,
// so a terminal run that holds the folder for all its maps can enter the
// build run, which takes the lock again, once per map.
class FolderLock {
 public:
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the program folder's lock without waiting; null while another
  // process holds it. A folder that cannot hold a lock file (read-only, a
  // file system without locks) is no reason to refuse: the holder then
  // holds nothing.
  static std::unique_ptr<FolderLock> TryTake();
  // Waits until the lock is free. onWait is called once, before the first
  // wait; giveUp is asked while waiting and ends the wait with null when it
  // answers true.
  static std::unique_ptr<FolderLock> Take(const std::function<void()>& onWait,
                                          const std::function<bool()>& giveUp);

  // Whether the kernel lock is really held (false on a read-only folder).
  static bool Locked();

 private:
  FolderLock() = default;
};

}  // namespace kiln
