// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ownxvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace kiln::test {

namespace {
constexpr int kStartCapMs = 15000;
}

OwnXvfb::OwnXvfb(int width, int height) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    problem_ = "no pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  // Its complaints about missing fonts and keymaps are no business of the tests.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words{"Xvfb",        "-displayfd", "3",
                                 "-screen",     "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
                                 "-nolisten",   "tcp",        "+extension",
                                 "GLX",         "-noreset"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    pid_ = -1;
    problem_ = "Xvfb cannot be started (the Debian package xvfb)";
    close(pipeFds[0]);
    return;
  }
  std::string line;
  pollfd readable{pipeFds[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && poll(&readable, 1, kStartCapMs) > 0) {
    char buffer[64];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  if (line.find('\n') == std::string::npos) {
    problem_ = "Xvfb told no display number";
    return;
  }
  display_ = ":" + line.substr(0, line.find('\n'));
}

OwnXvfb::~OwnXvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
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
