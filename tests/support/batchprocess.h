// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the real kilnmark-batch from a temporary program folder, as from a
// terminal of a machine without a graphical session: no display variables,
// its standard output and error caught in files.
#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/kilnmarkprocess.h"

namespace kiln::test {

class BatchProcess {
 public:
  // Copies the binary into dir (with its final "/") unless it is there.
  explicit BatchProcess(const std::string& dir);
  ~BatchProcess();
  BatchProcess(const BatchProcess&) = delete;
  BatchProcess& operator=(const BatchProcess&) = delete;

  // Standard output into a file, or onto a pseudo-terminal whose output is
  // copied into that file as it comes.
  enum class Output { File, Terminal };
  void Start(const std::vector<std::string>& args, Output output = Output::File);
  void Signal(int signo);
  Exit Wait(int timeoutMs = 30000);
  // Start and Wait.
  Exit Run(const std::vector<std::string>& args, int timeoutMs = 30000);
  pid_t Pid() const { return pid_; }

  // Changes to its environment after the display variables are gone, as
  // EnvironmentWith takes them: "DISPLAY=:5" gives it a display.
  std::vector<std::string> environment;

  // What it has written so far.
  std::string Out() const;
  std::string Err() const;
  // Standard output cut into lines.
  std::vector<std::string> OutLines() const;
  // The maps' lines: standard output up to the summary, which follows them
  // after an empty line; all of it when there is no summary.
  std::vector<std::string> RunLines() const;
  // The summary's lines: the table's head, a row per map, the totals.
  std::vector<std::string> SummaryLines() const;

 private:
  std::string dir_;
  std::string capture_;  // a folder outside dir for the two files
  pid_t pid_ = -1;
  // While a terminal is in use: its two sides and the copy from it.
  int terminal_ = -1;
  int terminalSide_ = -1;
  std::atomic<bool> ended_{false};
  std::thread copy_;
  std::string OpenTerminal();  // the path of its far side
  void StopCopying();
};

}  // namespace kiln::test
