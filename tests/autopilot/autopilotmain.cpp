// SPDX-License-Identifier: GPL-3.0-or-later
// The program as the end-to-end tests and the start-up benchmark run it: the
// same start-up with the autopilot, which answers boxes and dialogs from a
// file and records milestones. Never part of the shipped program.
#include "app/startup.h"
#include "tests/autopilot/autopilot.h"

int main(int argc, char** argv) {
  kiln::StartupHooks hooks;
  hooks.applicationMade = [] { kiln::InstallAutopilotIfRequested(); };
  hooks.mainShown = [] { kiln::AutopilotNote("main-shown"); };
  hooks.eventLoop = [] { kiln::AutopilotNote("event-loop"); };
  return kiln::RunKilnmark(argc, argv, hooks);
}
