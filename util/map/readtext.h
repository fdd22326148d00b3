// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>

namespace kiln {

// The whole of a regular file; none when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace kiln
