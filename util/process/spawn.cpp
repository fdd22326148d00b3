// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace kiln {

namespace {

// The descriptor handed to started programs as their fd 1; -1 for our own.
int gStdOutput = -1;

}  // namespace

void SetStdOutput(int fd) {
  gStdOutput = fd;
}
int StdOutput() {
  return gStdOutput;
}

void CloseStdOutputFile(int fd) {
  // The designation goes first: a closed number can be reused by the next
  // open, and a later tool must never be handed whatever that turns out to be.
  if (fd >= 0 && StdOutput() == fd) SetStdOutput(-1);
  if (fd >= 0) close(fd);
}

int Spawn(const std::string& path, const std::vector<std::string>& words, Detach detach,
          pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (gStdOutput >= 0) posix_spawn_file_actions_adddup2(&actions, gStdOutput, 1);
  // A waited-for tool reads nothing; in a group of its own a read from our
  // terminal would stop it for good (SIGTTIN).
  if (detach == Detach::OwnGroup) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // Whatever else we hold open (a log, a pidfd, Qt's own descriptors) stays ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A signal blocked in our thread must not stay blocked in the tool.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // A waited-for tool leads a group of its own, so ending it ends whatever
  // it started too; a launched program gets a session, so it outlives us.
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (detach == Detach::OwnSession) {
    flags |= POSIX_SPAWN_SETSID;
  } else {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);

  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  const int result = posix_spawn(pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

}  // namespace kiln
