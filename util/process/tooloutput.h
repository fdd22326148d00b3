// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stage log opened as the standard output of the programs started while it
// is open. One owner for both, so every way out (an error included) closes
// the log and takes the designation back: no later program, the game say,
// ever writes into a stage log.
#include <string>

#include "util/base/uniquefd.h"

namespace kiln {

class ToolOutputFile {
 public:
  // Creates the file anew (see CreateNewFile); when that fails IsOpen() is
  // false and Error() gives the system's error number.
  explicit ToolOutputFile(const std::string& path);
  ~ToolOutputFile();
  ToolOutputFile(const ToolOutputFile&) = delete;
  ToolOutputFile& operator=(const ToolOutputFile&) = delete;

  bool IsOpen() const { return static_cast<bool>(fd_); }
  int Error() const { return error_; }

  // Programs started from now on write their standard output here.
  void Designate();
  // Kilnmark's own words in the log, for a stage whose tool did not run.
  // False when the file took them not all.
  bool Write(const std::string& text);
  // Takes the designation back, then closes; nothing when already closed.
  void Close();

 private:
  int error_ = 0;  // set while fd_ is opened, so declared before it
  UniqueFd fd_;
};

}  // namespace kiln
