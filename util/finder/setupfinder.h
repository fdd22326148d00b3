// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Looks for what a new user has to name before a first build: the three
// compile tools, a Quake engine and a folder with the game's data. Nothing
// found is run; files are only looked at.
#include <optional>
#include <string>
#include <vector>

namespace kiln {

// Where to look; the program's own environment by default (ThisSystem).
struct FindPlaces {
  std::string programFolder;               // Kilnmark's folder, with its final "/"
  std::string path;                        // the PATH text
  std::string home;                        // the home folder, without its final "/"
  std::vector<std::string> engineFolders;  // looked in after PATH: /usr/games
};
FindPlaces ThisSystem();

struct FoundTool {
  std::string name;     // "qbsp"
  std::string path;     // where it lies
  bool beside = false;  // in Kilnmark's own folder, so its bare name finds it
};

struct FoundSetup {
  std::optional<FoundTool> qbsp, light, vis;
  std::optional<std::string> engine;  // the engine's full path
  // A folder holding id1/pak0.pak or id1/maps/, with its final "/".
  std::optional<std::string> gameData;
};

// The engine names looked for, in this order.
const std::vector<std::string>& EngineNames();
// Whether a folder holds the game's data: id1/pak0.pak, or an id1/maps/.
bool HoldsGameData(const std::string& folder);

FoundSetup FindSetup(const FindPlaces& places);

// One line: what was found and what was not.
std::string FoundLine(const FoundSetup& found);

}  // namespace kiln
