// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting other programs from one command-line text. Nothing ever goes
// through a shell: the text is split into words, the first names the program.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/base/uniquefd.h"
#include "util/process/commandline.h"
#include "util/process/programlookup.h"
#include "util/process/spawn.h"
#include "util/process/stoptoken.h"

namespace kiln {

inline constexpr std::uint16_t SW_HIDE = 0;
inline constexpr std::uint16_t SW_SHOWNORMAL = 1;

// Launch results below 32 are the reasons a start failed.
inline constexpr std::uint16_t kLaunchOutOfMemory = 0;
inline constexpr std::uint16_t kLaunchFileNotFound = 2;
inline constexpr std::uint16_t kLaunchPathNotFound = 3;
inline constexpr std::uint16_t kLaunchBadFormat = 11;
inline constexpr std::uint16_t kLaunchOtherFailure = 31;
inline constexpr std::uint16_t kLaunchStarted = 33;

// How a waited-for program ended.
struct ToolEnd {
  enum class How { NotStarted, Exited, Signalled };
  How how = How::NotStarted;
  int code = 0;  // the exit code, or the number of the signal that ended it

  bool Started() const { return how != How::NotStarted; }
  explicit operator bool() const { return Started(); }
  // Ended by a signal, or exited with a code other than 0.
  bool Failed() const { return how == How::Signalled || (how == How::Exited && code != 0); }
};

// How long a program asked to end (SIGTERM to its group) has before its
// whole group is killed.
inline constexpr int kEndGraceMs = 3000;

// What the caller does while it waits, on the waiting thread.
struct WaitHooks {
  // Called about every tickMs while the program runs; 0 or none: never.
  int tickMs = 0;
  std::function<void()> onTick;
  // Looked at whenever the wait wakes (after served events, ticks, signals).
  // Once it is set the program's process group is sent SIGTERM, and SIGKILL
  // when anything of it is left kEndGraceMs later; the wait returns when the
  // group is gone. None: the program is never ended.
  const StopToken* stop = nullptr;
};

// Starts the program hidden, in a process group of its own, and waits until
// it has ended; should Kilnmark itself end meanwhile, however it ends, the
// program is killed, so call it from the thread that waits. NotStarted, at
// once and silently, when it cannot be started. While it waits, windows keep
// painting but user input stays held (see HoldInput) for the caller's next
// event pump.
ToolEnd RunAndWait(const std::string& commandLine, const WaitHooks& hooks = {});

// Starts the program detached (own session, outlives Kilnmark) without
// waiting. Returns the launch result and tells nobody: the caller decides
// what the user is told (LaunchNotice). With handle, a started program's
// handle (a pidfd) is kept there, taken before anything can reap it, so it
// names that very process for good.
std::uint16_t LaunchProgram(const std::string& commandLine, std::uint16_t showMode,
                            UniqueFd* handle = nullptr);

}  // namespace kiln
