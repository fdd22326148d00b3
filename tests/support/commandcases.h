// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tools' command lines for a table of settings: one table for every face
// of the build run (the window's run in-process, kilnmark-batch end to end).
#include <map>
#include <string>
#include <vector>

#include "fixtures/standin_fixture.h"

namespace kiln::test {

// The words of a command line split at blanks.
std::vector<std::string> Words(const std::string& line);

struct CommandCase {
  const char* what;
  std::map<std::string, std::string> settings;  // on top of all three stages on
  std::string map;
  std::vector<std::string> lines;  // each tool's command line, in the order they ran
  // A further stand-in under this path in the program folder, to name in
  // QBSPExecutable; "%DIR%" in settings and lines stands for that folder.
  std::string extraTool = "";
};

const std::vector<CommandCase>& CommandCases();

// Writes the stand-in control in dir, QBSP leaving a level and a portal file,
// and installs the case's further tool with the same control in its folder.
void InstallCaseTools(const CommandCase& c, const std::string& dir);
// Every tool call of the case, oldest first (the further tool is QBSP).
std::vector<StandinCall> CaseToolCalls(const CommandCase& c, const std::string& dir);

// The text with every mark replaced by the folder.
std::string WithFolder(std::string text, const std::string& folder,
                       const std::string& mark = "%DIR%");

}  // namespace kiln::test
