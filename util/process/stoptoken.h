// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way to stop a run: Abort, or the program ending. The run looks at
// it between its steps and the wait for a tool looks at it whenever it
// wakes, so either ends the running tool at once.
#include <csignal>

namespace kiln {

class StopToken {
 public:
  // Abort pressed: this run stops. A new run starts with it cleared.
  void Abort() { abort_ = 1; }
  // The program is ending (its main window closed, a stop signal): every run
  // from now on stops. Safe to call from a signal handler.
  void End() { ending_ = 1; }
  // A new run starts: an earlier Abort no longer counts; an end still does.
  void ClearAbort() { abort_ = 0; }

  bool Requested() const { return abort_ != 0 || ending_ != 0; }
  bool Aborted() const { return abort_ != 0; }
  bool Ending() const { return ending_ != 0; }

 private:
  volatile std::sig_atomic_t abort_ = 0;
  volatile std::sig_atomic_t ending_ = 0;
};

}  // namespace kiln
