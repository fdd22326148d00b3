// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the game keeps its data and which mod the level is for: the folder
// the level is deployed into and the words that point the game there.
#include <string>

#include "app/run/buildview.h"

namespace kiln {

// GameFolder with a final "/" (a relative one taken from Kilnmark's folder);
// when it is empty, the folder of the game's executable (QuakePath), which
// may itself be empty for a bare name.
std::string GameDataFolder();
// ModFolder; "id1", the game's own data, when it is empty.
std::string ModFolderName();
// <game data folder><mod>/ and <game data folder><mod>/maps/.
std::string ModFolderPath();
std::string MapsFolder();
// Whether two folder names name one folder (the same file when both exist,
// otherwise the same text, a final "/" aside).
bool SameFolder(const std::string& a, const std::string& b);
// "-basedir <folder> " when the data lies elsewhere than the executable,
// "-game <mod> " when the mod is not id1; each value as one word.
std::string GameDataSwitches();

// The question asked before a missing mod folder is made.
std::string ModFolderQuestion(const std::string& folder);
// Before a deployment into a mod whose folder is missing (while the game
// data folder is there): asks the face, and on Yes makes the mod folder and
// its maps folder. A folder that cannot be made is left for the copy to
// report.
void OfferModFolder(BuildView& view);

}  // namespace kiln
