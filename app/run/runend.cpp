// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/runend.h"

#include <utility>

#include "app/run/stagereport.h"

namespace kiln {

namespace {
// Turns what a run has learnt into one ending and hands it to the view. FinalEnd picks the outcome
// and its text; EndRun then derives from the outcome whether Start comes back and reports both
// through RunEnded.
bool StartEnabledAfter(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::LogNotCreated:
    case RunOutcome::Leak:
    case RunOutcome::NoPortal:
    case RunOutcome::HandedOff:
      return false;
    case RunOutcome::Complete:
    case RunOutcome::NotVised:
    case RunOutcome::ToolFailed:
    case RunOutcome::CopyFailed:
    case RunOutcome::Aborted:
    case RunOutcome::LeakViewed:
    case RunOutcome::NoLevel:
      break;
  }
  return true;
}

std::string ToolFailure(const std::string& tool, const ToolEnd& end) {
  return "Compilation Failed - " + tool + " " + EndText(end);
}
}  // namespace

RunEnd FinalEnd(const RunFindings& findings, bool copied) {
  // Tested before the tools, so a failed copy hides a failed tool as well as a good result.
  if (!copied) return {RunOutcome::CopyFailed, kCopyFailedStatus};
  RunEnd byPortal = findings.portalFlag ? RunEnd{RunOutcome::Complete, kVisedStatus}
                                        : RunEnd{RunOutcome::NotVised, kNotVisedStatus};
  if (!findings.failure) return byPortal;
  const auto& [stage, end] = *findings.failure;
  // VIS cannot but fail without a portal file, and the text already says so.
  if (stage == Stage::VIS && findings.qbspChecked && !findings.portalFlag) return byPortal;
  return {RunOutcome::ToolFailed, ToolFailure(StageOf(stage).name, end)};
}

void EndRun(BuildView& view, RunEnd end) {
  // Overwrites whatever the caller put into startEnabled: the outcome alone decides it, so a new
  // outcome needs its place in StartEnabledAfter.
  end.startEnabled = StartEnabledAfter(end.outcome);
  view.RunEnded(end);
}

}  // namespace kiln
