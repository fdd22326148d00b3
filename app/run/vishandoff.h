// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ExitForVis: VIS started to run on after Kilnmark has gone.
#include <string>

#include "app/run/runend.h"

namespace kiln {

// Starts VIS detached with the designated standard output (the open VIS
// log). Ends the run as handed off once it has started; when it cannot be
// started the user is told and the stage goes on as if VIS had run.
Verdict VisHandOff(const std::string& commandLine);

}  // namespace kiln
