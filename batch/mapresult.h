// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the batch keeps of each map it compiled, for the reports at its end:
// the summary on standard output and the JUnit file.
#include <string>
#include <vector>

#include "app/run/stagereport.h"
#include "batch/printview.h"

namespace kiln {

struct MapResult {
  std::string map;
  MapOutcome outcome = MapOutcome::Complete;
  std::string status;  // the last status the run set
  double seconds = 0;
  std::vector<StageReport> stages;  // the stages whose tool ran, in order
  ProblemCounts Counts() const;
};

// "complete", "not VISed", "failed", "aborted".
const char* OutcomeWord(MapOutcome outcome);

// A table of the maps (map, outcome, seconds, warnings, errors), then one
// line of totals: "3 maps: 2 complete, 1 failed; 30 warnings, 1 error".
std::string SummaryTable(const std::vector<MapResult>& maps);

// The statuses that tell how a map's run went (its final status, the end a
// check chose), as opposed to those that tell what it is doing: the ones a
// map's warning and error counts are told with.
bool StatusTellsOutcome(const std::string& status);
// " (30 warnings, 0 errors)" for a status that tells the outcome of a run
// whose stages found any; otherwise nothing.
std::string OutcomeCountsSuffix(const std::string& status, const std::vector<StageReport>& stages);

}  // namespace kiln
