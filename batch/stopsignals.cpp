// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/stopsignals.h"

#include <csignal>
#include <initializer_list>

#include "util/process/stoptoken.h"

namespace kiln {

namespace {
volatile std::sig_atomic_t gStopSignal = 0;
StopToken* gToken = nullptr;  // set before the handler is

void OnStopSignal(int signo) {
  if (gStopSignal == 0) gStopSignal = signo;
  gToken->End();
}
}  // namespace

void CatchStopSignals(StopToken& token) {
  gToken = &token;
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
