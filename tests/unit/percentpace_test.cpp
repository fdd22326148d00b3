// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/percentpace.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace kiln::test {
namespace {

using std::chrono::seconds;
using Clock = PercentPace::Clock;

// The time left is the percent still to go at the pace between the first mark and the latest, less
// the seconds since the latest came. With 0 at second 0 and 50 at second 20, the other half needs
// 20 s; asked at second 25 that leaves 15. A lower mark drops the earlier ones: 5 at second 21 and
// 10 at second 25 span only four seconds, so there is no answer yet.
TEST(PercentPace, TheTimeLeftFollowsThePaceOnceTheMarksHaveMovedForTenSeconds) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> marks;  // percent, second it came
    int now;                                 // the second asked at
    std::optional<long long> left;
  } cases[] = {
      {"no mark", {}, 5, std::nullopt},
      {"one mark", {{10, 0}}, 30, std::nullopt},
      {"moved for less than ten seconds", {{0, 0}, {5, 9}}, 9, std::nullopt},
      {"a steady pace after ten seconds", {{0, 0}, {5, 5}, {10, 10}}, 10, 90},
      {"the time since the latest mark counts", {{0, 0}, {10, 10}}, 14, 86},
      {"marks that have not moved", {{40, 0}, {40, 20}}, 20, std::nullopt},
      {"a mark written again keeps the moment it first came", {{0, 0}, {50, 20}, {50, 25}}, 25, 15},
      {"never below nothing", {{0, 0}, {50, 10}}, 100, 0},
      {"a lower mark starts the count anew",
       {{0, 0}, {90, 20}, {5, 21}, {10, 25}},
       25,
       std::nullopt},
      {"and the new count settles in its turn", {{0, 0}, {90, 20}, {0, 30}, {20, 40}}, 40, 40},
  };
  const Clock::time_point start{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PercentPace pace;
    // Every moment is handed in as an offset from one fixed start, so no row has to wait for real
    // time.
    for (const auto& [percent, at] : c.marks) pace.Mark(percent, start + seconds(at));
    const auto left = pace.Left(start + seconds(c.now));
    // Must stop the test on a mismatch, since the lines below dereference c.left whenever left has
    // a value.
    ASSERT_EQ(left.has_value(), c.left.has_value());
    if (left) {
      EXPECT_EQ(left->count(), *c.left);
    }
  }
}

// Seconds round up to the next ten and never show less than 10, so 11 gives 20 and 51 already
// gives a minute. Minutes round to the nearest with halves going up: 89 s is 1 min, 90 s is 2. The
// hour is split off after rounding, so 3570 s, or 59.5 minutes, becomes "1 h" and not "60 min".
TEST(PercentPace, TheTextRoundsToWhatAPersonWouldSay) {
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {
      {0, "about 10 s left"},       {4, "about 10 s left"},
      {11, "about 20 s left"},      {50, "about 50 s left"},
      {51, "about 1 min left"},     {89, "about 1 min left"},
      {90, "about 2 min left"},     {150, "about 3 min left"},
      {3570, "about 1 h left"},     {3600 + 5 * 60, "about 1 h 5 min left"},
      {7 * 3600, "about 7 h left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeLeftText(seconds(c.seconds)), c.text) << c.seconds;
  }
}

}  // namespace
}  // namespace kiln::test
