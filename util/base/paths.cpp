// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/base/paths.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace kiln {

namespace {
// Cuts paths as plain text; BrowsedMapName alone also asks the file system, to learn whether two
// folders are one. ExtensionStart and the folder and name functions find the last separator
// through LastSeparator, so for one separator set they agree on where the file name begins.
// ExtractFilePath and ExtractFileName cut at the same spot, so their results joined give the input
// back.
std::string::size_type LastSeparator(const std::string& path, std::string_view separators) {
  return path.find_last_of(separators);
}

std::string::size_type ExtensionStart(const std::string& path, std::string_view separators) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return std::string::npos;
  const auto sep = LastSeparator(path, separators);
  // A dot before the last separator belongs to a folder: in "maps.v2/castle" the dot is at 4 and
  // the separator at 7, so there is no extension.
  if (sep != std::string::npos && sep > dot) return std::string::npos;
  return dot;
}
}  // namespace

std::string ChangeFileExt(const std::string& path, const std::string& ext,
                          std::string_view separators) {
  const auto dot = ExtensionStart(path, separators);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

std::string ExtractFilePath(const std::string& path, std::string_view separators) {
  const auto sep = LastSeparator(path, separators);
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string ExtractFileName(const std::string& path, std::string_view separators) {
  const auto sep = LastSeparator(path, separators);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

bool HasFileExt(const std::string& path, std::string_view separators) {
  return ExtensionStart(path, separators) != std::string::npos;
}

bool HasParentStep(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Compares the whole step, so "..a" does not count. In "a/.." the steps are 0 to 1 and 2 to 4,
    // and the second one matches.
    if (path.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string FileArgument(const std::string& path) {
  return !path.empty() && path.front() == '-' ? "./" + path : path;
}

std::string BrowsedMapName(const std::string& chosen, const std::string& programFolder) {
  const std::string folder = ExtractFilePath(chosen);
  std::error_code error;
  // Equal text settles it without touching the disk, also when both are empty. With the error
  // argument, a folder that cannot be looked up gives false instead of an exception.
  const bool inProgramFolder =
      folder == programFolder || (!folder.empty() && !programFolder.empty() &&
                                  std::filesystem::equivalent(folder, programFolder, error));
  return inProgramFolder ? ExtractFileName(chosen) : chosen;
}

std::vector<std::string> PathFolders(const std::string& list) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    // Skipping empty entries also keeps back() valid below: ":/usr/bin::/bin/" gives "/usr/bin/"
    // and "/bin/".
    if (colon > start) {
      std::string folder = list.substr(start, colon - start);
      if (folder.back() != '/') folder.push_back('/');
      folders.push_back(std::move(folder));
    }
    start = colon + 1;
  }
  return folders;
}

std::string MapNameFromArgument(const std::string& arg, std::string_view separators) {
  return ChangeFileExt(arg, ".map", separators);
}

std::string DirectoryPart(const std::string& path, char separator) {
  // For an empty path size() - 1 would wrap round to a huge index.
  if (path.size() < 2) return {};
  // The final character is never examined: "a/b/" gives "a/".
  for (std::size_t i = path.size() - 1; i-- > 0;) {
    if (path[i] == separator) return path.substr(0, i + 1);
  }
  return {};
}

}  // namespace kiln
