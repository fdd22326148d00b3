// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/settings/keys.h"

#include <utility>

namespace kiln {

std::string ReadKey(const SettingKey& key) {
  // For kRunVis this asks for "RunVIS" and falls back to "False", where ReadKeyForDialog asks for
  // "RunVis" and falls back to "True".
  return ReadSetting(key.section, key.ReaderName(), key.readDefault.Value());
}

bool ReadFlag(const SettingKey& key) {
  // A missing kQuickRebuild gives true, since its readDefault is "True".
  return TextToBool(ReadKey(key));
}

std::string ReadKeyForDialog(const SettingKey& key) {
  return ReadSetting(key.section, key.name, key.dialogDefault.Value());
}

void WriteKey(const SettingKey& key, const std::string& value) {
  WriteSetting(key.section, key.name, value);
}

SettingWrite KeyWrite(const SettingKey& key, std::string value) {
  return {key.section, key.name, std::move(value)};
}

}  // namespace kiln
