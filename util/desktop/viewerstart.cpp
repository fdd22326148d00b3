// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/desktop/viewerstart.h"

#include <cstdlib>

#include "util/base/paths.h"
#include "util/desktop/association.h"
#include "util/process/process.h"

namespace kiln {

namespace {

struct KnownTerminal {
  const char* name;
  const char* option;
};

// The order GIO tries them in, after Debian's own choice.
constexpr KnownTerminal kTerminals[] = {
    {"x-terminal-emulator", "-e"},
    {"gnome-terminal", "--"},
    {"mate-terminal", "-x"},
    {"xfce4-terminal", "-x"},
    {"tilix", "-e"},
    {"konsole", "-e"},
    {"nxterm", "-e"},
    {"color-xterm", "-e"},
    {"rxvt", "-e"},
    {"dtterm", "-e"},
    {"xterm", "-e"},
};

// Folder and name are joined with no separator, so PathFolders must give folders that end in "/".
// The first match wins, and an unset PATH is searched as empty text.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  for (const std::string& folder : PathFolders(path ? path : "")) {
    if (IsRunnable(folder + name)) return folder + name;
  }
  return {};
}

// A two-character word such as "%c". "%%" is excluded because it stands for a literal percent
// sign, and a longer word that merely contains a code is kept as it is.
bool IsFieldCode(const std::string& word) {
  return word.size() == 2 && word[0] == '%' && word[1] != '%';
}

}  // namespace

TerminalEmulator FindTerminalEmulator() {
  for (const auto& terminal : kTerminals) {
    const std::string path = OnPath(terminal.name);
    if (!path.empty()) return {path, terminal.option};
  }
  return {};
}

// Without a file code the file goes last: "view %c" on "/tmp/a.txt" gives the words "view" and
// "/tmp/a.txt".
std::vector<std::string> CommandOnFile(const std::string& openCommand, const std::string& file) {
  std::vector<std::string> words;
  bool placed = false;
  for (const std::string& word : SplitCommandLine(openCommand)) {
    const bool fileCode = IsFilePlaceholder(word);
    // Only the first file code receives the file; a second one matches neither branch and is
    // dropped.
    if (fileCode && !placed) {
      words.push_back(file);
      placed = true;
    } else if (!fileCode && !IsFieldCode(word)) {
      words.push_back(word == "%%" ? "%" : word);
    }
  }
  if (!placed) words.push_back(file);
  return words;
}

ViewerStart TextViewerStart(const std::string& extension, const std::string& file) {
  const TRegistryInfo info = AssociationOf(extension);
  ViewerStart start;
  const auto words = SplitCommandLine(info.OpenCommand);
  start.viewer = !info.ProgramName.empty() ? info.ProgramName
                                           : (words.empty() ? std::string() : words.front());
  if (!info.InTerminal) {
    start.command = ProgramPart(info.OpenCommand) + " " + CommandWord(file);
    return start;
  }
  const TerminalEmulator terminal = FindTerminalEmulator();
  // The command stays empty while the viewer's name is already set, which is what NoTerminalText
  // needs.
  if (terminal.path.empty()) return start;
  start.command = CommandWord(terminal.path) + " " + terminal.option;
  // CommandOnFile returns words already split, so each passes through CommandWord again before it
  // joins the single command text.
  for (const std::string& word : CommandOnFile(info.OpenCommand, file)) {
    start.command += " " + CommandWord(word);
  }
  return start;
}

std::string NoTerminalText(const std::string& viewer) {
  return "The text viewer \"" + viewer +
         "\" runs in a terminal, and no terminal emulator was found to start it in. Install "
         "one (Debian names the chosen one x-terminal-emulator), or choose another program "
         "for text files.";
}

}  // namespace kiln
