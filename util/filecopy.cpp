#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "util/dialogs.h"
#include "util/eventpump.h"
#include "util/files.h"

namespace kiln {

namespace {
constexpr std::size_t kCopyBlock = 2048;

ssize_t ReadBlock(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t WriteBlock(int fd, const char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = write(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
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
  destination = open(destinationPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (destination < 0) return false;
  char buffer[kCopyBlock];
  for (;;) {
    const ssize_t got = ReadBlock(source, buffer, sizeof buffer);
    if (got < 0) return false;
    ssize_t stored = 0;
    if (got > 0) {
      stored = WriteBlock(destination, buffer, static_cast<std::size_t>(got));
      if (stored < 0) return false;
    }
    PumpEvents();
    // A short write without an error ends the copy like the end of the source.
    if (got == 0 || stored < got) break;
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

std::string DirectoryPart(const std::string& path, char separator) {
  if (path.size() < 2) return {};
  // The final character is never examined: "a/b/" gives "a/".
  for (std::size_t i = path.size() - 1; i-- > 0;) {
    if (path[i] == separator) return path.substr(0, i + 1);
  }
  return {};
}

}  // namespace kiln
