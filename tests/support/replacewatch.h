// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts how often a file in a folder is replaced by a rename, and how many
// files are created beside it, from the kernel's own notices (inotify): a
// check of what a write did to the folder, not of what the code says it did.
#include <string>

namespace kiln::test {

class ReplaceWatch {
 public:
  // Starts watching the folder for events that name the file.
  ReplaceWatch(const std::string& folder, const std::string& name);
  ~ReplaceWatch();
  ReplaceWatch(const ReplaceWatch&) = delete;
  ReplaceWatch& operator=(const ReplaceWatch&) = delete;

  bool Watching() const { return fd_ >= 0; }
  // Renames onto the file since the start (or the last Reset).
  int Replaces();
  // Files created in the folder since then, whatever their names.
  int Creations();
  void Reset();

 private:
  void Drain();

  int fd_ = -1;
  std::string name_;
  int replaces_ = 0;
  int creations_ = 0;
};

}  // namespace kiln::test
