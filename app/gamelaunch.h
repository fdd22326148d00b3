#pragma once
// Starting the game on the current map.
#include <string>

#include "app/buildview.h"

namespace kiln {

// quakePath + " " + QuakeCommand + " +map " + the map without its extension.
std::string GameCommandLine(const std::string& quakePath, const std::string& map);
// The folder part of the stored QuakePath (empty when it names no folder).
std::string GameFolder();

// The game button (and the last step of the deployment): starts the game on
// the current map from the game's folder.
void LaunchGame(const BuildView& view);

}  // namespace kiln
