// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/deployment.h"

#include "app/run/gamedata.h"
#include "app/run/gamelaunch.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/face/dialogs.h"
#include "util/process/filecopy.h"

namespace kiln {

namespace {
// The copy's error box on a failure.
bool Copy(const std::string& source, const std::string& destination) {
  if (CopyFileBlocks(source, destination).copied) return true;
  ShowErrorBox(CopyErrorText(source, destination));
  return false;
}

// Engines load maps/<level>.lit beside the level; one left by an older
// build of the level would give it wrong colours.
bool CopyLevel(const BuildView& view, const std::string& target) {
  if (!Copy(BspName(view.MapName()), target)) return false;
  const std::string light = LitName(view.MapName());
  const std::string targetLight = LitName(target);
  if (FileExists(light)) return Copy(light, targetLight);
  if (FileExists(targetLight)) DeleteFile(targetLight);
  return true;
}
}  // namespace

std::string DeployedLevelPath(const std::string& map) {
  return MapsFolder() + BspName(GameMapName(map));
}

RunOutcome Deploy(BuildView& view, const RunFindings& findings, GameStart game) {
  OfferModFolder(view);
  const std::string target = DeployedLevelPath(view.MapName());
  view.StatusChanged(kCopyingStatus + ExtractFilePath(target));
  const bool copied = CopyLevel(view, target);
  const RunEnd end = FinalEnd(findings, copied);
  EndRun(view, end);
  // A level built without VIS still plays; one a tool failed on is not the
  // level the designer asked to play.
  const bool succeeded = end.outcome == RunOutcome::Complete || end.outcome == RunOutcome::NotVised;
  if (copied && (game == GameStart::AfterCopy || (game == GameStart::AfterSuccess && succeeded))) {
    LaunchGame(view.MapName());
  }
  return end.outcome;
}

}  // namespace kiln
