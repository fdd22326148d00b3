// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file: one INI text beside the executable, read and written one
// value at a time. Nothing is cached; every call goes to the file.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kiln {

inline constexpr const char* kPreferences = "Preferences";
inline constexpr const char* kPositions = "Positions";

// The executable's path with its extension replaced by ".INI".
std::string SettingsFilePath();
bool SettingsFileExists();

// Whether two section or key names are one, as the file matches them: ASCII
// letter case aside.
bool SameSettingName(std::string_view a, std::string_view b);

// The stored value, or def when the file, section or key is missing.
// Section and key match regardless of letter case; at most 1023 characters.
std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def);
// Stores the value, creating file, section or entry as needed. The file is
// replaced atomically, or written in place when its folder takes no new file
// but the file itself is writable. Writers in other processes are kept out by
// an advisory lock on the file's folder for the whole read-modify-replace.
// Throws InOutError "Unable to write to <path>".
void WriteSetting(const std::string& section, const std::string& key, const std::string& value);

struct SettingWrite {
  std::string section;
  std::string key;
  std::string value;
};
// The writes in their order, as one replace of the file: the result is the
// file that one WriteSetting per entry would leave, and a failure changes
// nothing at all.
void WriteSettings(const std::vector<SettingWrite>& writes);
// The same, after taking out the named sections (letter case aside), header
// and entries, in the same one replace.
void WriteSettings(const std::vector<SettingWrite>& writes,
                   const std::vector<std::string>& removedSections);
// The names of the file's sections in their order, as the headers spell them;
// empty when there is no file.
std::vector<std::string> SettingsSections();

// The file as it stands at one moment, read once, for a reader that needs
// many values of that moment (all the profiles at once); its reads follow
// ReadSetting's rules. It is dropped after the one use: nothing is kept
// between two operations.
class SettingsSnapshot {
 public:
  SettingsSnapshot();
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& def) const;
  std::vector<std::string> Sections() const;

 private:
  struct Lines;
  std::shared_ptr<const Lines> lines_;  // none when the file cannot be read
};

// Values that reads take in place of the file's from now on, for a run that
// must not change the file (the terminal face's --profile); empty: none.
// Writes still go to the file.
void OverrideSettings(const std::vector<SettingWrite>& values);

std::string BoolToText(bool flag);
bool TextToBool(const std::string& text);  // exactly "True"
// TextToBool(ReadSetting("Preferences", key, "False")).
bool ReadBoolSetting(const std::string& key);

}  // namespace kiln
