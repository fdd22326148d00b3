// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting a program: what it receives of Kilnmark (its standard output, no
// other descriptor) and what it is detached into.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kiln {

// The open file that every program started from now on receives as its
// standard output; -1 gives them Kilnmark's own. The descriptor stays the
// caller's: close it only after pointing this elsewhere (CloseStdOutputFile).
void SetStdOutput(int fd);
int StdOutput();
// Closes a descriptor; when it is the designated standard output of started
// programs, that designation goes back to Kilnmark's own standard output.
void CloseStdOutputFile(int fd);

// An open file every waited-for tool started from now on holds as its fd 3,
// so that a lock on it stays held while any tool lives, even one whose
// Kilnmark has died; -1 for none. The descriptor stays the caller's.
void SetHeldByTools(int fd);

// Spawn's answer when a start went ahead.
inline constexpr int kStarted = 0;

// A waited-for tool leads a process group of its own, reads nothing and is
// killed when Kilnmark ends; a launched program gets a session of its own,
// so it outlives Kilnmark.
enum class Detach { OwnGroup, OwnSession };

// Starts path with words as its arguments (the first is its name) and the
// designated standard output; no other descriptor of ours reaches it. Returns
// kStarted and the child's pid once it runs the program, or the system's
// error number when it could not be started.
int Spawn(const std::string& path, const std::vector<std::string>& words, Detach detach,
          pid_t* pid);

}  // namespace kiln
