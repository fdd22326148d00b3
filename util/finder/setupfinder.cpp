// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/finder/setupfinder.h"

#include <sys/stat.h>

#include <cstdlib>

#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"

namespace kiln {

namespace {
bool IsFolder(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder counts; a missing path simply gives false.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The mode bits: root passes access(X_OK) for any file with one execute bit,
// and a file without one is no program to anybody.
bool IsProgram(const std::string& path) {
  struct stat info {};
  // Folders usually carry execute bits too, so the regular-file test is what keeps them out.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// "/usr/games" becomes "/usr/games/", a text that already ends in "/" is unchanged, and an empty
// one becomes "/".
std::string WithFinalSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

// Earlier folders win. Each must end in "/", since the name is appended directly.
std::optional<std::string> FirstProgram(const std::string& name,
                                        const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (IsProgram(folder + name)) return folder + name;
  }
  return std::nullopt;
}

std::optional<FoundTool> FindTool(const std::string& name, const FindPlaces& places) {
  // Kilnmark's own folder goes before PATH. An empty programFolder is skipped, because the bare
  // name would then be looked up in the working directory.
  if (!places.programFolder.empty() && IsProgram(places.programFolder + name)) {
    return FoundTool{name, places.programFolder + name, true};
  }
  if (const auto path = FirstProgram(name, PathFolders(places.path))) {
    return FoundTool{name, *path, false};
  }
  return std::nullopt;
}

std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // One name stands alone, two give "a and b", three give "a, b and c". Testing for the first
    // entry before the last keeps a single name from getting an "and".
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}
}  // namespace

FindPlaces ThisSystem() {
  const char* path = std::getenv("PATH");
  const char* home = std::getenv("HOME");
  // getenv returns null for an unset variable, and a std::string must not be built from null, so
  // unset becomes empty.
  return {ProgramFolder(), path ? path : "", home ? home : "", {"/usr/games/"}};
}

const std::vector<std::string>& EngineNames() {
  static const std::vector<std::string> names = {"quakespasm", "ironwail", "vkquake", "fteqw",
                                                 "quake"};
  return names;
}

bool HoldsGameData(const std::string& folder) {
  const std::string id1 = WithFinalSlash(folder) + "id1/";
  // Both spellings are tried because file names can be case-sensitive. Unpacked maps alone are
  // enough.
  return IsRegularFile(id1 + "pak0.pak") || IsRegularFile(id1 + "PAK0.PAK") ||
         IsFolder(id1 + "maps");
}

FoundSetup FindSetup(const FindPlaces& places) {
  FoundSetup found;
  found.qbsp = FindTool("qbsp", places);
  found.light = FindTool("light", places);
  found.vis = FindTool("vis", places);

  std::vector<std::string> engineFolders = PathFolders(places.path);
  for (const std::string& folder : places.engineFolders) {
    engineFolders.push_back(WithFinalSlash(folder));
  }
  // The name order outranks the folder order: a quakespasm in the last folder is chosen over an
  // ironwail in the first.
  for (const std::string& name : EngineNames()) {
    found.engine = FirstProgram(name, engineFolders);
    if (found.engine) break;
  }

  // The engine's own folder first: its data there needs no -basedir.
  std::vector<std::string> dataFolders;
  if (found.engine) dataFolders.push_back(ExtractFilePath(*found.engine));
  // Without a home folder these places would turn into paths below the root, such as "/quake/".
  if (!places.home.empty()) {
    for (const char* place :
         {"/.quakespasm", "/.ironwail", "/.vkquake", "/.local/share/quake", "/quake"}) {
      dataFolders.push_back(places.home + place + "/");
    }
  }
  for (const std::string& folder : dataFolders) {
    if (HoldsGameData(folder)) {
      found.gameData = folder;
      break;
    }
  }
  return found;
}

std::string FoundLine(const FoundSetup& found) {
  std::vector<std::string> have;
  std::vector<std::string> missing;
  const std::pair<const char*, const std::optional<FoundTool>*> tools[] = {
      {"qbsp", &found.qbsp}, {"light", &found.light}, {"vis", &found.vis}};
  for (const auto& [name, tool] : tools) {
    // tool points to the optional, so *tool asks whether the program was found, not whether the
    // pointer is null.
    if (!*tool) {
      missing.push_back(name);
    } else {
      have.push_back(name + ((*tool)->beside ? std::string(" beside Kilnmark")
                                             : " in " + ExtractFilePath((*tool)->path)));
    }
  }
  if (found.engine) {
    have.push_back("the game " + *found.engine);
  } else {
    missing.push_back("a Quake engine");
  }
  if (found.gameData) {
    have.push_back("game data in " + *found.gameData);
  } else {
    missing.push_back("the game data");
  }
  std::string line;
  if (!have.empty()) line = "Found " + Names(have) + ".";
  // With only qbsp found, beside the program, the line reads "Found qbsp beside Kilnmark. Not
  // found: light, vis, a Quake engine and the game data." The joining blank is added only after a
  // first sentence.
  if (!missing.empty()) line += (line.empty() ? "" : " ") + ("Not found: " + Names(missing) + ".");
  return line;
}

}  // namespace kiln
