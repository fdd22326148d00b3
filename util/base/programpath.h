// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything relative to the executable (settings file, stage logs, tools) is
// computed from here, so a test can run Kilnmark from a fresh program folder.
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

// Tests that run Kilnmark's code inside their own process point this at a
// file in a temporary folder; an empty path goes back to the real binary.
void OverrideProgramPath(const std::string& path);

}  // namespace kiln
