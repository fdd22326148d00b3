// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ownxvfb.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/toldline.h"

namespace kiln::test {

namespace {
// Runs a private Xvfb as a child process, keeps either the display name or a problem text, and
// terminates the child on destruction.
constexpr int kStartCapMs = 15000;
}

OwnXvfb::OwnXvfb(int width, int height) {
  // Its complaints about missing fonts and keymaps are no business of ours.
  const ToldStart told =
      StartAndReadLine({"Xvfb", "-displayfd", "3", "-screen", "0",
                        std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                        "tcp", "+extension", "GLX", "-noreset"},
                       kStartCapMs, true);
  pid_ = told.pid;
  if (pid_ < 0) {
    problem_ = "Xvfb cannot be started (the Debian package xvfb)";
  } else if (told.line.empty()) {
    // pid_ stays set in this case, so the destructor still ends a server that started but told
    // nothing.
    problem_ = "Xvfb told no display number";
  } else {
    // A told line of 99 becomes ":99".
    display_ = ":" + told.line;
  }
}

OwnXvfb::~OwnXvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Collects the ended child, which would otherwise remain a zombie of the test process.
    waitpid(pid_, nullptr, 0);
  }
}

void OwnXvfb::UseForThisProcess() const {
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace kiln::test
