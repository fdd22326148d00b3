// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/face/dialogs.h"
#include "util/face/eventpump.h"
#include "util/process/filecopy.h"
#include "util/base/files.h"

namespace kiln {

namespace {
constexpr std::size_t kCopyBlock = 2048;

bool SameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Closes the descriptor and forgets it; false when close reported an error.
bool CloseAndForget(int& fd) {
  const int result = close(fd);
  fd = -1;
  return result == 0;
}

// Runs the copy; false at the first step that reported an error, with the
// descriptors still open left in source/destination for the caller.
bool CopyBlocks(const std::string& sourcePath, const std::string& destinationPath, int& source,
                int& destination) {
  source = open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  // Emptied only after the check below: when both names lead to one file
  // (the program folder is the maps folder), truncating would wipe the level.
  destination = open(destinationPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (destination < 0) return false;
  if (SameFile(source, destination)) {
    // The level is already where it is to go.
    return CloseAndForget(source) && CloseAndForget(destination);
  }
  if (ftruncate(destination, 0) != 0) return false;
  char buffer[kCopyBlock];
  for (;;) {
    const ssize_t got = ReadSome(source, buffer, sizeof buffer);
    if (got < 0) return false;
    // The whole block is stored: a regular file takes less than asked only
    // when it cannot take more (a full disk, a size limit), and writing the
    // rest brings up the reason, so a cut-off level is reported, not deployed.
    if (got > 0 && !WriteFully(destination, buffer, static_cast<std::size_t>(got))) return false;
    PumpEvents();
    if (got == 0) break;
  }
  if (!CloseAndForget(source)) return false;
  return CloseAndForget(destination);
}
}  // namespace

void CopyFileBlocks(const std::string& source, const std::string& destination) {
  int sourceFd = -1;
  int destinationFd = -1;
  if (!CopyBlocks(source, destination, sourceFd, destinationFd)) {
    ShowErrorBox("Unable to copy file! \"\r\nFrom: " + source + "\r\nTo:   " + destination);
  }
  if (sourceFd >= 0) close(sourceFd);
  if (destinationFd >= 0) close(destinationFd);
}

}  // namespace kiln
