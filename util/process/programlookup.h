// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a program named on a command line is found.
#include <string>

namespace kiln {

// A bare program name is looked for in Kilnmark's own folder first, then
// along PATH; a name holding "/" is used as it is. Returns the path to run,
// or the name unchanged when nothing was found.
std::string ResolveProgram(const std::string& name);

}  // namespace kiln
