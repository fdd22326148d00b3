// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/saveasname.h"

#include <filesystem>
#include <system_error>

#include "util/base/paths.h"

namespace kiln {

// Completes a chosen name: with the suffix "log", "run" gains ".log" and "run.txt" stays; an empty
// name comes back empty, and a failed path lookup returns the name unresolved.
std::string SaveAsName(const std::string& chosen, const std::string& suffix) {
  std::string name = chosen;
  if (!ExtractFileName(name).empty() && !HasFileExt(name) && !suffix.empty()) {
    name += "." + suffix;
  }
  if (name.empty()) return name;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(name, ec);
  return ec ? name : absolute.string();
}

}  // namespace kiln
