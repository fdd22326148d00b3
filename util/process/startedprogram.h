// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program Kilnmark started and may end again: held by a handle on that
// very process, so nothing else of the same name is ever touched.
#include "util/base/uniquefd.h"

namespace kiln {

class StartedProgram {
 public:
  // The game this Kilnmark started last.
  static StartedProgram& Game();

  // From now on this is the program (a pidfd from LaunchProgram); an empty
  // handle forgets the last one.
  void Keep(UniqueFd process) { process_ = std::move(process); }
  bool Running() const;
  // Asks it to end (SIGTERM) and waits for it; what is left of it graceMs
  // later is killed. Does nothing once it has ended.
  void End(int graceMs);

 private:
  UniqueFd process_;
};

}  // namespace kiln
