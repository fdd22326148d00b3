// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/gamelaunch.h"

#include "app/run/gamedata.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/base/workingdirectory.h"
#include "util/process/launchnotice.h"
#include "util/process/process.h"
#include "util/process/startedprogram.h"
#include "util/settings/keys.h"

namespace kiln {

std::string GameMapName(const std::string& map) {
  return IsAbsolutePath(map) || HasParentStep(map) ? ExtractFileName(map) : map;
}

std::string GameCommandLine(const std::string& quakePath, const std::string& map) {
  return CommandWord(quakePath) + " " + GameDataSwitches() + ReadKey(keys::kQuakeCommand) +
         " +map " + CommandWord(ChangeFileExt(GameMapName(map), ""));
}

std::string GameFolder() {
  return ExtractFilePath(ReadKey(keys::kQuakePath));
}

void LaunchGame(const std::string& map) {
  const std::string quakePath = ReadKey(keys::kQuakePath);
  const std::string gameDir = ExtractFilePath(quakePath);
  // A QuakePath without a folder names a game found in Kilnmark's folder or
  // along PATH; it starts from Kilnmark's folder, where a relative
  // "id1/maps/" deployment put the level, instead of failing on "".
  SetWorkingDirectory(gameDir.empty() ? ProgramFolder() : gameDir);
  const std::string commandLine = GameCommandLine(quakePath, map);
  // One game at a time: the one this Kilnmark started last goes first, so
  // compiling and playing again does not pile up game windows.
  if (ReadFlag(keys::kRestartGame)) StartedProgram::Game().End(kEndGraceMs);
  UniqueFd game;
  ShowLaunchNotice(LaunchProgram(commandLine, SW_SHOWNORMAL, &game), commandLine);
  if (game) StartedProgram::Game().Keep(std::move(game));
}

}  // namespace kiln
