// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The build run: what one press of Start does, told to a face (BuildView)
// so the whole run can be driven without widgets.
#include <functional>
#include <optional>

#include "app/run/buildview.h"

namespace kiln {

// What differs between the faces of a run. The defaults are the window's.
struct RunOptions {
  // ExitForVis may hand VIS off and close the window; a terminal run has
  // nothing to close and always waits for VIS.
  bool mayHandOffVis = true;
  // Whether the game starts after a finished run; empty: RunQuakeAfter says.
  std::optional<bool> startGame;
  // Compile and play (F5): the game starts after a run that succeeded,
  // whatever startGame and RunQuakeAfter say, and after no other.
  bool play = false;
  // A full build even where a quick rebuild of the entities would do
  // (Shift+Start, Ctrl+F5, --full).
  bool fullBuild = false;
  // Offered when a tool or the game folder is missing before the run.
  std::function<void()> openPreferences;
};

// One press of Start. Returns when the run has ended, or at once after the
// VIS hand-off has asked the main window to close. A Start while a run is
// under way does nothing. While another process runs a build in the program
// folder it shows kFolderBusyNotice and leaves the face as it was; so it
// does when a tool or the game folder is missing (ReadyToRun).
void RunBuild(BuildView& view, const RunOptions& options = {});
bool BuildRunning();

}  // namespace kiln
