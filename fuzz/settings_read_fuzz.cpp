// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one value from any file: at most 1023 characters or the default,
// and the file stays as it was.
#include <string>

#include "fuzz/check.h"
#include "fuzz/settingsfile.h"
#include "util/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = kiln::fuzz::Text(data, size);
  const std::string section = kiln::fuzz::TakeField(text);
  const std::string key = kiln::fuzz::TakeField(text);
  kiln::fuzz::SeedSettings(text);
  const std::string fallback(2000, '\x01');  // longer than any value read
  const std::string value = kiln::ReadSetting(section, key, fallback);
  FUZZ_CHECK(value == fallback || value.size() <= 1023);
  kiln::ReadBoolSetting(key);
  FUZZ_CHECK(kiln::fuzz::SettingsBytes() == text);
  return 0;
}
