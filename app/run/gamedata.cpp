// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/gamedata.h"

#include <filesystem>
#include <system_error>

#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/process/process.h"
#include "util/settings/defaults.h"
#include "util/settings/keys.h"

namespace kiln {

namespace {
// Works out from the settings where the level is deployed and which switches make the game look
// there. The paths build on one another, from data folder to mod folder to maps folder, so the
// copy and the launch agree. No result is kept here: each call reads its keys again.
constexpr const char* kModQuestionStart = "The mod folder ";
constexpr const char* kModQuestionEnd =
    " does not exist yet.  Do you wish to create it, with its maps folder, for the level?";

std::string WithFinalSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

// Stops at one character so that the root "/" survives; "/games/quake//" becomes "/games/quake".
std::string WithoutFinalSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string ExecutableFolder() {
  return ExtractFilePath(ReadKey(keys::kQuakePath));
}

// An empty path stands for the current folder. With the error code, a missing or unreadable path
// answers false instead of throwing.
bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path.empty() ? "." : path, error);
}
}  // namespace

std::string GameDataFolder() {
  const std::string folder = ReadKey(keys::kGameFolder);
  if (folder.empty()) return ExecutableFolder();
  // Relative to Kilnmark's folder, for the copy and for the game, which
  // starts in a folder of its own.
  return WithFinalSlash(IsAbsolutePath(folder) ? folder : ProgramFolder() + folder);
}

std::string ModFolderName() {
  const std::string mod = ReadKey(keys::kModFolder);
  return mod.empty() ? kDefaultModFolder : mod;
}

std::string ModFolderPath() {
  return GameDataFolder() + ModFolderName() + "/";
}

std::string MapsFolder() {
  return ModFolderPath() + "maps/";
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  const std::string left = a.empty() ? "." : a;
  const std::string right = b.empty() ? "." : b;
  // Sees through links and differing spellings, but fails when a name does not exist; the
  // comparison of the text then decides.
  if (std::filesystem::equivalent(left, right, error)) return true;
  return WithoutFinalSlash(left) == WithoutFinalSlash(right);
}

std::string GameDataSwitches() {
  std::string switches;
  const std::string data = GameDataFolder();
  // With an empty GameFolder both sides are the executable's folder, so no -basedir is added.
  if (!SameFolder(data, ExecutableFolder())) {
    switches += "-basedir " + CommandWord(WithoutFinalSlash(data)) + " ";
  }
  const std::string mod = ModFolderName();
  if (mod != kDefaultModFolder) switches += "-game " + CommandWord(mod) + " ";
  return switches;
}

std::string ModFolderQuestion(const std::string& folder) {
  return kModQuestionStart + folder + kModQuestionEnd;
}

void OfferModFolder(BuildView& view) {
  // The default mod is never asked about, and a missing data folder is not created by way of the
  // mod.
  if (ModFolderName() == kDefaultModFolder || !IsFolder(GameDataFolder())) return;
  const std::string mod = ModFolderPath();
  if (IsFolder(mod)) return;
  if (view.Ask({QuestionKind::MakeModFolder, ModFolderQuestion(mod)}) == Answer::No) return;
  std::error_code error;
  std::filesystem::create_directories(MapsFolder(), error);
}

}  // namespace kiln
