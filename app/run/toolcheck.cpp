// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/toolcheck.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "app/run/gamedata.h"
#include "app/run/stage.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/face/dialogs.h"
#include "util/process/process.h"
#include "util/process/programlookup.h"
#include "util/settings/keys.h"

namespace kiln {

namespace {
// Finds out whether a run can start: each stage whose flag is on needs a runnable tool, and a
// deploying run needs its game folder. ToolPlaces() turns the executable text into candidate
// paths, IsProgramFile() tests them, and MissingPieces() records a stage when no candidate passes,
// along with the paths tried. ReadyToRun() puts those records in one box and returns false even
// after a Yes, so the caller has to ask again once Preferences have changed.
std::string Joined(const std::vector<std::string>& places) {
  std::string text;
  for (const std::string& place : places) text += (text.empty() ? "" : ", ") + place;
  return text;
}
}  // namespace

bool IsProgramFile(const std::string& path) {
  // stat follows symbolic links, so a link is judged by the file it points to.
  struct stat info {};
  // The mode bits say what exec will do, for root as for anybody: a file
  // without an execute bit is not started.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::vector<std::string> ToolPlaces(const std::string& executable) {
  // Only the first word names the program; further words in the setting are not looked for.
  const std::vector<std::string> words = CommandWords(executable);
  const std::string program = words.empty() ? std::string() : words.front();
  if (program.find('/') == std::string::npos) return ProgramSearchPlaces(program);
  // The two parts are joined without a separator, so this relies on ProgramFolder() ending in a
  // slash: "tools/light" becomes that folder followed by "tools/light".
  return {IsAbsolutePath(program) ? program : ProgramFolder() + program};
}

std::vector<MissingPiece> MissingPieces(bool deploys) {
  std::vector<MissingPiece> missing;
  for (Stage stage : kStageOrder) {
    const StageInfo& info = StageOf(stage);
    if (!ReadFlag(*info.enablingKey)) continue;
    const std::string executable = StageExecutable(stage);
    const auto places = ToolPlaces(executable);
    bool found = false;
    for (const std::string& place : places) found = found || IsProgramFile(place);
    if (!found) missing.push_back({std::string(info.name) + " (" + executable + ")", places});
  }
  if (deploys) {
    const std::string folder = GameDataFolder();
    std::error_code error;
    // With the error_code form a path that cannot be examined counts as no directory instead of
    // throwing. An empty folder name is not reported.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
      missing.push_back({"The game folder", {folder}});
    }
  }
  return missing;
}

std::string MissingPiecesText(const std::vector<MissingPiece>& missing, bool offerPreferences) {
  std::string text = "Kilnmark cannot start the build; nothing has been run or deleted.";
  for (const MissingPiece& piece : missing) {
    text += "\n\n" + piece.what + " was not found. Kilnmark looked in: " + Joined(piece.looked);
  }
  if (offerPreferences) {
    text += "\n\nDo you wish to open Preferences now?";
  } else {
    text += missing.size() == 1 ? "\n\nSet it in Preferences." : "\n\nSet them in Preferences.";
  }
  return text;
}

bool ReadyToRun(bool deploys, const std::function<void()>& openPreferences) {
  const auto missing = MissingPieces(deploys);
  if (missing.empty()) return true;
  const bool offer = static_cast<bool>(openPreferences);
  const MsgResult answer =
      ShowErrorBox(MissingPiecesText(missing, offer), offer ? MsgButtons::YesNo : MsgButtons::Ok);
  if (offer && answer == MsgResult::Yes) openPreferences();
  return false;
}

}  // namespace kiln
