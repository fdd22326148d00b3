// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting other programs from a test: an environment to give them, a start
// that sends their output to a file, and a run to the end that keeps it.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kiln::test {

// An environment changed: "NAME=value" sets NAME, "NAME" alone removes it.
std::vector<std::string> WithChanges(std::vector<std::string> env,
                                     const std::vector<std::string>& changes);
// This process's environment, changed so.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

struct SpawnOutput {
  std::string stdoutPath;  // empty: the test's own
  std::string stderrPath;  // empty: the test's own; the same as stdoutPath: that file too
};

// Starts argv[0] (looked up in PATH when it holds no "/"); the child's pid,
// or -1 with *error set to why not.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const SpawnOutput& output = {}, int* error = nullptr);

struct CommandResult {
  bool exited = false;  // false: it could not start, or a signal ended it
  int code = -1;
  std::string output;  // standard output and standard error together
};

// Runs a command to its end with this process's environment, changed as
// EnvironmentWith says.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& envChanges = {});

}  // namespace kiln::test
