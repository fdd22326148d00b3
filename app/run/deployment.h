// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end of a run that went through its stages: the level copied into the
// game, the final status, and the game started on it.
#include <string>

#include "app/run/buildview.h"
#include "app/run/runend.h"

namespace kiln {

// The game's maps folder (<game data folder><mod>/maps/) + the level's name
// in the game (GameMapName) with ".bsp".
std::string DeployedLevelPath(const std::string& map);
// Copies the level into the game, and its coloured light with it (or deletes
// an older build's light left there), and ends the run by what was found and
// whether the copies worked. The game starts after a good copy when
// game says so. Returns how the run ended.
enum class GameStart { No, AfterCopy, AfterSuccess };
RunOutcome Deploy(BuildView& view, const RunFindings& findings, GameStart game);

}  // namespace kiln
