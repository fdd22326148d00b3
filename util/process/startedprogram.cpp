// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/startedprogram.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kiln {

namespace {

// True when the process has ended (its handle turns readable then), or
// when it has not ended within waitMs.
bool EndedWithin(int pidfd, int waitMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    // Worked out afresh each round, so a wait interrupted by signals still ends at the first
    // deadline instead of starting over.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd one{pidfd, POLLIN, 0};
    // A negative timeout would make poll wait forever, hence the floor of 0; with waitMs 0 this is
    // a mere look.
    const int ready = poll(&one, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready > 0) return true;
    // Time ran out with the process still alive; this false is what sends End on to SIGKILL.
    if (ready == 0) return false;
    if (errno != EINTR) return true;
  }
}

// Sent through the pidfd, so a process that has since taken over the same pid number is not hit.
void Signal(int pidfd, int signal) {
  syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
}

}  // namespace

StartedProgram& StartedProgram::Game() {
  static StartedProgram game;
  return game;
}

bool StartedProgram::Running() const {
  return process_ && !EndedWithin(process_.Get(), 0);
}

void StartedProgram::End(int graceMs) {
  if (!Running()) {
    process_.Reset();
    return;
  }
  Signal(process_.Get(), SIGTERM);
  if (!EndedWithin(process_.Get(), graceMs)) {
    Signal(process_.Get(), SIGKILL);
    // This wait is bounded too: with graceMs 3000, End returns after about 6 seconds at most.
    EndedWithin(process_.Get(), graceMs);
  }
  process_.Reset();
}

}  // namespace kiln
