// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a file from where its descriptor stands to its end.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "util/base/files.h"

namespace kiln {

enum class ReadToEndResult { Whole, Failed, TooLong };

// Reads to the end into bytes (a std::string or a QByteArray), replacing
// them. A regular file's size sizes the buffer at once (one byte more lets
// the first read meet the end), but only as a hint: a file that grows is
// read on to its end. More than maxBytes gives TooLong; bytes then holds a
// part. A failed allocation throws std::bad_alloc.
template <typename Bytes>
ReadToEndResult ReadToEnd(int fd, Bytes& bytes, std::int64_t maxBytes) {
  constexpr std::int64_t kStep = 65536;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && st.st_size > maxBytes) return ReadToEndResult::TooLong;
  // One byte past the limit tells a file just too long from one that fits.
  const std::int64_t ceiling = maxBytes + 1;
  bytes.resize(static_cast<decltype(bytes.size())>(
      std::min<std::int64_t>(regular ? st.st_size + 1 : kStep, ceiling)));
  std::int64_t used = 0;
  for (;;) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (used == size) {
      if (used >= ceiling) return ReadToEndResult::TooLong;
      bytes.resize(static_cast<decltype(bytes.size())>(
          std::min<std::int64_t>(used + std::max<std::int64_t>(kStep, used / 2), ceiling)));
    }
    const ssize_t got =
        ReadSome(fd, bytes.data() + used,
                 static_cast<std::size_t>(static_cast<std::int64_t>(bytes.size()) - used));
    if (got < 0) return ReadToEndResult::Failed;
    if (got == 0) break;
    used += got;
  }
  bytes.resize(static_cast<decltype(bytes.size())>(used));
  return used > maxBytes ? ReadToEndResult::TooLong : ReadToEndResult::Whole;
}

// The whole file, or nothing when it cannot be opened or read or holds more
// than maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, std::int64_t maxBytes);

}  // namespace kiln
