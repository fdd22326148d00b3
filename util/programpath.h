#pragma once
// Everything relative to the executable (settings file, stage logs, tools) is
// computed from here, so a test can run Kilnmark from a fresh program folder.
#include <string>

namespace kiln {

// The real path of the running binary, symlinks resolved.
std::string ProgramPath();
// The folder part of ProgramPath(), with its final "/".
std::string ProgramFolder();

// Tests that run Kilnmark's code inside their own process point this at a
// file in a temporary folder; an empty path goes back to the real binary.
void OverrideProgramPath(const std::string& path);

}  // namespace kiln
