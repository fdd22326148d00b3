// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/desktop/association.h"

#include "util/base/errors.h"
#include "util/base/programpath.h"
#include "util/process/process.h"

namespace kiln {

namespace {

// Reads the open command of the key that is open, on a fresh record, and
// hands the whole record over.
void TakeOpenCommand(TRegistryInfo& info, RegistryView& view) {
  TRegistryInfo found;
  ReadOpenCommand(found, view);
  info = found;
}

// Whether the command survives being cut at its first blank: its program
// word is not quoted, and every word after it is the file's placeholder
// (which the caller's file stands in for) or an option that can go. A word
// of any other kind ("env FOO=1 ...", "flatpak run ...", a program after a
// wrapper) is something the program cannot start without.
bool IsPlainCommand(const std::string& program, const std::string& rest) {
  const char* const quotes = "\"'";
  if (program.empty() || program.find_first_of(quotes) != std::string::npos ||
      rest.find_first_of(quotes) != std::string::npos) {
    return false;
  }
  for (const std::string& word : SplitCommandLine(rest)) {
    if (!IsFilePlaceholder(word) && word.front() != '-') return false;
  }
  return true;
}

}  // namespace

bool IsFilePlaceholder(const std::string& word) {
  return word == "%f" || word == "%F" || word == "%u" || word == "%U" || word == "%1";
}

TRegistryInfo AssociationOf(const std::string& extension) {
  TRegistryInfo info;
  std::string keyName = "." + extension;
  // Blanks and control characters at the end are dropped; those at the start stay.
  while (!keyName.empty() && static_cast<unsigned char>(keyName.back()) <= ' ') keyName.pop_back();
  LookupAssociation(keyName, info);
  return info;
}

std::string AssociatedProgram(const std::string& extension) {
  return ProgramPart(AssociationOf(extension).OpenCommand);
}

std::string ProgramPart(const std::string& command) {
  const auto blank = command.find(' ');
  if (blank == std::string::npos) return {};
  if (IsPlainCommand(command.substr(0, blank), command.substr(blank + 1))) {
    return command.substr(0, blank + 1);
  }
  return CommandWord(ProgramFolder() + kOpenerName) + " " + CommandWord(command) + " ";
}

void LookupAssociation(const std::string& keyName, TRegistryInfo& info) {
  // Owned here, so the view goes however the walk ends, errors included.
  const std::unique_ptr<RegistryView> view = OpenDesktopRegistry();
  if (!view->KeyExists(keyName)) {
    info.OpenCommand.clear();
    info.FileType.clear();
    return;
  }
  if (!view->OpenKey(keyName)) return;
  if (view->KeyExists("shell")) {
    TakeOpenCommand(info, *view);
    return;
  }
  const std::string className = view->ReadString("");
  if (className.empty()) {
    info.FileType = view->ReadString("Content Type");
    return;
  }
  view->CloseKey();
  if (!view->OpenKey(className)) return;
  if (view->KeyExists("shell")) {
    TakeOpenCommand(info, *view);
    return;
  }
  info.OpenCommand.clear();
  info.FileType = view->ReadString("");
  if (info.FileType.empty()) info.FileType = className;
}

void ReadOpenCommand(TRegistryInfo& info, RegistryView& view) {
  try {
    info.FileType = view.ReadString("");
    info.OpenCommand.clear();
    // Each step starts from the key the one before it opened.
    if (view.OpenKey("shell") && view.KeyExists("open") && view.OpenKey("open") &&
        view.KeyExists("command") && view.OpenKey("command") && view.QueryInfo()) {
      info.OpenCommand = view.ReadString("");
      info.InTerminal = view.ReadString("Terminal") == "True";
      info.ProgramName = view.ReadString("Name");
    }
  } catch (const KilnError&) {
    // A value that is not text inside the chain means nothing usable is registered.
    info = TRegistryInfo{};
  }
}

}  // namespace kiln
