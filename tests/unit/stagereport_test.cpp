// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/stagereport.h"

#include <gtest/gtest.h>

#include <string>

#include "support/programfolder.h"
#include "util/base/files.h"
#include "util/base/workingdirectory.h"

namespace kiln::test {
namespace {

TEST(StageReport, HowAToolEndedAndHowLongItTookInWords) {
  const struct {
    ToolEnd end;
    double seconds;
    const char* header;
  } cases[] = {
      {{ToolEnd::How::Exited, 0}, 0.04, "QBSP exited with code 0 after 0.0 s"},
      {{ToolEnd::How::Exited, 2}, 9.96, "QBSP exited with code 2 after 10.0 s"},
      {{ToolEnd::How::Exited, 0}, 12.4, "QBSP exited with code 0 after 12 s"},
      {{ToolEnd::How::Signalled, 9}, 185, "QBSP was ended by signal 9 after 3 min 05 s"},
      {{ToolEnd::How::Exited, 0}, 3725, "QBSP exited with code 0 after 1 h 02 min"},
      // A tool that never started took no time worth telling.
      {{ToolEnd::How::NotStarted, 0}, 0.01, "QBSP could not be started"},
  };
  // Below ten seconds one decimal is shown, so 9.96 rounds to "10.0 s", while 12.4 gives "12 s".
  // 185 is 3 * 60 + 5, and 3725 is 3600 + 2 * 60 + 5, where the last 5 seconds are dropped.
  for (const auto& c : cases) {
    StageReport report;
    report.commandLine = "qbsp  castle.map";
    report.end = c.end;
    report.seconds = c.seconds;
    // The two blanks in the command line must come through unchanged, on a line of their own above
    // the sentence.
    EXPECT_EQ(ReportHeader(report), std::string("qbsp  castle.map\n") + c.header);
  }
}

TEST(StageReport, TheLogIsReadForItsProblems) {
  TempProgramFolder folder;
  // MakeStageReport is passed no folder, so the working directory is set before the log is written
  // and read.
  SetWorkingDirectory(folder.Dir());
  WriteFile(folder.Path("Light.txt"), "\x1b[33mWARNING: a\x1b[0m\nERROR: b\nERROR: c\n");
  const StageReport report = MakeStageReport(Stage::Light, "light castle.map", {}, 1.5);
  EXPECT_EQ(report.counts, (ProblemCounts{1, 2}));
  ASSERT_EQ(report.problems.size(), 3u);
  // The last of the three problems is the log's last line, without its line break. The size is
  // asserted first because this index would be out of range on a shorter list.
  EXPECT_EQ(report.problems[2].text, u"ERROR: c");
  // No log: nothing found, and nothing made up.
  const StageReport none = MakeStageReport(Stage::VIS, "vis castle.map", {}, 0);
  EXPECT_TRUE(none.problems.empty());
  EXPECT_EQ(CountsOf({report, none}), (ProblemCounts{1, 2}));
}

}  // namespace
}  // namespace kiln::test
