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
// The game button. Pressed while a run waits at one of its pumping points,
// it gives the run the program folder back as the working directory: the run
// goes on with names relative to it (map, artefacts, logs).
void GameButtonLaunch(const BuildView& view);

}  // namespace kiln
