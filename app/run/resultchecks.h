// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The decisions the build run takes on its results: the checks after QBSP,
// handing VIS off to run on after Kilnmark has gone, and putting the level
// into the game.
#include <optional>
#include <string>

#include "app/run/buildview.h"
#include "util/process/process.h"

namespace kiln {

enum class CheckOutcome { GoOn, EndRun };
enum class HandOffOutcome { Closing, GoOn };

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
  // signal.
  std::optional<FailedTool> failure;
};

// Looks at what QBSP left behind. A ".pts" (the preparation removed any
// older one) means a leak, whether or not QBSP still wrote a ".bsp". Sets
// portalFlag when the map's ".prt" exists; EndRun leaves the window as the
// last step set it.
CheckOutcome QbspResultChecks(BuildView& view, bool& portalFlag);

// The questions of the checks, so a face without a user can tell them apart.
extern const char* const kLeakQuestion;
extern const char* const kLeakWithLevelQuestion;
extern const char* const kNoPortalQuestion;
// The final statuses of a run that went through without a failed tool.
extern const char* const kVisedStatus;
extern const char* const kNotVisedStatus;

// The trace of a map given by its full path lies beside the map; for any
// other map it is looked for in Kilnmark's own folder, where a bare map name
// puts it.
std::string LeakTracePath(const std::string& map);

// Starts VIS detached with the designated standard output (the open VIS log).
// Closing: the main window has been asked to close and the run must end now.
HandOffOutcome VisHandOff(BuildView& view, const std::string& commandLine);

// The game's maps folder + the level's name in the game (GameMapName) with
// ".bsp".
std::string DeployedLevelPath(const std::string& map);
// "Compilation Failed - <tool> exited with code N", "... was ended by
// signal N" or "... could not be started" for the first failed tool;
// otherwise, and for a VIS that failed
// after QBSP made no ".prt", the text chosen by the portal flag.
std::string FinalStatus(const RunFindings& findings);
// Copies the level into the game, and its coloured light with it (or deletes
// an older build's light left there), sets the final status and then starts
// the game when startGame says so.
void Deploy(BuildView& view, const RunFindings& findings, bool startGame);

}  // namespace kiln
