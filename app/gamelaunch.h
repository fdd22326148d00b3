#pragma once
// Starting the game on the current map.
#include <string>

namespace kiln {

// quakePath + " " + QuakeCommand + " +map " + the map without its extension.
std::string GameCommandLine(const std::string& quakePath, const std::string& map);

}  // namespace kiln
