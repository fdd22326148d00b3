// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting other programs from one command-line text. Nothing ever goes
// through a shell: the text is split into words, the first names the program.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// Blanks and tabs separate words, double quotes group a word that holds
// blanks (and are dropped). A backslash is an ordinary character except before
// a quote: 2n backslashes and a quote give n backslashes and the quote groups,
// 2n+1 give n backslashes and a literal quote. No expansion, no globbing.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The text written so that SplitCommandLine gives it back as one word: quoted
// (with its quotes and the backslashes before them escaped) when it holds a
// blank, a tab or a quote, unchanged otherwise. An empty text stays empty and
// so adds no word, as an empty map name adds no argument.
std::string CommandWord(const std::string& text);
// The words a program is started with. An unquoted first word holding "/"
// that names no file is joined with the words after it, blanks and all, up to
// the first such run that names a file: a program path with blanks then works
// without quotes, as it did on Windows.
std::vector<std::string> CommandWords(const std::string& commandLine);

// The places a bare name is looked for, in order: Kilnmark's own folder,
// then each PATH entry (an empty one meaning the working directory, as the
// shells read it).
std::vector<std::string> ProgramSearchPlaces(const std::string& name);
// A bare program name is looked for in Kilnmark's own folder first, then
// along PATH; a name holding "/" is used as it is. Returns the path to run,
// or the name unchanged when nothing was found.
std::string ResolveProgram(const std::string& name);

// The open file that every program started from now on receives as its
// standard output; -1 gives them Kilnmark's own. The descriptor stays the
// caller's: close it only after pointing this elsewhere (CloseStdOutputFile).
void SetStdOutput(int fd);
int StdOutput();
// Closes a descriptor; when it is the designated standard output of started
// programs, that designation goes back to Kilnmark's own standard output.
void CloseStdOutputFile(int fd);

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

// What the caller does while it waits. Both are called on the waiting thread.
struct WaitHooks {
  // Called about every tickMs while the program runs; 0 or none: never.
  int tickMs = 0;
  std::function<void()> onTick;
  // Asked whenever the wait wakes (after served events, ticks, signals). Once
  // it answers true the program's process group is sent SIGTERM, and SIGKILL
  // when anything of it is left kEndGraceMs later; the wait returns when the
  // group is gone.
  std::function<bool()> endRequested;
};

// Starts the program hidden, in a process group of its own, and waits until
// it has ended. NotStarted, at once and silently, when it cannot be started.
// While it waits, windows keep painting but user input stays held (see
// HoldInput) for the caller's next event pump.
ToolEnd RunAndWait(const std::string& commandLine, const WaitHooks& hooks = {});

// Starts the program detached (own session, outlives Kilnmark) without
// waiting. Returns the launch result and tells nobody: the caller decides
// what the user is told (LaunchNotice).
std::uint16_t LaunchProgram(const std::string& commandLine, std::uint16_t showMode);

}  // namespace kiln
