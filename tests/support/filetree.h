// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a test compares to tell whether a program wrote into some folders:
// every entry under them with what a write, a rename or a new file changes.
#include <map>
#include <string>
#include <vector>

namespace kiln::test {

// Path -> kind, inode, size and modification time of every entry under the roots.
using TreeState = std::map<std::string, std::string>;
TreeState ReadTreeState(const std::vector<std::string>& roots);

// One line for each entry made, removed or changed between the two states.
std::vector<std::string> TreeChanges(const TreeState& before, const TreeState& after);

}  // namespace kiln::test
