// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/bindmount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "support/tinytmpfs.h"

namespace kiln::test {

// Enters the private namespace before mounting and leaves the first failure in problem_; mounted_
// turns true last, so the destructor undoes just a mount that succeeded.
BindMount::BindMount(const std::string& source, const std::string& target) : target_(target) {
  if (!PrivateMountNamespace(problem_)) return;
  if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    problem_ = std::string("mount --bind: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

BindMount::~BindMount() {
  // MNT_DETACH lets the unmount succeed while files below the target are still open.
  if (mounted_) umount2(target_.c_str(), MNT_DETACH);
}

}  // namespace kiln::test
