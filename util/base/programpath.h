// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything relative to the executable (settings file, stage logs, tools) is
// computed from here.
#include <string>

namespace kiln {

// Reads the real path of the running binary (symlinks resolved) and keeps
// it for the life of the process. Called first thing at start-up: once the
// file is replaced (a rebuild relinks it in place, an upgrade installs a new
// one) the kernel names the running binary ".../kilnmark (deleted)", and
// the settings file would be looked for beside that name.
void ResolveProgramPath();

// The path resolved at start-up (resolved now when nothing did so before).
std::string ProgramPath();
// The folder part of ProgramPath(), with its final "/".
std::string ProgramFolder();

// Takes path for the program's own from now on: kilnmark-batch takes the
// window's name beside it, so both read one settings file, and tests point
// it into a temporary folder. An empty path goes back to the real binary.
void OverrideProgramPath(const std::string& path);

}  // namespace kiln
