// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting the game on a map.
#include <string>

namespace kiln {

// The level's name as the game loads it from its maps folder: for a map
// given by its full path, or by a name with ".." steps, the file-name part,
// since the level is deployed into the maps folder itself; for any other map
// the whole name, since a game reads levels from folders below maps/ as well.
std::string GameMapName(const std::string& map);
// quakePath + " " + the game data switches (-basedir, -game) + QuakeCommand
// + " +map " + the level's name in the game without its extension; the
// game's path and the level's name each as one word (CommandWord), the
// options as typed.
std::string GameCommandLine(const std::string& quakePath, const std::string& map);
// The folder part of the stored QuakePath (empty when it names no folder).
std::string GameFolder();

// Starts the game on the map from the game's folder, which stays the working
// directory; a start that fails is told in LaunchProgram's words.
void LaunchGame(const std::string& map);

}  // namespace kiln
