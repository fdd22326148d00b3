// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/gamelaunch.h"

#include "app/run/buildrun.h"
#include "util/settings/defaults.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/process/process.h"
#include "util/base/programpath.h"
#include "util/settings/settings.h"

namespace kiln {

std::string GameMapName(const std::string& map) {
  return IsAbsolutePath(map) || HasParentStep(map) ? ExtractFileName(map) : map;
}

std::string GameCommandLine(const std::string& quakePath, const std::string& map) {
  return CommandWord(quakePath) + " " +
         ReadSetting(kPreferences, "QuakeCommand", kDefaultQuakeCommand) + " +map " +
         CommandWord(ChangeFileExt(GameMapName(map), ""));
}

std::string GameFolder() {
  return ExtractFilePath(ReadSetting(kPreferences, "QuakePath", DefaultQuakePath()));
}

void LaunchGame(const BuildView& view) {
  const std::string quakePath = ReadSetting(kPreferences, "QuakePath", DefaultQuakePath());
  const std::string gameDir = ExtractFilePath(quakePath);
  // A QuakePath without a folder names a game found in Kilnmark's folder or
  // along PATH; it starts from Kilnmark's folder, where a relative
  // "id1/maps/" deployment put the level, instead of failing on "".
  SetWorkingDirectory(gameDir.empty() ? ProgramFolder() : gameDir);
  LaunchProgram(GameCommandLine(quakePath, view.MapName()), SW_SHOWNORMAL);
}

void GameButtonLaunch(const BuildView& view) {
  LaunchGame(view);
  if (BuildRunning()) SetWorkingDirectory(ProgramFolder());
}

}  // namespace kiln
