// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a program named on a command line is found.
#include <string>
#include <vector>

namespace kiln {

// A regular file (or a link to one) that this process may run.
bool IsRunnable(const std::string& path);

// The places a bare name is looked for, in order: Kilnmark's own folder,
// then each PATH entry (an empty one meaning the working directory, as the
// shells read it).
std::vector<std::string> ProgramSearchPlaces(const std::string& name);

// A bare program name is looked for in Kilnmark's own folder first, then
// along PATH; a name holding "/" is used as it is. Returns the path to run,
// or the name unchanged when nothing was found.
std::string ResolveProgram(const std::string& name);

}  // namespace kiln
