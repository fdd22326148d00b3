// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a stage's tool did: the command line that ran it, how it ended, how
// long it took, and the warnings and errors its log holds.
#include <string>
#include <vector>

#include "app/run/buildview.h"
#include "util/logtext/problems.h"
#include "util/process/process.h"

namespace kiln {

struct StageReport {
  Stage stage = Stage::QBSP;
  std::string commandLine;
  ToolEnd end;
  double seconds = 0;
  std::vector<Problem> problems;  // empty too when the log could not be read
  ProblemCounts counts;
};

// The report of a tool that has ended, its log read anew.
StageReport MakeStageReport(Stage stage, const std::string& commandLine, const ToolEnd& end,
                            double seconds);

// The counts of several stages together.
ProblemCounts CountsOf(const std::vector<StageReport>& stages);

// "exited with code 0", "was ended by signal 9", "could not be started".
std::string EndText(const ToolEnd& end);
// "0.4 s", "12 s", "3 min 05 s", "1 h 02 min".
std::string DurationText(double seconds);
// The output window's lines above the log: the command line, then how the
// tool ended and how long it ran.
std::string ReportHeader(const StageReport& report);

}  // namespace kiln
