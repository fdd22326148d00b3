// SPDX-License-Identifier: GPL-3.0-or-later
// The integer parser of VISLevel and placement numbers: it takes exactly an
// optional sign and decimal digits that fit 32 bits, gives the number the C
// library reads, and a refusal names the whole text, NUL bytes included.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "fuzz/check.h"
#include "util/base/errors.h"
#include "util/base/intparse.h"

namespace {

bool SignAndDigits(const std::string& text) {
  std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool FitsInt(const std::string& text) {
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0 && value >= INT_MIN && value <= INT_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = kiln::fuzz::Text(data, size);
  try {
    const int value = kiln::StrToInt(text);
    FUZZ_CHECK(SignAndDigits(text) && FitsInt(text));
    FUZZ_CHECK(std::strtoll(text.c_str(), nullptr, 10) == value);
    FUZZ_CHECK(kiln::StrToInt(std::to_string(value)) == value);
  } catch (const kiln::ConvertError& error) {
    FUZZ_CHECK(!SignAndDigits(text) || !FitsInt(text));
    FUZZ_CHECK(error.Message() == "'" + text + "' is not a valid integer value");
  }
  return 0;
}
