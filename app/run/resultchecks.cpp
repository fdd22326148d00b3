// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/resultchecks.h"

#include "app/run/buildrun.h"
#include "app/run/gamelaunch.h"
#include "app/run/stage.h"
#include "app/run/stagereport.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/desktop/association.h"
#include "util/face/dialogs.h"
#include "util/process/filecopy.h"
#include "util/process/process.h"
#include "util/settings/settings.h"

namespace kiln {

namespace {
// Judges the files QBSP leaves behind, starts VIS detached, and puts the finished level into the
// game. QbspResultChecks shows what it finds through the view and tells the caller whether to go
// on; both leak cases pass through OfferLeakTrace. FinalStatus turns the findings of the run into
// one text, which Deploy shows after copying and before the game starts. No state is kept here
// between calls: what the run has learnt travels in the portal flag and in RunFindings.
constexpr const char* kLeakStatus = "Error - No BSP Created, PTS file exists...";
constexpr const char* kLeakWithLevelStatus = "Error - Leak found, PTS file exists...";
constexpr const char* kNoLevelStatus = "Error - No BSP Created, no PTS file created...";
constexpr const char* kNoLevelText =
    "QBSP was unable to create a BSP file for your level.  View the QBSP output for the reason.";
constexpr const char* kNoPortalStatus = "QBSP Completed but no PRT file for VIS...";
}  // namespace

const char* const kLeakQuestion =
    "QBSP was unable to create a BSP file for your level. This is usually caused by a leak, "
    "and QBSP creates a PTS file to show the leak areas.  Do you wish to view this file now?";
const char* const kLeakWithLevelQuestion =
    "QBSP found a leak in your level and created a PTS file to show the leak areas. The BSP file "
    "it wrote is not sealed and cannot be VISed.  Do you wish to view this file now?";
const char* const kNoPortalQuestion =
    "The PRT file required to VIS your level has not been created by QBSP.  You can still run "
    "Light however.  Do you wish to continue?";
const char* const kVisedStatus = "Compilation Complete - No errors";
const char* const kNotVisedStatus = "Compilation Complete but level not VISed";

namespace {
// Both leak cases: the question, and the trace in the viewer on any answer
// but No. The run ends either way.
CheckOutcome OfferLeakTrace(BuildView& view, const char* status, const char* question) {
  view.SetStatus(status);
  view.SetProgress(0);
  // A No returns before Start is enabled, so the button stays as the caller left it; any other
  // answer enables it once the viewer has been launched.
  if (ShowErrorBox(question, MsgButtons::YesNo) == MsgResult::No) return CheckOutcome::EndRun;
  LaunchProgram(LeakViewerCommand(view.MapName()), SW_SHOWNORMAL);
  view.SetStartEnabled(true);
  return CheckOutcome::EndRun;
}
}  // namespace

// For a map that is not given by an absolute path the folder part is dropped, so "work/a.map" is
// looked for in the program's folder under the trace's file name alone.
std::string LeakTracePath(const std::string& map) {
  return IsAbsolutePath(map) ? PtsName(map)
                             : DirectoryPart(ProgramPath()) + ExtractFileName(PtsName(map));
}

// The viewer is whatever program is associated with "txt". The path passes through CommandWord so
// that blanks in it do not split it into several arguments.
std::string LeakViewerCommand(const std::string& map) {
  return AssociatedProgram("txt") + " " + CommandWord(LeakTracePath(map));
}

CheckOutcome QbspResultChecks(BuildView& view, bool& portalFlag) {
  // The trace is looked for before the level because a leak may leave both. Testing for the level
  // first would let an unsealed one through to the portal check.
  if (FileExists(PtsName(view.MapName()))) {
    // Today's QBSP still writes the unsealed level on a leak.
    if (FileExists(BspName(view.MapName()))) {
      return OfferLeakTrace(view, kLeakWithLevelStatus, kLeakWithLevelQuestion);
    }
    return OfferLeakTrace(view, kLeakStatus, kLeakQuestion);
  }
  if (!FileExists(BspName(view.MapName()))) {
    view.SetProgress(0);
    view.SetStatus(kNoLevelStatus);
    ShowErrorBox(kNoLevelText);
    view.SetStartEnabled(true);
    return CheckOutcome::EndRun;
  }
  if (FileExists(PrtName(view.MapName()))) {
    portalFlag = true;
    return CheckOutcome::GoOn;
  }
  view.SetStatus(kNoPortalStatus);
  // The flag is written on both paths that get past the leak and no-level checks, so no earlier
  // value survives them. The ends above return without touching it.
  portalFlag = false;
  return ShowConfirm(kNoPortalQuestion) == MsgResult::No ? CheckOutcome::EndRun
                                                         : CheckOutcome::GoOn;
}

HandOffOutcome VisHandOff(BuildView& view, const std::string& commandLine) {
  const std::uint16_t code = LaunchProgram(commandLine, SW_HIDE);
  // Results from 32 up count as a started program, lower ones as a failure. The window is asked to
  // close only after a start; on a failure the user gets a notice and the run goes on.
  if (code >= 32) {
    view.CloseMainWindow();
    return HandOffOutcome::Closing;
  }
  ShowNotice("Unable to run VIS!");
  return HandOffOutcome::GoOn;
}

// The pieces are joined as they stand, so GameFolder has to end with its separator.
std::string DeployedLevelPath(const std::string& map) {
  return GameFolder() + "id1/maps/" + BspName(GameMapName(map));
}

std::string FinalStatus(const RunFindings& findings) {
  const std::string byPortal = findings.portalFlag ? kVisedStatus : kNotVisedStatus;
  // VIS exiting with code 1 after checks that found no portal file gives the "not VISed" text. The
  // same failure with qbspChecked false gives "Compilation Failed - VIS exited with code 1", since
  // nothing is then known about the portal file.
  if (!findings.failure) return byPortal;
  const auto& [stage, end] = *findings.failure;
  // VIS cannot but fail without a portal file, and the text already says so.
  if (stage == Stage::VIS && findings.qbspChecked && !findings.portalFlag) return byPortal;
  return std::string("Compilation Failed - ") + StageOf(stage).name + " " + EndText(end);
}

void Deploy(BuildView& view, const RunFindings& findings, bool startGame) {
  const std::string target = DeployedLevelPath(view.MapName());
  view.SetStatus("Copying BSP to " + ExtractFilePath(target));
  CopyFileBlocks(BspName(view.MapName()), target);
  // Engines load maps/<level>.lit beside the level; one left by an older
  // build of the level would give it wrong colours.
  const std::string light = LitName(view.MapName());
  // Derived from the target, not from the map, so the light carries the same name as the level in
  // the game even where GameMapName differs from the map's own name.
  const std::string targetLight = LitName(target);
  if (FileExists(light)) {
    CopyFileBlocks(light, targetLight);
  } else if (FileExists(targetLight)) {
    DeleteFile(targetLight);
  }
  view.SetStatus(FinalStatus(findings));
  if (startGame) LaunchGame(view);
}

}  // namespace kiln
