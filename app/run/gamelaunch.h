// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting the game on the current map.
#include <string>

#include "app/run/buildview.h"

namespace kiln {

// The level's name as the game loads it from its maps folder: for a map
// given by its full path, or by a name with ".." steps, the file-name part,
// since the level is deployed into the maps folder itself; for any other map
// the whole name, since a game reads levels from folders below maps/ as well.
std::string GameMapName(const std::string& map);
// quakePath + " " + QuakeCommand + " +map " + the level's name in the game
// without its extension; the game's path and the level's name each as one
// word (CommandWord), the options as typed.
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
