#include "support/tinytmpfs.h"

#include <sched.h>
#include <sys/mount.h>
#include <cerrno>
#include <cstring>

namespace kiln::test {

namespace {
// Once per process: a private copy of the mount table, so nothing we mount
// reaches the rest of the machine.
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
}  // namespace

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
  if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

bool TinyTmpfs::MakeReadOnly() {
  const std::string options = "size=" + size_;
  return mounted_ &&
         mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options.c_str()) == 0;
}

}  // namespace kiln::test
