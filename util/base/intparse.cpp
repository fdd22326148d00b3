// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/base/intparse.h"

#include <charconv>

#include "util/base/errors.h"

namespace kiln {

int StrToInt(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  int value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // from_chars would take a second sign after "+"; a sign must be followed by a digit.
  if (first == last || ec != std::errc() || end != last ||
      (first != text.data() && *first == '-')) {
    throw ConvertError(FormatMessage("'%s' is not a valid integer value", text));
  }
  return value;
}

}  // namespace kiln
