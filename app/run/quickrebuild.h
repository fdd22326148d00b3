// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick rebuild: when only a map's entities changed since its last full
// build, QBSP can rewrite just the level's entities (-onlyents) and keep its
// geometry, visibility and portal file, so VIS need not run again. What a
// level was built from is kept as a fingerprint beside the level.
#include <cstdint>
#include <optional>
#include <string>

namespace kiln {

struct MapFile;

inline constexpr const char* kQuickRebuildStatus = "Entities changed - quick rebuild...";
inline constexpr const char* kQuickRebuildFailedStatus =
    "QBSP could not rebuild only the entities - full build...";
inline constexpr const char* kVisibilityKeptStatus = "Keeping the level's visibility...";
// The whole VIS log of a quick rebuild.
inline constexpr const char* kVisibilityKeptLine =
    "Only entities changed: the level's visibility was kept from the last full build.\n";

// Every brush in file order, world and brush entities, with each brush
// entity's place among them and its class (QBSP folds some classes into the
// world); comments and layout do not count. Point entities and the other keys
// are what a quick rebuild may change.
std::string BrushDigest(const MapFile& map);

// A file's size and modification time, which tell whether it is still the
// one a build left.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const std::string& path);

struct BuildFingerprint {
  std::string brushes;  // BrushDigest
  std::string qbsp;     // executable, options and switches, as QBSP gets them
  std::string vis;      // executable, options and switches, as VIS gets them
  FileStamp bsp;
  FileStamp prt;
  bool operator==(const BuildFingerprint&) const = default;
};

// Where the fingerprint of the map's level is kept: beside the level.
std::string FingerprintPath(const std::string& map);

// What the map and the settings of the moment would build, with the stamps
// of the level and portal file there now; none when any of it cannot be
// told (no map file, one that does not read as a map, no level, no portal
// file, a VISLevel that is no number).
std::optional<BuildFingerprint> FingerprintNow(const std::string& map);
// The fingerprint kept for the map; none when there is none or it is damaged.
std::optional<BuildFingerprint> StoredFingerprint(const std::string& map);

// True when the next run of this map may be a quick rebuild: the settings
// allow it (QuickRebuild, all three stages on, Entities Only off) and the
// kept fingerprint matches the map, the settings and the files now.
bool QuickRebuildFits(const std::string& map);

// After a run that built and deployed the level without a failure: what it
// was built from is kept. Before every other run, and after a failed one,
// the fingerprint goes, so any doubt makes the next run a full build.
void RememberBuild(const std::string& map);
void ForgetBuild(const std::string& map);

}  // namespace kiln
