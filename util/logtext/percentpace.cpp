// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/percentpace.h"

#include <cmath>

namespace kiln {

namespace {
// Mark keeps the two ends of the current count, Left extends the pace between them to 100, and
// TimeLeftText puts the result into words.
constexpr int kFull = 100;
}  // namespace

void PercentPace::Mark(int percent, Clock::time_point now) {
  // After a restart both ends are the same mark, so Left gives nothing until a higher one comes.
  if (!first_ || percent < latest_.percent) {
    first_ = Seen{percent, now};
    latest_ = *first_;
    return;
  }
  // A mark written again is no news: the pace runs to when it first came.
  if (percent == latest_.percent) return;
  latest_ = {percent, now};
}

std::optional<std::chrono::seconds> PercentPace::Left(Clock::time_point now) const {
  // This also keeps the divisor below above zero.
  if (!first_ || latest_.percent <= first_->percent) return std::nullopt;
  const auto moving = latest_.at - first_->at;
  if (moving < kSettle) return std::nullopt;
  const double perPercent =
      std::chrono::duration<double>(moving).count() / (latest_.percent - first_->percent);
  const double sinceLatest = std::chrono::duration<double>(now - latest_.at).count();
  // 20% at 0 s and 40% at 30 s make 1.5 s per percent: 90 s left at the latest mark, 80 s ten
  // seconds later.
  const double left = perPercent * (kFull - latest_.percent) - sinceLatest;
  return std::chrono::seconds(left > 0 ? std::llround(left) : 0);
}

std::string TimeLeftText(std::chrono::seconds left) {
  const long long s = left.count();
  if (s <= 50) {
    // In tens, rounded up: "about 0 s" would read as done.
    return "about " + std::to_string(s <= 10 ? 10 : (s + 9) / 10 * 10) + " s left";
  }
  // To the nearest minute: 51 s gives 1, and 3570 s already gives 60, so "about 1 h left".
  const long long minutes = (s + 30) / 60;
  if (minutes < 60) return "about " + std::to_string(minutes) + " min left";
  const long long hours = minutes / 60;
  const long long rest = minutes % 60;
  return "about " + std::to_string(hours) + " h" +
         (rest ? " " + std::to_string(rest) + " min" : std::string()) + " left";
}

}  // namespace kiln
