// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/stagereport.h"

#include <cmath>
#include <cstdio>

#include "app/run/stage.h"

namespace kiln {

// Gathers what a finished stage leaves behind into a report and puts it into words.
// MakeStageReport opens the log by its relative name, so it has to run in the working directory
// the log was written in and after the tool has ended.
StageReport MakeStageReport(Stage stage, const std::string& commandLine, const ToolEnd& end,
                            double seconds) {
  StageReport report;
  report.stage = stage;
  report.commandLine = commandLine;
  report.end = end;
  report.seconds = seconds;
  // A log that cannot be read leaves the list empty, and the counts are then taken from that empty
  // list.
  if (auto problems = ReadLogProblems(StageOf(stage).log)) report.problems = std::move(*problems);
  report.counts = CountProblems(report.problems);
  return report;
}

ProblemCounts CountsOf(const std::vector<StageReport>& stages) {
  ProblemCounts counts;
  for (const StageReport& stage : stages) counts += stage.counts;
  return counts;
}

std::string EndText(const ToolEnd& end) {
  switch (end.how) {
    case ToolEnd::How::NotStarted:
      return "could not be started";
    case ToolEnd::How::Signalled:
      return "was ended by signal " + std::to_string(end.code);
    case ToolEnd::How::Exited:
      break;
  }
  return "exited with code " + std::to_string(end.code);
}

std::string DurationText(double seconds) {
  char text[32];
  if (seconds < 10) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
  }
  // Rounded before the comparisons, so 59.6 becomes 60 and reads "1 min 00 s", not "60 s".
  const long long whole = std::llround(seconds);
  if (whole < 60) return std::to_string(whole) + " s";
  if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
    return text;
  }
  // The seconds are dropped here: 3725 gives 1 hour and 62 % 60 minutes, "1 h 02 min".
  std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
  return text;
}

std::string ReportHeader(const StageReport& report) {
  std::string header =
      report.commandLine + "\n" + StageOf(report.stage).name + " " + EndText(report.end);
  // A tool that could not be started has no running time to tell.
  if (report.end.Started()) header += " after " + DurationText(report.seconds);
  return header;
}

}  // namespace kiln
