// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every key of the settings file: its section, its name and the default each
// kind of reader applies when it is missing. Readers and writers name a key
// through this table only.
#include <array>
#include <string>

#include "util/settings/defaults.h"
#include "util/settings/settings.h"

namespace kiln {

// A default is fixed text, or text worked out when it is read (a path under
// the user's home).
struct SettingDefault {
  const char* text = "";
  std::string (*computed)() = nullptr;
  std::string Value() const { return computed ? computed() : text; }
};

struct SettingKey {
  const char* section;
  // The spelling the preferences dialog reads and writes.
  const char* name;
  // What the run, the start-up and the window take for a missing key.
  SettingDefault readDefault;
  // What the preferences dialog fills in for a missing key.
  SettingDefault dialogDefault;
  // The run asks for one key under a second spelling; keys match without
  // regard to letter case, so both find the same entry.
  const char* readerName = nullptr;
  constexpr const char* ReaderName() const { return readerName ? readerName : name; }
};

inline constexpr const char* kNoPlacement = "Default";

namespace keys {

inline constexpr SettingDefault kFalse{"False"};
inline constexpr SettingDefault kTrue{"True"};
inline constexpr SettingDefault kEmpty{""};

inline constexpr SettingKey kRunQBSP{kPreferences, "RunQBSP", kFalse, kTrue};
inline constexpr SettingKey kQBSPEntOnly{kPreferences, "QBSPEntOnly", kFalse, kFalse};
inline constexpr SettingKey kLightRun{kPreferences, "LightRun", kFalse, kTrue};
inline constexpr SettingKey kQBSPVerbose{kPreferences, "QBSPVerbose", kFalse, kFalse};
inline constexpr SettingKey kLightExtra{kPreferences, "LightExtra", kFalse, kFalse};
inline constexpr SettingKey kRunVis{kPreferences, "RunVis", kFalse, kTrue, "RunVIS"};
inline constexpr SettingKey kFastVIS{kPreferences, "FastVIS", kFalse, kFalse};
inline constexpr SettingKey kProgStartComp{kPreferences, "ProgStartComp", kFalse, kFalse};
inline constexpr SettingKey kExitForVis{kPreferences, "ExitForVis", kFalse, kFalse};
inline constexpr SettingKey kRunQuakeAfter{kPreferences, "RunQuakeAfter", kFalse, kFalse};
inline constexpr SettingKey kQBSPExecutable{
    kPreferences, "QBSPExecutable", {kDefaultQBSPExecutable}, {kDefaultQBSPExecutable}};
inline constexpr SettingKey kQBSPComLine{kPreferences, "QBSPComLine", kEmpty, kEmpty};
inline constexpr SettingKey kLightOptions{kPreferences, "LightOptions", kEmpty, kEmpty};
inline constexpr SettingKey kVISOptions{kPreferences, "VISOptions", kEmpty, kEmpty};
inline constexpr SettingKey kQuakePath{
    kPreferences, "QuakePath", {"", &DefaultQuakePath}, {"", &DefaultQuakePath}};
inline constexpr SettingKey kQuakeCommand{
    kPreferences, "QuakeCommand", {kDefaultQuakeCommand}, {kDefaultQuakeCommand}};
inline constexpr SettingKey kVISLevel{kPreferences, "VISLevel", {"0"}, {"0"}};
inline constexpr SettingKey kLightExecutable{
    kPreferences, "LightExecutable", {kDefaultLightExecutable}, {kDefaultLightExecutable}};
inline constexpr SettingKey kVISExecutable{
    kPreferences, "VISExecutable", {kDefaultVISExecutable}, {kDefaultVISExecutable}};
// Empty: the folder of the game's executable.
inline constexpr SettingKey kGameFolder{kPreferences, "GameFolder", kEmpty, kEmpty};
inline constexpr SettingKey kModFolder{
    kPreferences, "ModFolder", {kDefaultModFolder}, {kDefaultModFolder}};
// The active profile's name; the profiles lie in sections of their own.
inline constexpr SettingKey kProfile{kPreferences, "Profile", {kDefaultProfile}, {kDefaultProfile}};
// Read by the run alone: "True" shows a leak's trace in the text viewer
// rather than in the leak view.
inline constexpr SettingKey kLeakInTextViewer{kPreferences, "LeakInTextViewer", kFalse, kFalse};

// The designer's loop: a quick rebuild when only entities changed, a run
// started by saving the map, one game at a time.
inline constexpr SettingKey kQuickRebuild{kPreferences, "QuickRebuild", kTrue, kTrue};
inline constexpr SettingKey kCompileOnSave{kPreferences, "CompileOnSave", kFalse, kFalse};
inline constexpr SettingKey kRestartGame{kPreferences, "RestartGame", kTrue, kTrue};

inline constexpr SettingKey kCurrentMap{kPreferences, "CurrentMap", kEmpty, kEmpty};
inline constexpr SettingKey kMainForm{kPositions, "MainForm", {kNoPlacement}, {kNoPlacement}};
inline constexpr SettingKey kPrefsForm{kPositions, "PrefsForm", {kNoPlacement}, {kNoPlacement}};

// The options the preferences dialog stores, in the order it stores them.
inline constexpr std::array<const SettingKey*, 24> kOptionKeys = {
    &kRunQBSP,        &kQBSPEntOnly,  &kLightRun,        &kQBSPVerbose,   &kLightExtra,
    &kRunVis,         &kFastVIS,      &kProgStartComp,   &kExitForVis,    &kRunQuakeAfter,
    &kQBSPExecutable, &kQBSPComLine,  &kLightOptions,    &kVISOptions,    &kQuakePath,
    &kQuakeCommand,   &kVISLevel,     &kLightExecutable, &kVISExecutable, &kGameFolder,
    &kModFolder,      &kQuickRebuild, &kCompileOnSave,   &kRestartGame};

// What a compile profile holds, in the order its section lists them.
inline constexpr std::array<const SettingKey*, 12> kProfileKeys = {
    &kRunQBSP,      &kQBSPEntOnly, &kQBSPVerbose, &kQBSPComLine, &kLightRun, &kLightExtra,
    &kLightOptions, &kRunVis,      &kFastVIS,     &kVISOptions,  &kVISLevel, &kModFolder};

// Every key of the file: the options, those no dialog shows, the active
// profile, then the map and the placements. (The profiles' sections and the
// last profile per map hold keys of their own, named by profile and by map.)
inline constexpr std::array<const SettingKey*, 29> kAllKeys = {
    &kRunQBSP,        &kQBSPEntOnly,  &kLightRun,        &kQBSPVerbose,   &kLightExtra,
    &kRunVis,         &kFastVIS,      &kProgStartComp,   &kExitForVis,    &kRunQuakeAfter,
    &kQBSPExecutable, &kQBSPComLine,  &kLightOptions,    &kVISOptions,    &kQuakePath,
    &kQuakeCommand,   &kVISLevel,     &kLightExecutable, &kVISExecutable, &kGameFolder,
    &kModFolder,      &kQuickRebuild, &kCompileOnSave,   &kRestartGame,   &kLeakInTextViewer,
    &kProfile,        &kCurrentMap,   &kMainForm,        &kPrefsForm};

}  // namespace keys

// Read under the reader's spelling with the reader's default.
std::string ReadKey(const SettingKey& key);
bool ReadFlag(const SettingKey& key);
// Read under the dialog's spelling with the dialog's default.
std::string ReadKeyForDialog(const SettingKey& key);
void WriteKey(const SettingKey& key, const std::string& value);
SettingWrite KeyWrite(const SettingKey& key, std::string value);

}  // namespace kiln
