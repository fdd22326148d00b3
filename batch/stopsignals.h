// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGPIPE stop a terminal run as Abort does. The tools
// run in process groups of their own, so the terminal's Ctrl-C reaches only
// us: the run has to end the tool itself (its stop token tells it).
namespace kiln {

class StopToken;

// From now on the signals are noted instead of ending the process, and the
// first one ends the token's runs.
void CatchStopSignals(StopToken& token);
// The first stop signal that came, 0 while none has.
int StopSignal();
// 128 + the signal's number, as shells report a process ended by it.
inline int ExitStatusForSignal(int signo) {
  return 128 + signo;
}

}  // namespace kiln
