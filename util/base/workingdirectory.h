// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The working directory, against which relative map names, stage logs and
// tool names resolve.
#include <string>

namespace kiln {

// Makes the folder the working directory; throws InOutError when it cannot.
void SetWorkingDirectory(const std::string& folder);

}  // namespace kiln
