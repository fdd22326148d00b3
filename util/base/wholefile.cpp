// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/base/wholefile.h"

#include <fcntl.h>

#include "util/base/uniquefd.h"

namespace kiln {

// Reads through a descriptor whose owner closes it on each return; an empty file gives an empty
// string, which differs from no result.
std::optional<std::string> ReadWholeFile(const std::string& path, std::int64_t maxBytes) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string bytes;
  if (ReadToEnd(fd.Get(), bytes, maxBytes) != ReadToEndResult::Whole) return std::nullopt;
  return bytes;
}

}  // namespace kiln
