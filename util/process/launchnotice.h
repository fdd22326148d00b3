// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a user is told when a program could not be started.
#include <cstdint>
#include <string>

namespace kiln {

// The notice for a LaunchProgram result: out of memory (0), file (2) or
// path (3) not found, a bad format (11); empty for a start and for the
// failures that have no words of their own.
std::string LaunchNotice(std::uint16_t result, const std::string& commandLine);
// Shows that notice, when there is one, in a notice box.
void ShowLaunchNotice(std::uint16_t result, const std::string& commandLine);

}  // namespace kiln
