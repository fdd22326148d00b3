#pragma once
// The settings file: one INI text beside the executable, read and written one
// value at a time. Nothing is cached; every call goes to the file.
#include <string>

namespace kiln {

inline constexpr const char* kPreferences = "Preferences";
inline constexpr const char* kPositions = "Positions";

// The executable's path with its extension replaced by ".INI".
std::string SettingsFilePath();
bool SettingsFileExists();

// The stored value, or def when the file, section or key is missing.
// Section and key match regardless of letter case; at most 1023 characters.
std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def);
// Stores the value, creating file, section or entry as needed. The file is
// replaced atomically. Throws InOutError "Unable to write to <path>".
void WriteSetting(const std::string& section, const std::string& key, const std::string& value);

std::string BoolToText(bool flag);
bool TextToBool(const std::string& text);  // exactly "True"
// TextToBool(ReadSetting("Preferences", key, "False")).
bool ReadBoolSetting(const std::string& key);

}  // namespace kiln
