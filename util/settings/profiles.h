// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compile profiles: named sets of the options that decide a build. The
// Preferences keys always hold the active profile's values, so every reader
// of them goes on reading them there; each profile keeps its own copy in a
// section "Profile <name>" of the same settings file.
#include <optional>
#include <string>
#include <vector>

#include "util/base/errors.h"
#include "util/settings/defaults.h"
#include "util/settings/settings.h"

namespace kiln {

// The last profile used for each map, under the map's name (MapProfileKey).
inline constexpr const char* kMapProfilesSection = "MapProfiles";
inline constexpr const char* kProfileSectionPrefix = "Profile ";
inline constexpr const char* kNormalProfile = kDefaultProfile;

struct ProfileKey {
  const char* key;         // as the Preferences section spells it
  const char* normal;      // the value of the shipped "Normal" profile
  const char* runDefault;  // what a reader of the key takes when it is missing
};
// The stages' switches, their option texts, the VIS level and the mod folder.
const std::vector<ProfileKey>& ProfileKeys();

// One value per ProfileKeys() entry, in that order.
using ProfileValues = std::vector<std::string>;

struct Profile {
  std::string name;
  ProfileValues values;
  bool operator==(const Profile&) const = default;
};

// A name the user gave that cannot be used, or one that names no profile.
class ProfileError : public KilnError {
 public:
  using KilnError::KilnError;
};

// "Fast", "Normal" and "Final", for today's tools.
const std::vector<Profile>& ShippedProfiles();

// The profiles as one whole, changed in memory and stored in one write.
class ProfileBook {
 public:
  // As the settings file holds them, or the shipped three when it holds
  // none. The active profile takes the values of the Preferences keys, which
  // are what a run uses; where a key is missing it keeps its own value.
  static ProfileBook Load();
  // The shipped three with Normal active, as a first run has them.
  static ProfileBook Shipped();

  const std::vector<Profile>& Profiles() const { return profiles_; }
  // Whether the settings file held profiles when the book was loaded.
  bool InFile() const { return inFile_; }
  const std::string& Active() const { return active_; }
  const Profile& ActiveProfile() const;
  // Letter case aside, as section names are matched; nullptr when unknown.
  const Profile* Find(const std::string& name) const;

  // Each throws ProfileError, with a message for the user, and then changes
  // nothing.
  void Select(const std::string& name);
  void SetValues(const std::string& name, const ProfileValues& values);
  // A new profile holding the values; it becomes the active one.
  void SaveAs(const std::string& name, const ProfileValues& values);
  void Rename(const std::string& from, const std::string& to);
  // A copy under the new name; the active profile stays.
  void Clone(const std::string& from, const std::string& to);
  // Not the last one. Removing the active one makes the first left active.
  void Remove(const std::string& name);

  // The Preferences keys from the active profile, its name, and a section
  // per profile; every profile section of the file is replaced by them.
  std::vector<SettingWrite> Writes() const;
  std::vector<std::string> ReplacedSections() const;
  // Writes() as one replace of the settings file, after the extra writes.
  void Store(const std::vector<SettingWrite>& before = {}) const;

 private:
  Profile& Named(const std::string& name);
  std::string NewName(const std::string& name, const Profile* renamed = nullptr) const;

  std::vector<Profile> profiles_;
  std::string active_;
  bool inFile_ = false;
};

// What both faces know: the file's profiles, or the shipped three while it
// holds none.
std::vector<std::string> ProfileNames();
std::string ActiveProfileName();
// Makes the named profile the active one; the one that was active keeps
// what the keys held. Throws ProfileError for an unknown name.
void SwitchProfile(const std::string& name);
// The named profile's values as overrides of the Preferences keys
// (OverrideSettings), the file left as it is. Throws ProfileError for an
// unknown name.
void UseProfileWithoutStoring(const std::string& name);

// The key under which a map's profile is remembered: the map's name with
// the characters that a key cannot hold, and capitals (keys match without
// regard to case), written as %XX.
std::string MapProfileKey(const std::string& map);
// Remembers the active profile as the map's last one.
void RememberProfileForMap(const std::string& map);
// The known profile last used for the map, if any.
std::optional<std::string> ProfileForMap(const std::string& map);

}  // namespace kiln
