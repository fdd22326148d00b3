// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command that shows a file in the program registered for its kind,
// also for programs that run in a terminal: they are started inside the
// user's terminal emulator, as the desktop itself would start them.
#include <string>
#include <vector>

namespace kiln {

struct TerminalEmulator {
  std::string path;    // empty: none was found
  std::string option;  // what comes before the command it runs ("-e", "--")
};

// x-terminal-emulator, Debian's choice of the user's terminal, first; then
// the terminal emulators GIO knows, by name along PATH.
TerminalEmulator FindTerminalEmulator();

struct ViewerStart {
  // For LaunchProgram; empty when the viewer needs a terminal and there is none.
  std::string command;
  // The viewer's name, for telling the user.
  std::string viewer;
};

// For the extension without its dot and the file to show. A viewer that
// needs no terminal gets AssociatedProgram's text, a blank and the file as
// one word.
ViewerStart TextViewerStart(const std::string& extension, const std::string& file);

// The open command's words with the file in place of its field code (or
// after them when there is none), the other field codes dropped.
std::vector<std::string> CommandOnFile(const std::string& openCommand, const std::string& file);

// The box's text when a terminal viewer has no terminal to run in.
std::string NoTerminalText(const std::string& viewer);

}  // namespace kiln
