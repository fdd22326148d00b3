// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's game button.
#include <string>

namespace kiln {

// Starts the game on the map (LaunchGame). Pressed while a run waits at one
// of its pumping points, it gives the run the program folder back as the
// working directory: the run goes on with names relative to it (map,
// artefacts, logs).
void GameButtonLaunch(const std::string& map);

}  // namespace kiln
