// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tinytmpfs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kiln::test {

// Puts a small tmpfs over a folder and can then make it full or read-only. The mount namespace is
// split off once per process and the outcome kept in a static, so later calls report the first
// result, good or bad. The constructor stops at the first step that fails and keeps the reason;
// without a mount, the other methods return false or do nothing.
bool PrivateMountNamespace(std::string& problem) {
  static const std::string failure = [] {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mount --make-rprivate: ") + std::strerror(errno);
    }
    return std::string();
  }();
  problem = failure;
  return failure.empty();
}

TinyTmpfs::TinyTmpfs(const std::string& dir, const std::string& size) : dir_(dir), size_(size) {
  if (!PrivateMountNamespace(problem_)) return;
  const std::string options = "size=" + size_;
  if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    problem_ = std::string("mount tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

TinyTmpfs::~TinyTmpfs() {
  // Detaching succeeds even while a file on the mount is still open.
  if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

bool TinyTmpfs::MakeReadOnly() {
  const std::string options = "size=" + size_;
  return mounted_ &&
         mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options.c_str()) == 0;
}

bool TinyTmpfs::Fill() {
  if (!mounted_) return false;
  const std::string filler = dir_ + "/.filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string block(4096, 'f');
  int error = 0;
  for (;;) {
    const ssize_t put = ::write(fd, block.data(), block.size());
    // An interrupted write is tried again; a short one counts as progress, and the loop goes on
    // until a write fails or puts nothing.
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) error = errno;
    if (put <= 0) break;
  }
  ::close(fd);
  // Another error, such as EROFS on a read-only mount, does not mean full.
  return error == ENOSPC;
}

}  // namespace kiln::test
