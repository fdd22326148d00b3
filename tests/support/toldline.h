// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting a helper daemon that tells how to reach it on a descriptor of its
// own (dbus-daemon's --print-address=3, Xvfb's -displayfd 3).
#include <sys/types.h>

#include <string>
#include <vector>

namespace kiln::test {

struct ToldStart {
  pid_t pid = -1;    // -1: it could not be started
  std::string line;  // its first line on descriptor 3, without the newline; empty when none came
};

// Starts words[0] along PATH with descriptor 3 a pipe to us, and waits up to
// capMs for the first line it writes there. quiet: its standard error goes
// to /dev/null.
ToldStart StartAndReadLine(std::vector<std::string> words, int capMs, bool quiet = false);

}  // namespace kiln::test
