#pragma once
// The decisions the build run takes on its results: the checks after QBSP,
// handing VIS off to run on after Kilnmark has gone, and putting the level
// into the game.
#include <string>

#include "app/buildview.h"

namespace kiln {

enum class CheckOutcome { GoOn, EndRun };
enum class HandOffOutcome { Closing, GoOn };

// Looks at what QBSP left behind. Sets portalFlag when the map's ".prt"
// exists; EndRun leaves the window as the last step set it.
CheckOutcome QbspResultChecks(BuildView& view, bool& portalFlag);

// The leak trace is always looked for in Kilnmark's own folder, where a bare
// map name puts it.
std::string LeakViewerCommand(const std::string& map);

// Starts VIS detached with the designated standard output (the open VIS log).
// Closing: the main window has been asked to close and the run must end now.
HandOffOutcome VisHandOff(BuildView& view, const std::string& commandLine);

// The game's maps folder + the whole map name with ".bsp".
std::string DeployedLevelPath(const std::string& map);
// Copies the level into the game, sets the final status by the portal flag
// and starts the game when RunQuakeAfter is on.
void Deploy(BuildView& view, bool portalFlag);

}  // namespace kiln
