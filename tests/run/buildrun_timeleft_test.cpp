// SPDX-License-Identifier: GPL-3.0-or-later
// The time left on the bar, from a stand-in tool that writes its percent
// marks at a steady pace.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <string>
#include <vector>

#include "app/run/buildrun.h"
#include "app/run/stage.h"
#include "support/buildrunfixture.h"

namespace kiln::test {
namespace {

TEST(BuildRunTimeLeft, TheBarsTextTellsTheTimeLeftOnlyWithAPaceToGoBy) {
  using std::chrono::seconds;
  EXPECT_EQ(StageProgressText(Stage::VIS, 45), "VIS 45%");
  EXPECT_EQ(StageProgressText(Stage::VIS, 45, seconds(120)), "VIS 45% - about 2 min left");
  EXPECT_EQ(StageProgressText(Stage::QBSP, 99, seconds(4)), "QBSP 99% - about 10 s left");
  // A full mark is the tool finishing, not a pace.
  EXPECT_EQ(StageProgressText(Stage::Light, 100, seconds(0)), "Light 100%");
}

// Two percent a second: once the marks have moved for ten seconds (at about
// 20%) the bar adds some 40 seconds left; before that it tells the percent
// alone.
TEST_F(BuildRunTest, TheTimeLeftFollowsTheMarksOnceTheyHaveMovedForTenSeconds) {
  Stages(true, false, false);
  std::string marks;
  for (int percent = 0; percent <= 24; percent += 2) {
    marks += (marks.empty() ? "" : ",") + std::to_string(percent);
  }
  Tools({{"qbsp.create", "bsp,prt"}, {"qbsp.percent_list", marks}, {"qbsp.percent_ms", "1000"}});
  RunBuild(view);

  const QRegularExpression text(R"(^stage progress \d+ QBSP (\d+)%( - about (\d+) s left)?$)");
  int withTimeLeft = 0;
  for (const std::string& entry : view.CallsStartingWith("stage progress")) {
    SCOPED_TRACE(entry);
    const QRegularExpressionMatch match = text.match(QString::fromStdString(entry));
    ASSERT_TRUE(match.hasMatch());
    const int percent = match.captured(1).toInt();
    if (match.captured(2).isEmpty()) {
      // Nine seconds or less since the first mark: no pace yet.
      EXPECT_LE(percent, 20);
      continue;
    }
    ++withTimeLeft;
    EXPECT_GE(percent, 18);
    // (100 - p) / 2 seconds, less the time since the mark, in tens.
    EXPECT_GE(match.captured(3).toInt(), 30);
    EXPECT_LE(match.captured(3).toInt(), 50);
  }
  EXPECT_GE(withTimeLeft, 1);
}

}  // namespace
}  // namespace kiln::test
