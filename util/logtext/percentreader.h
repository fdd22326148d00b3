// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the percent marks the compile tools print while they work ("[ 45%]",
// "[100%]", each rewritten in place after a carriage return) and keeps the
// newest. A mark may come cut in two by the end of a read.
#include <optional>
#include <string_view>

#include "util/logtext/logfollower.h"

namespace kiln {

class PercentReader final : public LogReader {
 public:
  void Read(std::string_view bytes) override;
  // A log read from its start again has shown no mark yet.
  void Restart() override;
  // A mark cut by the gap is not a mark; the newest one stays.
  void Gap() override;

  // The newest whole mark read, 0 to 100; none before the first.
  std::optional<int> Latest() const { return latest_; }

 private:
  enum class State { Outside, Blanks, Digits, Percent };
  void ReadByte(char c);

  State state_ = State::Outside;
  int blanks_ = 0;
  int digits_ = 0;
  int value_ = 0;
  std::optional<int> latest_;
};

}  // namespace kiln
