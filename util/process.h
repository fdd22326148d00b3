#pragma once
// Starting other programs from one command-line text. Nothing ever goes
// through a shell: the text is split into words, the first names the program.
#include <cstdint>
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
// blanks (and are dropped). No expansion, no globbing.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The words a program is started with. An unquoted first word holding "/"
// that names no file is joined with the words after it, blanks and all, up to
// the first such run that names a file: a program path with blanks then works
// without quotes, as it did on Windows.
std::vector<std::string> CommandWords(const std::string& commandLine);

// A bare program name is looked for in Kilnmark's own folder first, then
// along PATH; a name holding "/" is used as it is. Returns the path to run,
// or the name unchanged when nothing was found.
std::string ResolveProgram(const std::string& name);

// The open file that every program started from now on receives as its
// standard output; -1 gives them Kilnmark's own. The descriptor stays the
// caller's: close it only after pointing this elsewhere (CloseStdOutputFile).
void SetStdOutput(int fd);
int StdOutput();

// Starts the program hidden and waits until it has ended. False, at once and
// silently, when it cannot be started. While it waits, windows keep painting
// but user input stays queued for the caller's next event pump.
bool RunAndWait(const std::string& commandLine);

// Starts the program detached (own session, outlives Kilnmark) without
// waiting. Returns the launch result; the notices for 0, 2, 3 and 11 are
// shown through the dialogs seam.
std::uint16_t LaunchProgram(const std::string& commandLine, std::uint16_t showMode);

}  // namespace kiln
