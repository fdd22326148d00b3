// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lets the end-to-end tests drive the program: built only into
// kilnmark-autopilot, the test build, never into the shipped kilnmark. On Qt's
// offscreen platform, and on Wayland or X11 for the tests that run a display
// server of their own, KILNMARK_AUTOPILOT names a file of answers. Message
// boxes and modal dialogs take their answers from it in order, and every box,
// dialog and milestone is appended to "<file>.log". A file chooser answered
// "Choose PATH" or "Cancel" is the program's real one, answered on screen.
// KILNMARK_AUTOPILOT_COMMANDS may name a named pipe whose lines
// ("click NAME") press buttons while the program runs.
#include <string>

namespace kiln {

// Installs the autopilot when asked for and allowed; true when installed.
bool InstallAutopilotIfRequested();
// Records a milestone ("main-shown", "event-loop") when the autopilot runs.
void AutopilotNote(const std::string& what);

}  // namespace kiln
