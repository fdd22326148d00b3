// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/stopsignals.h"

#include <csignal>
#include <initializer_list>

namespace kiln {

namespace {
volatile std::sig_atomic_t gStopSignal = 0;

void OnStopSignal(int signo) {
  if (gStopSignal == 0) gStopSignal = signo;
}
}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in poll wakes at once and looks at the flag.
  action.sa_flags = 0;
  // SIGPIPE too: a reader that went away ("| head") would otherwise end us
  // on our next line and leave the running tool behind.
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signo, &action, nullptr);
}

int StopSignal() {
  return gStopSignal;
}

}  // namespace kiln
