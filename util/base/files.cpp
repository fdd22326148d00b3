// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kiln {

// A map artefact or a stage log counts as there when something by that name
// exists that is not a folder.
bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DeleteFile(const std::string& path) {
  return unlink(path.c_str()) == 0;
}

ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool WriteFully(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = 0;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int CreateNewFile(const std::string& path, int* error) {
  // Close-on-exec: a started tool receives this file only as its standard
  // output, never as a stray extra descriptor. No-follow: a link planted under
  // a log's name must not make the log land, or truncate a file, elsewhere.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (error) *error = fd < 0 ? errno : 0;
  return fd;
}

}  // namespace kiln
