// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/filecopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/uniquefd.h"
#include "util/face/eventpump.h"

namespace kiln {

namespace {
constexpr std::size_t kCopyBlock = 2048;
// Names taken by another copy under way (or left by one that was killed)
// are passed over; this many are tried.
constexpr int kNewNameTries = 100;

// A new, empty file in the destination's folder: hidden, and named after
// the destination and this process. Never an existing file or a link.
UniqueFd CreateBeside(const std::string& destination, std::string& name) {
  const std::string stem = ExtractFilePath(destination) + "." + ExtractFileName(destination) +
                           ".kilnmark-" + std::to_string(getpid());
  for (int attempt = 0; attempt < kNewNameTries; ++attempt) {
    name = stem + (attempt == 0 ? "" : "-" + std::to_string(attempt));
    UniqueFd fd(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd || errno != EEXIST) return fd;
  }
  return UniqueFd();
}

// Runs the copy into the new file; false at the first step that reported
// an error, with errno telling it and the descriptors still open left in
// source/destination for the caller.
bool CopyBlocks(int source, int destination) {
  char buffer[kCopyBlock];
  for (;;) {
    const ssize_t got = ReadSome(source, buffer, sizeof buffer);
    if (got < 0) return false;
    // The whole block is stored: a regular file takes less than asked only
    // when it cannot take more (a full disk, a size limit), and writing the
    // rest brings up the reason, so a cut-off level is reported, not deployed.
    if (got > 0 && !WriteFully(destination, buffer, static_cast<std::size_t>(got))) return false;
    PumpEvents();
    if (got == 0) return true;
  }
}
}  // namespace

CopyResult CopyFileBlocks(const std::string& source, const std::string& destination) {
  // Only read: nothing of the copy hangs on its close.
  const UniqueFd sourceFd(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!sourceFd) return {false, errno};
  std::string newName;
  UniqueFd newFd = CreateBeside(destination, newName);
  const bool created = static_cast<bool>(newFd);
  // The close belongs to the copy: some file systems tell of a failed write
  // only there.
  const bool copied = created && CopyBlocks(sourceFd.Get(), newFd.Get()) && newFd.Close() &&
                      rename(newName.c_str(), destination.c_str()) == 0;
  const int error = copied ? 0 : errno;
  newFd.Reset();
  if (created && !copied) unlink(newName.c_str());
  return {copied, error};
}

std::string CopyErrorText(const std::string& source, const std::string& destination) {
  return "Unable to copy file! \"\r\nFrom: " + source + "\r\nTo:   " + destination;
}

}  // namespace kiln
