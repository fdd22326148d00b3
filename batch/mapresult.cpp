// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/mapresult.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/run/quickrebuild.h"
#include "app/run/runend.h"
#include "app/run/stage.h"

namespace kiln {

namespace {
// Turns the batch's results into text: the summary table with its line of totals, and the counts
// put after a status. Both get their numbers from the stage reports through CountsOf, so the table
// and the status lines agree. StatusTellsOutcome picks the statuses that carry counts by ruling
// out those that tell progress.
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

std::string PadRight(const std::string& text, std::size_t width) {
  // The widths are unsigned: without the test, a text longer than its column would wrap the
  // subtraction to a huge length.
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}
}  // namespace

ProblemCounts MapResult::Counts() const {
  return CountsOf(stages);
}

const char* OutcomeWord(MapOutcome outcome) {
  switch (outcome) {
    case MapOutcome::Complete:
      return "complete";
    case MapOutcome::NotVised:
      return "not VISed";
    case MapOutcome::Failed:
      return "failed";
    case MapOutcome::Aborted:
      return "aborted";
  }
  return "";
}

std::string SummaryTable(const std::vector<MapResult>& maps) {
  const std::array<std::string, 5> head = {"Map", "Outcome", "Seconds", "Warnings", "Errors"};
  std::vector<std::array<std::string, 5>> rows;
  for (const MapResult& map : maps) {
    const ProblemCounts counts = map.Counts();
    rows.push_back({map.map, OutcomeWord(map.outcome), Seconds(map.seconds),
                    std::to_string(counts.warnings), std::to_string(counts.errors)});
  }
  std::array<std::size_t, 5> width{};
  for (std::size_t i = 0; i < head.size(); ++i) {
    // A column starts as wide as its heading and grows to its longest cell: Outcome takes 7, or 9
    // once a map is "not VISed".
    width[i] = head[i].size();
    for (const auto& row : rows) width[i] = std::max(width[i], row[i].size());
  }
  const auto line = [&width](const std::array<std::string, 5>& cells) {
    // The words to the left, the numbers to the right.
    return PadRight(cells[0], width[0]) + "  " + PadRight(cells[1], width[1]) + "  " +
           PadLeft(cells[2], width[2]) + "  " + PadLeft(cells[3], width[3]) + "  " +
           PadLeft(cells[4], width[4]) + "\n";
  };
  std::string table = line(head);
  for (const auto& row : rows) table += line(row);

  ProblemCounts total;
  std::string outcomes;
  for (MapOutcome outcome :
       {MapOutcome::Complete, MapOutcome::NotVised, MapOutcome::Failed, MapOutcome::Aborted}) {
    // Counted outcome by outcome, so the totals keep this fixed order whatever the order of the
    // maps, and an outcome no map had is left out.
    const auto n = std::count_if(maps.begin(), maps.end(),
                                 [outcome](const MapResult& m) { return m.outcome == outcome; });
    if (n == 0) continue;
    outcomes += (outcomes.empty() ? "" : ", ") + std::to_string(n) + " " + OutcomeWord(outcome);
  }
  for (const MapResult& map : maps) total += map.Counts();
  table += CountText(static_cast<int>(maps.size()), "map") + ": " +
           (outcomes.empty() ? "none compiled" : outcomes) + "; " + ProblemCountsText(total) + "\n";
  return table;
}

bool StatusTellsOutcome(const std::string& status) {
  // The copying status is matched by its start alone, so whatever follows it makes no difference.
  if (status == kCleaningUpStatus || StartsWith(status, kCopyingStatus)) return false;
  // A quick rebuild's own steps, the fall back to a full build among them.
  if (status == kQuickRebuildStatus || status == kQuickRebuildFailedStatus ||
      status == kVisibilityKeptStatus) {
    return false;
  }
  for (Stage stage : kStageOrder) {
    const StageInfo& info = StageOf(stage);
    if (status == info.runningStatus || status == info.finishedStatus) return false;
  }
  // Whatever was not ruled out above counts as an outcome. A new progress status has to be added
  // to the tests, or the counts so far would be printed after it.
  return true;
}

}  // namespace kiln

namespace kiln {

std::string OutcomeCountsSuffix(const std::string& status, const std::vector<StageReport>& stages) {
  const ProblemCounts counts = CountsOf(stages);
  // A run without a warning or error gets no suffix, rather than one full of zeros.
  if (!counts.Any() || !StatusTellsOutcome(status)) return {};
  return " (" + ProblemCountsText(counts) + ")";
}

}  // namespace kiln
