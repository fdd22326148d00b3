// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/settings/profiles.h"

#include <algorithm>
#include <cstdio>

#include "util/settings/defaults.h"
#include "util/settings/keys.h"

namespace kiln {

namespace {

// Strips spaces and tabs only, as the settings file does around names; text of nothing but blanks
// gives an empty string.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string SectionOf(const std::string& name) {
  return kProfileSectionPrefix + name;
}

// The profile names the file's sections give, in their order.
std::vector<std::string> StoredNames(const SettingsSnapshot& file) {
  std::vector<std::string> names;
  const std::string prefix = kProfileSectionPrefix;
  for (const std::string& section : file.Sections()) {
    // The prefix is matched without regard to case, so "[profile Fast]" also yields "Fast".
    if (section.size() <= prefix.size() ||
        !SameSettingName(section.substr(0, prefix.size()), prefix)) {
      continue;
    }
    const std::string name = section.substr(prefix.size());
    // Headers "[Profile Fast]" and "[profile FAST]" count as one profile. The first spelling is
    // kept, and its section is the one StoredValues reads, because a lookup stops at the first
    // matching header.
    const bool seen = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& n) { return SameSettingName(n, name); });
    if (!seen) names.push_back(name);
  }
  return names;
}

// Walks ProfileKeys(), so the result has one value per key in that order, with the Normal value
// where the section lacks the key.
ProfileValues StoredValues(const SettingsSnapshot& file, const std::string& name) {
  ProfileValues values;
  for (const ProfileKey& key : ProfileKeys()) {
    values.push_back(file.Read(SectionOf(name), key.key, key.normal));
  }
  return values;
}

ProfileValues KeyValues(const SettingsSnapshot& file, const ProfileValues& gaps) {
  // No stored value holds a line break, so this default means "missing".
  const std::string missing = "\n";
  ProfileValues values;
  const auto& keys = ProfileKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string value = file.Read(kPreferences, keys[i].key, missing);
    // A key present with an empty value counts as stored and stays empty. Only a missing key falls
    // back, first to gaps and then, where gaps is too short, to runDefault.
    values.push_back(value != missing ? value : i < gaps.size() ? gaps[i] : keys[i].runDefault);
  }
  return values;
}

// Changed names are compared exactly, case included; a pair that matches no key has no effect.
ProfileValues NormalWith(const std::vector<std::pair<std::string, std::string>>& changes) {
  ProfileValues values;
  for (const ProfileKey& key : ProfileKeys()) {
    std::string value = key.normal;
    for (const auto& [changed, to] : changes) {
      if (changed == key.key) value = to;
    }
    values.push_back(value);
  }
  return values;
}

}  // namespace

// The order of this list is what ties a ProfileValues entry to its key, so values are exchanged by
// index everywhere below.
const std::vector<ProfileKey>& ProfileKeys() {
  static const std::vector<ProfileKey> keys = [] {
    std::vector<ProfileKey> made;
    made.reserve(keys::kProfileKeys.size());
    // Normal is today's options: what the dialog shows for a missing key.
    for (const SettingKey* key : keys::kProfileKeys) {
      made.push_back({key->name, key->dialogDefault.text, key->readDefault.text});
    }
    return made;
  }();
  return keys;
}

const std::vector<Profile>& ShippedProfiles() {
  static const std::vector<Profile> shipped = {
      {"Fast", NormalWith({{"FastVIS", "True"}})},
      {kNormalProfile, NormalWith({})},
      {"Final", NormalWith({{"LightOptions", "-extra4 -bounce -soft -dirt"}, {"VISLevel", "4"}})},
  };
  return shipped;
}

ProfileBook ProfileBook::Shipped() {
  ProfileBook book;
  book.profiles_ = ShippedProfiles();
  book.active_ = kNormalProfile;
  return book;
}

// The order matters: the profiles come first, then the active name is resolved against them, and
// last the Preferences values are laid over that one profile.
ProfileBook ProfileBook::Load() {
  // One read of the file: every value of one moment.
  const SettingsSnapshot file;
  ProfileBook book;
  const auto names = StoredNames(file);
  if (names.empty()) {
    book = Shipped();
  } else {
    for (const std::string& name : names) {
      book.profiles_.push_back({name, StoredValues(file, name)});
    }
    book.inFile_ = true;
  }
  const std::string active =
      file.Read(keys::kProfile.section, keys::kProfile.name, keys::kProfile.readDefault.Value());
  // A hand-edited name that has no section of its own becomes one, so the
  // options the keys hold are not lost at the next switch.
  if (!book.Find(active)) book.profiles_.push_back({active, NormalWith({})});
  // Takes the spelling of the profile found: a stored "fast" becomes "Fast" when the section is
  // "[Profile Fast]".
  book.active_ = book.Find(active)->name;
  Profile& current = book.Named(book.active_);
  current.values = KeyValues(file, current.values);
  return book;
}

// The pointer goes into profiles_, so adding or removing a profile can invalidate it.
const Profile* ProfileBook::Find(const std::string& name) const {
  const auto at = std::find_if(profiles_.begin(), profiles_.end(),
                               [&](const Profile& p) { return SameSettingName(p.name, name); });
  return at == profiles_.end() ? nullptr : &*at;
}

// The changing methods call this before they touch anything, so an unknown name throws with the
// book unchanged.
Profile& ProfileBook::Named(const std::string& name) {
  const auto at = std::find_if(profiles_.begin(), profiles_.end(),
                               [&](const Profile& p) { return SameSettingName(p.name, name); });
  if (at == profiles_.end()) throw ProfileError("There is no profile named \"" + name + "\".");
  return *at;
}

// Relies on active_ naming a held profile. Load and Shipped establish that, and Rename and Remove
// move active_ along when its profile changes.
const Profile& ProfileBook::ActiveProfile() const {
  return *Find(active_);
}

// Returns the name to store, so callers must use the result and not their argument. A trailing
// blank would not survive anyway, since header names are trimmed when read back.
std::string ProfileBook::NewName(const std::string& name, const Profile* renamed) const {
  std::string trimmed = Trimmed(name);
  if (trimmed.empty()) throw ProfileError("A profile needs a name.");
  // The name is part of a section header, which ends at its "]".
  if (trimmed.find_first_of("[]\r\n") != std::string::npos) {
    throw ProfileError("A profile's name cannot hold \"[\" or \"]\".");
  }
  const Profile* same = Find(trimmed);
  // Compares identity, so renamed must point into this book. It lets a profile take its own name
  // in other letter case, such as "fast" to "Fast".
  if (same && same != renamed) {
    throw ProfileError("There is already a profile named \"" + same->name + "\".");
  }
  return trimmed;
}

void ProfileBook::Select(const std::string& name) {
  active_ = Named(name).name;
}

// The values need one entry per ProfileKeys() entry, because Writes indexes them by key position.
void ProfileBook::SetValues(const std::string& name, const ProfileValues& values) {
  Named(name).values = values;
}

void ProfileBook::SaveAs(const std::string& name, const ProfileValues& values) {
  const std::string checked = NewName(name);
  profiles_.push_back({checked, values});
  active_ = checked;
}

void ProfileBook::Rename(const std::string& from, const std::string& to) {
  Profile& profile = Named(from);
  const std::string checked = NewName(to, &profile);
  // Must run before the name is overwritten, since the old name is what active_ is compared with.
  if (SameSettingName(active_, profile.name)) active_ = checked;
  profile.name = checked;
}

void ProfileBook::Clone(const std::string& from, const std::string& to) {
  const ProfileValues values = Named(from).values;
  profiles_.push_back({NewName(to), values});
}

void ProfileBook::Remove(const std::string& name) {
  const Profile& profile = Named(name);
  if (profiles_.size() == 1) throw ProfileError("The last profile cannot be deleted.");
  // Worked out before the erase, after which the reference no longer denotes the removed profile.
  const bool wasActive = SameSettingName(profile.name, active_);
  // The distance from the start of the vector is the index: the third profile gives 2.
  profiles_.erase(profiles_.begin() + (&profile - profiles_.data()));
  if (wasActive) active_ = profiles_.front().name;
}

// The active profile's values go out twice, to Preferences and to its own section. With n keys and
// three profiles that makes n + 1 + 3n writes.
std::vector<SettingWrite> ProfileBook::Writes() const {
  std::vector<SettingWrite> writes;
  const auto& keys = ProfileKeys();
  const Profile& active = ActiveProfile();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    writes.push_back({kPreferences, keys[i].key, active.values[i]});
  }
  writes.push_back(KeyWrite(keys::kProfile, active.name));
  for (const Profile& profile : profiles_) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      writes.push_back({SectionOf(profile.name), keys[i].key, profile.values[i]});
    }
  }
  return writes;
}

// Reads the names from the file as it is now, not from the book, so the section of a profile
// renamed or removed in memory goes away too.
std::vector<std::string> ProfileBook::ReplacedSections() const {
  std::vector<std::string> sections;
  for (const std::string& name : StoredNames(SettingsSnapshot())) {
    sections.push_back(SectionOf(name));
  }
  return sections;
}

// Writes are applied in order, so the book's own value wins over an entry for the same key in
// before. The old profile sections are removed ahead of all of them.
void ProfileBook::Store(const std::vector<SettingWrite>& before) const {
  std::vector<SettingWrite> writes = before;
  const auto own = Writes();
  writes.insert(writes.end(), own.begin(), own.end());
  WriteSettings(writes, ReplacedSections());
}

std::vector<std::string> ProfileNames() {
  std::vector<std::string> names;
  // The book needs a name of its own: Profiles() returns a reference into it that the loop uses.
  const ProfileBook book = ProfileBook::Load();
  for (const Profile& profile : book.Profiles()) names.push_back(profile.name);
  return names;
}

std::string ActiveProfileName() {
  return ProfileBook::Load().Active();
}

// Suppose Normal is active and Preferences holds VISLevel 2. Load puts the 2 into Normal, Select
// moves to Final, and Store writes 2 to Normal's section and Final's own value to Preferences. An
// unknown name throws before Store, leaving the file alone.
void SwitchProfile(const std::string& name) {
  ProfileBook book = ProfileBook::Load();
  book.Select(name);
  book.Store();
}

void UseProfileWithoutStoring(const std::string& name) {
  const ProfileBook book = ProfileBook::Load();
  const Profile* profile = book.Find(name);
  if (!profile) {
    std::string known;
    for (const Profile& p : book.Profiles()) known += (known.empty() ? "" : ", ") + p.name;
    throw ProfileError("unknown profile '" + name + "' (the profiles are " + known + ")");
  }
  std::vector<SettingWrite> values;
  const auto& keys = ProfileKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    values.push_back({kPreferences, keys[i].key, profile->values[i]});
  }
  // Replaces the whole list of earlier overrides; later reads of these keys find the overrides
  // before the file.
  OverrideSettings(values);
}

// "My map" becomes "%4Dy%20map". Since "%" is itself escaped, "a%20b" becomes "a%2520b" and cannot
// collide with "a b".
std::string MapProfileKey(const std::string& map) {
  std::string key;
  for (const char c : map) {
    // Unsigned, so that a byte above 0x7f is not negative: it fails the range test and prints as
    // two hex digits.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = byte > ' ' && byte < 0x7f && c != '%' && c != '=' && c != '[' && c != ']' &&
                       c != ';' && !(c >= 'A' && c <= 'Z');
    if (plain) {
      key += c;
      continue;
    }
    // Holds "%", two digits and the terminating zero.
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    key += escaped;
  }
  return key;
}

// Stores only the name. The section does not start with the profile prefix, so ProfileBook::Store
// leaves it in place.
void RememberProfileForMap(const std::string& map) {
  WriteSetting(kMapProfilesSection, MapProfileKey(map), ActiveProfileName());
}

std::optional<std::string> ProfileForMap(const std::string& map) {
  const std::string name = ReadSetting(kMapProfilesSection, MapProfileKey(map), "");
  if (name.empty()) return std::nullopt;
  const ProfileBook book = ProfileBook::Load();
  const Profile* profile = book.Find(name);
  // The remembered profile may have been renamed or removed since; the map then counts as having
  // none.
  if (!profile) return std::nullopt;
  return profile->name;
}

}  // namespace kiln
