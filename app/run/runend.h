// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a run ends: what it has learnt on the way, the final status that
// follows from it, and the one place that tells the face the run is over.
#include <optional>
#include <string>

#include "app/run/buildview.h"
#include "util/process/process.h"

namespace kiln {

// What a step tells the run: go on (empty), or the end the run has come to.
using Verdict = std::optional<RunEnd>;

// What a run has learnt by its end, for its final status.
struct RunFindings {
  // QBSP made a ".prt" in this run (set by the QBSP result checks).
  bool portalFlag = false;
  // The QBSP result checks ran, so a false portalFlag means QBSP made none.
  bool qbspChecked = false;
  struct FailedTool {
    Stage stage;
    ToolEnd end;
  };
  // The first tool that exited with a code other than 0 or was ended by a
  // signal, or could not be started.
  std::optional<FailedTool> failure;
};

// What a run says while it works, before its stages and after them.
inline constexpr const char* kCleaningUpStatus = "Cleaning up old files...";
// Followed by the folder the level goes to.
inline constexpr const char* kCopyingStatus = "Copying BSP to ";

inline constexpr const char* kVisedStatus = "Compilation Complete - No errors";
inline constexpr const char* kNotVisedStatus = "Compilation Complete but level not VISed";
inline constexpr const char* kCopyFailedStatus =
    "Compilation Failed - the level could not be copied to the game";
inline constexpr const char* kAbortedStatus = "Compilation aborted...";

// The end of a run that went through all its stages. copied: the level
// reached the game. A failed copy is told first; then "Compilation Failed -
// <tool> exited with code N", "... was ended by signal N" or "... could not
// be started" for the first failed tool; otherwise, and for a VIS that
// failed after QBSP made no ".prt", the text chosen by the portal flag.
RunEnd FinalEnd(const RunFindings& findings, bool copied);

// Tells the face the run has ended, with Start as the outcome leaves it:
// enabled again unless a stage log could not be created or the user said No
// to viewing a leak or to going on without a portal file.
void EndRun(BuildView& view, RunEnd end);

}  // namespace kiln
