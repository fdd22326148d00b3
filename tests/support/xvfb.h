// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real X server of the caller's own: Xvfb on a display number it picks
// itself, drawn by Mesa's software renderer, ended again with its owner.
#include <sys/types.h>

#include <optional>
#include <string>

namespace kiln::test {

class Xvfb {
 public:
  Xvfb() = default;
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Starts the server and waits until it takes connections; the reason why
  // not when it cannot.
  std::optional<std::string> Start();
  // ":N", once started.
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace kiln::test
