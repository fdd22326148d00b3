// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Defaults that several readers of the settings share.
#include <string>

namespace kiln {

// Linux programs carry no extension.
inline constexpr const char* kDefaultQBSPExecutable = "qbsp";
inline constexpr const char* kDefaultLightExecutable = "light";
inline constexpr const char* kDefaultVISExecutable = "vis";
inline constexpr const char* kDefaultQuakeCommand = "-nojoy";
// The game's own data; a mod is a folder beside it.
inline constexpr const char* kDefaultModFolder = "id1";
// The shipped profile of today's options.
inline constexpr const char* kDefaultProfile = "Normal";
// An engine binary beside its id1/ folder: $HOME/games/quake/quakespasm.
std::string DefaultQuakePath();

}  // namespace kiln
