// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which program the desktop opens files of a kind with. The walk reads a
// registry-shaped view, which the freedesktop MIME system answers.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "util/desktop/registryview.h"

namespace kiln {

struct TRegistryInfo {
  // Most records name only the first two.
  TRegistryInfo(std::string fileType = {}, std::string openCommand = {}, bool inTerminal = false,
                std::string programName = {})
      : FileType(std::move(fileType)),
        OpenCommand(std::move(openCommand)),
        InTerminal(inTerminal),
        ProgramName(std::move(programName)) {}

  std::string FileType;
  std::string OpenCommand;
  // Read beside the open command: the program runs in a terminal (the
  // command key's value "Terminal" is "True"), and its name ("Name").
  bool InTerminal;
  std::string ProgramName;
  bool operator==(const TRegistryInfo&) const = default;
};

// The launcher beside Kilnmark that starts a desktop entry's command line
// on a file: kilnmark-open COMMAND FILE...
inline constexpr const char* kOpenerName = "kilnmark-open";

// What the caller starts with a blank and a file appended, for the open
// command registered for the extension (no dot); empty when none is usable
// (nothing registered, or a command without a blank). A command that cutting
// at its first blank leaves working ("program %f", "viewer -nohome") gives
// its program and that blank. Any other form (a quoted program path, a
// wrapper such as "env ..." or "flatpak run ...") gives the launcher and the
// whole command, each as one word, and a blank.
std::string AssociatedProgram(const std::string& extension);
// The word of an open command that the file stands in for: a desktop
// entry's %f, %F, %u or %U, or %1.
bool IsFilePlaceholder(const std::string& word);
// The walk AssociatedProgram makes, for the extension without its dot.
TRegistryInfo AssociationOf(const std::string& extension);
// AssociatedProgram's text for an open command the walk found.
std::string ProgramPart(const std::string& openCommand);
// The walk itself, from the key name ("." included); fields it does not set
// keep their values.
void LookupAssociation(const std::string& keyName, TRegistryInfo& info);
// Fills info from the open key's "shell\open\command" chain.
void ReadOpenCommand(TRegistryInfo& info, RegistryView& view);

// Where LookupAssociation gets its views: the freedesktop backend. Alone in
// its file, so a test build can link an in-memory registry in its place.
std::unique_ptr<RegistryView> OpenDesktopRegistry();

}  // namespace kiln
