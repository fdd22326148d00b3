// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/toldline.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

// Starts a helper with the write end of a pipe as its descriptor 3 and collects what arrives until
// a newline, the end of the pipe or a timeout. The helper keeps running afterwards, and its pid
// passes to the caller, who has to end and reap it even when the line is empty.
extern char** environ;

namespace kiln::test {

ToldStart StartAndReadLine(std::vector<std::string> words, int capMs, bool quiet) {
  ToldStart told;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return told;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int rc = posix_spawnp(&told.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With our own copy open, a helper that exits silently would never show as end of file.
  close(pipeFds[1]);
  if (rc != 0) {
    told.pid = -1;
    close(pipeFds[0]);
    return told;
  }
  std::string line;
  pollfd readable{pipeFds[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && poll(&readable, 1, capMs) > 0) {
    char buffer[512];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  // Only a finished line counts: "abc" without a newline is dropped, "abc\ndef" gives "abc".
  if (line.find('\n') != std::string::npos) told.line = line.substr(0, line.find('\n'));
  return told;
}

}  // namespace kiln::test
