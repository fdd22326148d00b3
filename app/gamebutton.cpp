// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gamebutton.h"

#include "app/run/buildrun.h"
#include "app/run/gamelaunch.h"
#include "util/base/programpath.h"
#include "util/base/workingdirectory.h"

namespace kiln {

void GameButtonLaunch(const std::string& map) {
  LaunchGame(map);
  // Has to come after the launch; with no run under way, the working directory stays as LaunchGame
  // left it.
  if (BuildRunning()) SetWorkingDirectory(ProgramFolder());
}

}  // namespace kiln
