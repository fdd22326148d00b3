/*
 * Judges a QBSP run by the files found on disk rather than by an exit code, then carries out what
 * follows from that. The portal flag links the steps: the checks set it from the portal file, and
 * deployment later picks the closing status by it. Progress, status and the Start button change
 * only through the view, which also supplies the map name for each file looked up.
 */
#include "app/resultchecks.h"

#include "app/buildrun.h"
#include "app/gamelaunch.h"
#include "util/association.h"
#include "util/defaults.h"
#include "util/dialogs.h"
#include "util/filecopy.h"
#include "util/files.h"
#include "util/paths.h"
#include "util/process.h"
#include "util/programpath.h"
#include "util/settings.h"

namespace kiln {

namespace {
constexpr const char* kLeakStatus = "Error - No BSP Created, PTS file exists...";
constexpr const char* kLeakQuestion =
    "QBSP was unable to create a BSP file for your level. This is usually caused by a leak, "
    "and QBSP creates a PTS file to show the leak areas.  Do you wish to view this file now?";
constexpr const char* kNoLevelStatus = "Error - No BSP Created, no PTS file created...";
constexpr const char* kNoLevelText =
    "QBSP was unable to create a BSP file for your level.  View the QBSP output for the reason.";
constexpr const char* kNoPortalStatus = "QBSP Completed but no PRT file for VIS...";
constexpr const char* kNoPortalQuestion =
    "The PRT file required to VIS your level has not been created by QBSP.  You can still run "
    "Light however.  Do you wish to continue?";
constexpr const char* kVisedStatus = "Compilation Complete - No errors";
constexpr const char* kNotVisedStatus = "Compilation Complete but level not VISed";
}  // namespace

// Any directory in the trace's name is dropped before the program's own is put in front. No
// separator is added here, so DirectoryPart has to end with one.
std::string LeakViewerCommand(const std::string& map) {
  return AssociatedProgram("txt") + " " + DirectoryPart(ProgramPath()) +
         ExtractFileName(PtsName(map));
}

CheckOutcome QbspResultChecks(BuildView& view, bool& portalFlag) {
  // A trace counts as a leak only while the level is missing; with a BSP present it is ignored.
  if (!FileExists(BspName(view.MapName())) && FileExists(PtsName(view.MapName()))) {
    view.SetStatus(kLeakStatus);
    view.SetProgress(0);
    if (ShowErrorBox(kLeakQuestion, MsgButtons::YesNo) == MsgResult::No)
      return CheckOutcome::EndRun;
    LaunchProgram(LeakViewerCommand(view.MapName()), SW_SHOWNORMAL);
    view.SetStartEnabled(true);
    return CheckOutcome::EndRun;
  }
  if (!FileExists(BspName(view.MapName()))) {
    view.SetProgress(0);
    view.SetStatus(kNoLevelStatus);
    ShowErrorBox(kNoLevelText);
    view.SetStartEnabled(true);
    return CheckOutcome::EndRun;
  }
  // Reached only when the BSP exists, so a missing portal file costs VIS but not the level.
  if (FileExists(PrtName(view.MapName()))) {
    portalFlag = true;
    return CheckOutcome::GoOn;
  }
  view.SetStatus(kNoPortalStatus);
  portalFlag = false;
  return ShowConfirm(kNoPortalQuestion) == MsgResult::No ? CheckOutcome::EndRun
                                                         : CheckOutcome::GoOn;
}

HandOffOutcome VisHandOff(BuildView& view, const std::string& commandLine) {
  const std::uint16_t code = LaunchProgram(commandLine, SW_HIDE);
  // Codes 0 to 31 mean the launch failed: 31 shows the notice and the run goes on, 32 closes the
  // window.
  if (code >= 32) {
    view.CloseMainWindow();
    return HandOffOutcome::Closing;
  }
  ShowNotice("Unable to run VIS!");
  return HandOffOutcome::GoOn;
}

std::string DeployedLevelPath(const std::string& map) {
  // GameFolder must end with a separator, as none is inserted before "id1".
  return GameFolder() + "id1/maps/" + BspName(map);
}

void Deploy(BuildView& view, bool portalFlag) {
  const std::string target = DeployedLevelPath(view.MapName());
  view.SetStatus("Copying BSP to " + ExtractFilePath(target));
  CopyFileBlocks(BspName(view.MapName()), target);
  view.SetStatus(portalFlag ? kVisedStatus : kNotVisedStatus);
  if (ReadBoolSetting("RunQuakeAfter")) LaunchGame(view);
}

}  // namespace kiln
