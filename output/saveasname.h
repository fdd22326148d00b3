// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which file the output window's Save As writes.
#include <string>

namespace kiln {

// The name to save under: ".<suffix>" appended when the file-name part has no
// extension, then made absolute against the working directory.
std::string SaveAsName(const std::string& chosen, const std::string& suffix);

}  // namespace kiln
