// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/programfolder.h"

// Starts programs with a chosen environment and output files. RunCommand ties the parts together:
// it builds the environment from this process's own, spawns the command with both outputs sent to
// one log in a temporary folder, waits for the end and reads the log back. Spawn itself does not
// wait, so its caller has to reap the child.
extern char** environ;

namespace kiln::test {

std::vector<std::string> WithChanges(std::vector<std::string> env,
                                     const std::vector<std::string>& changes) {
  for (const auto& change : changes) {
    // The "=" ends the name, so a change to PATH leaves PATHEXT alone. A change without "=" is
    // taken whole, as find gives npos.
    const auto name = change.substr(0, change.find('=')) + "=";
    std::erase_if(env, [&](const std::string& var) { return var.rfind(name, 0) == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return WithChanges(env, changes);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const SpawnOutput& output, int* error) {
  // posix_spawnp wants writable char pointers. They point into these copies, which must not change
  // before the call.
  std::vector<std::string> args = argv, vars = env;
  std::vector<char*> cargv, cenv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : vars) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (!output.stdoutPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.stdoutPath.c_str(), flags,
                                     0644);
  }
  // One shared descriptor means one file offset; opening the file twice would let the two streams
  // write over each other. Standard output must be opened first for this.
  if (!output.stderrPath.empty() && output.stderrPath == output.stdoutPath) {
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else if (!output.stderrPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output.stderrPath.c_str(), flags,
                                     0644);
  }
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    if (error) *error = rc;
    return -1;
  }
  return pid;
}

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& envChanges) {
  const std::string dir = MakeTempDir("kilnmark-command-");
  const std::string log = dir + "output";
  CommandResult result;
  const pid_t pid = Spawn(argv, EnvironmentWith(envChanges), {log, log});
  if (pid > 0) {
    int status = 0;
    // A signal handled by the test process can interrupt the wait, which then starts again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(status);
    result.code = result.exited ? WEXITSTATUS(status) : -1;
    // Read after the wait, when the command has written all it will, and before the folder goes.
    result.output = ReadFile(log);
  } else {
    result.output = "cannot start " + argv.front();
  }
  RemoveTree(dir);
  return result;
}

}  // namespace kiln::test
