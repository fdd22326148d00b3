// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file or folder bind-mounted over another one in the test process's
// private mount namespace (the one TinyTmpfs uses): a file that stays
// writable inside a read-only folder, or a file no rename can replace.
#include <string>

namespace kiln::test {

class BindMount {
 public:
  // Mounts source over target (both must exist, of the same kind).
  BindMount(const std::string& source, const std::string& target);
  ~BindMount();
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Problem() const { return problem_; }

 private:
  std::string target_;
  bool mounted_ = false;
  std::string problem_;
};

}  // namespace kiln::test
