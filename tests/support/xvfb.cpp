// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/spawn.h"
#include "support/waituntil.h"

namespace kiln::test {

// Runs an X server for as long as its owner lives. Start spawns it, reads the display number from
// a pipe and keeps it as the display name; when the number does not come, it returns a reason but
// keeps the pid, so the destructor still ends the server. The destructor asks with SIGTERM, polls
// for up to 5 s without blocking, and then uses SIGKILL and a blocking wait so that no zombie
// stays.
Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!WaitUntil([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5000)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<std::string> Xvfb::Start() {
  // The server writes the display number it took to this pipe once it
  // listens: no guessed number, no race with another server.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return "no pipe: " + std::string(strerror(errno));
  fcntl(ends[1], F_SETFD, 0);  // the server's end alone is handed on
  int error = 0;
  pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1280x1024x24",
                "-nolisten", "tcp", "-noreset"},
               EnvironmentWith({"LIBGL_ALWAYS_SOFTWARE=1"}), {"/dev/null", "/dev/null"}, &error);
  // Once our copy is closed, a server that dies early shows as end of file.
  close(ends[1]);
  if (pid_ < 0) {
    close(ends[0]);
    return "Xvfb cannot be started (" + std::string(strerror(error)) +
           "); Debian's package xvfb provides it";
  }
  std::string number;
  pollfd wait{ends[0], POLLIN, 0};
  while (poll(&wait, 1, 10000) > 0) {
    char buffer[16];
    const ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
    // The number may come in pieces, so only the newline proves it complete.
    if (number.find('\n') != std::string::npos) break;
  }
  close(ends[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    return "Xvfb gave no display number within 10 s";
  }
  // "99\n" has lost its newline by now and becomes ":99".
  display_ = ":" + number;
  return std::nullopt;
}

}  // namespace kiln::test
