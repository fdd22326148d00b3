// SPDX-License-Identifier: GPL-3.0-or-later
// The placement text of a window: what parses comes back the same through
// its own text, a refusal names a piece of the text whole, and a placement
// written as text reads back as it was.
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "util/base/errors.h"
#include "util/settings/placement.h"

namespace {

constexpr const char* kRefusal = "' is not a valid integer value";

void ParsedTextSurvivesARoundTrip(const std::string& text) {
  try {
    const kiln::TFormPlacement placement = kiln::TextToPlacement(text);
    FUZZ_CHECK(kiln::TextToPlacement(kiln::PlacementToText(placement)) == placement);
  } catch (const kiln::ConvertError& error) {
    const std::string& message = error.Message();
    const std::size_t tail = std::strlen(kRefusal);
    FUZZ_CHECK(message.size() >= tail + 1 && message.front() == '\'');
    FUZZ_CHECK(message.compare(message.size() - tail, tail, kRefusal) == 0);
    FUZZ_CHECK(text.find(message.substr(1, message.size() - tail - 1)) != std::string::npos);
  }
}

// The state is one digit, the first character of the text.
void WrittenPlacementReadsBack(const std::uint8_t* data, std::size_t size) {
  std::int32_t numbers[5] = {};
  if (size < sizeof numbers) return;
  std::memcpy(numbers, data, sizeof numbers);
  kiln::TFormPlacement placement{
      numbers[0], numbers[1], numbers[2], numbers[3],
      static_cast<std::int32_t>(static_cast<std::uint32_t>(numbers[4]) % 10)};
  if (placement.StateCode == 2) placement = kiln::TFormPlacement{0, 0, 0, 0, 2};
  FUZZ_CHECK(kiln::TextToPlacement(kiln::PlacementToText(placement)) == placement);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ParsedTextSurvivesARoundTrip(kiln::fuzz::Text(data, size));
  WrittenPlacementReadsBack(data, size);
  return 0;
}
