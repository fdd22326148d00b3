// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checks after QBSP: a leak, no level, no portal file.
#include <string>

#include "app/run/buildview.h"
#include "app/run/runend.h"

namespace kiln {

// Looks at what QBSP left behind. A ".pts" (the preparation removed any
// older one) means a leak, whether or not QBSP still wrote a ".bsp", and
// marks the stage failed. Sets the portal flag when the map's ".prt" exists.
// An end leaves the status and the bar as the last step set them.
Verdict QbspResultChecks(BuildView& view, RunFindings& findings);

// The trace of a map given by its full path lies beside the map; for any
// other map it is looked for in Kilnmark's own folder, where a bare map name
// puts it.
std::string LeakTracePath(const std::string& map);

}  // namespace kiln
