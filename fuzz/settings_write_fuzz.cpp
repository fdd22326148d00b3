// SPDX-License-Identifier: GPL-3.0-or-later
// Writing values into any file: the other lines stay byte for byte, a value
// written under a well-formed name reads back, and a batch leaves what the
// same writes one at a time leave.
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/settingsfile.h"
#include "util/settings/settings.h"

namespace {

using kiln::fuzz::Line;

constexpr const char* kBlanks = " \t";

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string SingleLine(std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return value;
}

// What a read gives for a stored value: no blanks at its ends, no enclosing
// pair of quote marks, at most 1023 characters.
std::string AsRead(const std::string& value) {
  std::string read = Trim(SingleLine(value));
  if (read.size() >= 2 && (read.front() == '"' || read.front() == '\'') &&
      read.back() == read.front()) {
    read = read.substr(1, read.size() - 2);
  }
  return read.substr(0, 1023);
}

// Names a read can find again: the file's own syntax cannot take them apart.
bool WellFormed(const std::string& section, const std::string& key) {
  return section == Trim(section) && section.find_first_of("]\r\n") == std::string::npos &&
         key == Trim(key) && key.find_first_of("=\r\n") == std::string::npos &&
         (key.empty() || key[0] != '[');
}

// The write touched at most one old line, by mending its end or by putting
// the value after its first "=", and added only a blank line, the section's
// header and the entry.
void OtherLinesStay(const std::vector<Line>& before, const std::vector<Line>& after,
                    const std::string& section, const std::string& key, const std::string& value) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::vector<Line> oldMiddle(before.begin() + prefix, before.end() - suffix);
  std::vector<Line> newMiddle(after.begin() + prefix, after.end() - suffix);
  FUZZ_CHECK(oldMiddle.size() <= 1 && newMiddle.size() <= 4);
  const std::string written = SingleLine(value);
  if (oldMiddle.size() == 1) {
    FUZZ_CHECK(!newMiddle.empty());
    const Line& old = oldMiddle[0];
    const Line& now = newMiddle[0];
    const bool mended = now.text == old.text && old.end.empty() && now.end == "\r\n";
    const auto eq = old.text.find('=');
    const bool replaced = eq != std::string::npos &&
                          now.text == old.text.substr(0, eq + 1) + written && now.end == "\r\n" &&
                          newMiddle.size() == 1;
    FUZZ_CHECK(mended || replaced);
    newMiddle.erase(newMiddle.begin());
  }
  for (const Line& added : newMiddle) {
    FUZZ_CHECK(added.end == "\r\n");
    FUZZ_CHECK(added.text.empty() || added.text == "[" + section + "]" ||
               added.text == key + "=" + written);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = kiln::fuzz::Text(data, size);
  const std::string section = kiln::fuzz::TakeField(text);
  const std::string key = kiln::fuzz::TakeField(text);
  const std::string value = kiln::fuzz::TakeField(text);
  const std::string key2 = kiln::fuzz::TakeField(text);
  const std::string value2 = kiln::fuzz::TakeField(text);
  const std::string& file = text;

  kiln::fuzz::SeedSettings(file);
  kiln::WriteSetting(section, key, value);
  const std::string once = kiln::fuzz::SettingsBytes();
  // Names come from the program, never with line breaks; a value may hold them.
  if ((section + key).find_first_of("\r\n") == std::string::npos) {
    OtherLinesStay(kiln::fuzz::Lines(file), kiln::fuzz::Lines(once), section, key, value);
  }
  if (WellFormed(section, key)) {
    FUZZ_CHECK(kiln::ReadSetting(section, key, std::string(2000, '\x01')) == AsRead(value));
  }

  kiln::WriteSetting(kiln::kPositions, key2, value2);
  const std::string oneByOne = kiln::fuzz::SettingsBytes();
  kiln::fuzz::SeedSettings(file);
  kiln::WriteSettings({{section, key, value}, {kiln::kPositions, key2, value2}});
  // A name with a line break would write a section header of its own, which
  // the second of two single writes finds and one write of both does not;
  // the program's names never hold one.
  if ((section + key + key2).find_first_of("\r\n") == std::string::npos) {
    FUZZ_CHECK(kiln::fuzz::SettingsBytes() == oneByOne);
  }
  return 0;
}
