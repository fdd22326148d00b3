// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Path rules shared by the whole program: cutting a path into its folder,
// its file name and its extension, over a set of separators ("/" unless told
// otherwise).
#include <string>
#include <string_view>
#include <vector>

namespace kiln {

inline constexpr std::string_view kWindowsSeparators = "\\:";
inline constexpr std::string_view kPosixSeparators = "/";
inline constexpr std::string_view kSeparators = kPosixSeparators;

// Cuts the text from the last "." after the last separator, then appends ext
// (which carries its own dot; an empty ext just removes the old extension).
std::string ChangeFileExt(const std::string& path, const std::string& ext,
                          std::string_view separators = kSeparators);
// The text up to and including the last separator; empty when there is none.
std::string ExtractFilePath(const std::string& path, std::string_view separators = kSeparators);
// The text after the last separator.
std::string ExtractFileName(const std::string& path, std::string_view separators = kSeparators);
// True for a path from the root ("/home/me/maps/castle.map").
inline bool IsAbsolutePath(const std::string& path) {
  return !path.empty() && path.front() == '/';
}
// True when the file-name part holds a dot.
bool HasFileExt(const std::string& path, std::string_view separators = kSeparators);

// The map's compiled level, portal file and leak trace.
inline std::string BspName(const std::string& map) {
  return ChangeFileExt(map, ".bsp");
}
inline std::string PrtName(const std::string& map) {
  return ChangeFileExt(map, ".prt");
}
inline std::string PtsName(const std::string& map) {
  return ChangeFileExt(map, ".pts");
}
// The coloured light that today's light tools write beside the level.
inline std::string LitName(const std::string& map) {
  return ChangeFileExt(map, ".lit");
}

// True when one of the path's steps is "..": the name leads out of the
// folder it is given in ("../x.map", "maps/../../x.map").
bool HasParentStep(const std::string& path);
// A file name as a program's argument: one that starts with "-" would be
// read as an option, so a relative one gets "./" before it ("./-map.map").
std::string FileArgument(const std::string& path);

// The map field's text for a map picked with Browse: its bare file name when
// it lies in the program folder (where a run looks for a bare name), its
// full path when it lies anywhere else. A folder reached through a link to
// the program folder counts as the program folder.
std::string BrowsedMapName(const std::string& chosen, const std::string& programFolder);

// The folders of a PATH-style list, in order, each with its final "/". An
// empty entry (the working directory) is left out.
std::vector<std::string> PathFolders(const std::string& list);

// A map name as given on the command line: ".map" in place of any extension.
std::string MapNameFromArgument(const std::string& arg, std::string_view separators = kSeparators);

// The leak viewer's own folder rule, kept apart from ExtractFilePath on
// purpose: the path up to and including its last separator before the final
// character, which is never examined, so "/maps/" gives "/" where
// ExtractFilePath gives "/maps/". Empty when there is none.
std::string DirectoryPart(const std::string& path, char separator = '/');

}  // namespace kiln
