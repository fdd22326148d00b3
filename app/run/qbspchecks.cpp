// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/qbspchecks.h"

#include "app/run/leakshow.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/face/dialogs.h"

namespace kiln {

namespace {
// Judges QBSP by the files it left rather than by its exit code. The trace is looked for first,
// then the level, then the portal file, and the first problem found decides the outcome. An empty
// verdict lets the run go on; a RunEnd stops it with the status already shown. The findings carry
// the portal result on to the end of the run.
constexpr const char* kLeakStatus = "Error - No BSP Created, PTS file exists...";
constexpr const char* kLeakWithLevelStatus = "Error - Leak found, PTS file exists...";
constexpr const char* kNoLevelStatus = "Error - No BSP Created, no PTS file created...";
constexpr const char* kNoLevelText =
    "QBSP was unable to create a BSP file for your level.  View the QBSP output for the reason.";
constexpr const char* kNoPortalStatus = "QBSP Completed but no PRT file for VIS...";
constexpr const char* kLeakQuestion =
    "QBSP was unable to create a BSP file for your level. This is usually caused by a leak, "
    "and QBSP creates a PTS file to show the leak areas.  Do you wish to view this file now?";
constexpr const char* kLeakWithLevelQuestion =
    "QBSP found a leak in your level and created a PTS file to show the leak areas. The BSP file "
    "it wrote is not sealed and cannot be VISed.  Do you wish to view this file now?";
constexpr const char* kNoPortalQuestion =
    "The PRT file required to VIS your level has not been created by QBSP.  You can still run "
    "Light however.  Do you wish to continue?";

// Both leak cases: the question, and the leak shown on Yes. The run ends
// either way.
RunEnd OfferLeakTrace(BuildView& view, const char* status, const Question& question) {
  // The stage is marked failed and the status shown before the question, so the face is up to date
  // while it waits for the answer.
  view.StageFailed(Stage::QBSP);
  view.StatusChanged(status);
  view.ProgressChanged(0, "");
  if (view.Ask(question) == Answer::No) return {RunOutcome::Leak, status};
  ShowLeak(view);
  return {RunOutcome::LeakViewed, status};
}
}  // namespace

// A full path keeps the trace beside the map; for any other name, only the file name is kept and
// looked up in the program's folder.
std::string LeakTracePath(const std::string& map) {
  return IsAbsolutePath(map) ? PtsName(map)
                             : DirectoryPart(ProgramPath()) + ExtractFileName(PtsName(map));
}

Verdict QbspResultChecks(BuildView& view, RunFindings& findings) {
  findings.qbspChecked = true;
  // Must come before the level test, or an unsealed level would pass as good. Only existence is
  // tested, so a trace left by an earlier run would count as a leak.
  if (FileExists(PtsName(view.MapName()))) {
    // Today's QBSP still writes the unsealed level on a leak.
    if (FileExists(BspName(view.MapName()))) {
      return OfferLeakTrace(view, kLeakWithLevelStatus,
                            {QuestionKind::LeakWithLevel, kLeakWithLevelQuestion});
    }
    return OfferLeakTrace(view, kLeakStatus, {QuestionKind::Leak, kLeakQuestion});
  }
  if (!FileExists(BspName(view.MapName()))) {
    view.ProgressChanged(0, "");
    view.StatusChanged(kNoLevelStatus);
    ShowErrorBox(kNoLevelText);
    return RunEnd{RunOutcome::NoLevel, kNoLevelStatus};
  }
  if (FileExists(PrtName(view.MapName()))) {
    findings.portalFlag = true;
    return std::nullopt;
  }
  view.StatusChanged(kNoPortalStatus);
  // Set before the question, so the findings record the missing portal file even when the user
  // goes on to Light.
  findings.portalFlag = false;
  if (view.Ask({QuestionKind::NoPortal, kNoPortalQuestion}) == Answer::No) {
    return RunEnd{RunOutcome::NoPortal, kNoPortalStatus};
  }
  return std::nullopt;
}

}  // namespace kiln
