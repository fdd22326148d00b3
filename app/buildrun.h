#pragma once
// The build run: what one press of Start does, against the main window's
// BuildView so the whole run can be driven without widgets.
#include <string>

#include "app/buildview.h"

namespace kiln {

// The process-wide abort flag: set by Abort, cleared when a run starts.
bool& AbortRequested();

// One press of Start. Returns when the run has ended, or at once after the
// VIS hand-off has asked the main window to close. A Start while a run is
// under way does nothing.
void RunBuild(BuildView& view);
bool BuildRunning();

}  // namespace kiln
