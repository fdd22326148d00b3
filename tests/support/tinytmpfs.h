// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A tiny tmpfs mounted over a test's folder, for file systems that are full or
// read-only: permission bits do not stop root, a read-only mount does. The
// mount lives in a mount namespace of the test process's own, so it vanishes
// with the process even when a test crashes.
#include <string>

namespace kiln::test {

// Once per process: a private copy of the mount table, so nothing a test
// mounts reaches the rest of the machine. False, with the reason, when the
// system refuses it.
bool PrivateMountNamespace(std::string& problem);

class TinyTmpfs {
 public:
  // Mounts a tmpfs of the given size over dir (which must exist). Mounted()
  // tells whether that was permitted; tests skip when it was not.
  TinyTmpfs(const std::string& dir, const std::string& size = "16k");
  ~TinyTmpfs();
  TinyTmpfs(const TinyTmpfs&) = delete;
  TinyTmpfs& operator=(const TinyTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  // Why the mount failed, for the skip message.
  const std::string& Problem() const { return problem_; }
  // Remounts the file system read-only; false when that failed.
  bool MakeReadOnly();
  // Fills every free block with a hidden file, so the next write that needs
  // a block fails with ENOSPC; false when that did not happen.
  bool Fill();

 private:
  std::string dir_;
  std::string size_;
  bool mounted_ = false;
  std::string problem_;
};

}  // namespace kiln::test
