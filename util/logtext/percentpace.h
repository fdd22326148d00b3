// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long a tool has left, from the pace of its percent marks. The moments
// are the caller's, so a test can hand it a clock of its own.
#include <chrono>
#include <optional>
#include <string>

namespace kiln {

class PercentPace {
 public:
  using Clock = std::chrono::steady_clock;
  // Marks that have moved for less than this say little about the pace.
  static constexpr std::chrono::seconds kSettle{10};

  // A mark read at the moment now. A mark lower than the last one starts a
  // new count (a tool that counts each of its steps from 0).
  void Mark(int percent, Clock::time_point now);
  // The time left at now, at the pace from the first mark to the latest;
  // nothing until the marks have moved for kSettle.
  std::optional<std::chrono::seconds> Left(Clock::time_point now) const;

 private:
  struct Seen {
    int percent;
    Clock::time_point at;
  };
  std::optional<Seen> first_;
  Seen latest_{0, {}};
};

// "about 40 s left", "about 2 min left", "about 1 h 5 min left".
std::string TimeLeftText(std::chrono::seconds left);

}  // namespace kiln
