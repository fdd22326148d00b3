// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lets the end-to-end tests drive the program: built only into
// kilnmark-autopilot, the test build, never into the shipped kilnmark. On Qt's
// offscreen platform, and on Wayland for the test that runs a compositor of
// its own, KILNMARK_AUTOPILOT names a file of answers. Message boxes and
// modal dialogs take their answers from it in order, and every box, dialog
// and milestone is appended to "<file>.log".
#include <string>

namespace kiln {

// Installs the autopilot when asked for and allowed; true when installed.
bool InstallAutopilotIfRequested();
// Records a milestone ("main-shown", "event-loop") when the autopilot runs.
void AutopilotNote(const std::string& what);

}  // namespace kiln
