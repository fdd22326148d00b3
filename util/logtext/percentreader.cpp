// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/percentreader.h"

namespace kiln {

namespace {
// "[" blanks, one to three digits, "%]": the blanks pad the number to three
// places, so more than three of them is something else.
constexpr int kMostBlanks = 3;
constexpr int kMostDigits = 3;
constexpr int kFull = 100;
}  // namespace

void PercentReader::Read(std::string_view bytes) {
  for (const char c : bytes) ReadByte(c);
}

void PercentReader::Restart() {
  Gap();
  latest_.reset();
}

void PercentReader::Gap() {
  state_ = State::Outside;
}

void PercentReader::ReadByte(char c) {
  const bool digit = c >= '0' && c <= '9';
  switch (state_) {
    case State::Outside:
      break;
    case State::Blanks:
      if (c == ' ' && blanks_ < kMostBlanks) {
        ++blanks_;
        return;
      }
      [[fallthrough]];
    case State::Digits:
      if (digit && digits_ < kMostDigits) {
        value_ = value_ * 10 + (c - '0');
        ++digits_;
        state_ = State::Digits;
        return;
      }
      if (c == '%' && digits_ > 0) {
        state_ = State::Percent;
        return;
      }
      break;
    case State::Percent:
      if (c == ']' && value_ <= kFull) latest_ = value_;
      break;
  }
  state_ = State::Outside;
  if (c == '[') {
    state_ = State::Blanks;
    blanks_ = 0;
    digits_ = 0;
    value_ = 0;
  }
}

}  // namespace kiln
