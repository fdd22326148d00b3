// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "util/face/eventpump.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"

extern char** environ;

namespace kiln {

namespace {

// The descriptor handed to started programs as their fd 1; -1 for our own.
int gStdOutput = -1;

// posix_spawn's answer when a start went ahead.
constexpr int kStarted = 0;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsRunnable(const std::string& path) {
  return IsRegularFile(path) && access(path.c_str(), X_OK) == 0;
}

// Starts path with words as its arguments and the designated standard
// output. Returns kStarted and the child's pid, or the system's error number.
enum class Detach { OwnGroup, OwnSession };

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

void WaitBlocking(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

using Clock = std::chrono::steady_clock;

ToolEnd EndOf(int status) {
  if (WIFEXITED(status)) return {ToolEnd::How::Exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {ToolEnd::How::Signalled, WTERMSIG(status)};
  return {ToolEnd::How::Exited, 0};
}

// True while any live process of the group is left. A zombie does not
// count: an orphan's zombie waits for whoever reaps orphans, which may be
// never, and it can do no harm.
bool GroupAlive(pid_t group) {
  if (kill(-group, 0) != 0 && errno == ESRCH) return false;
  DIR* proc = opendir("/proc");
  if (!proc) return true;
  bool alive = false;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    char path[300];
    std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char stat[512];
    const ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0) continue;
    stat[n] = '\0';
    // After the command name's closing parenthesis: state, parent, group.
    const char* paren = std::strrchr(stat, ')');
    char state = '?';
    int parent = 0;
    int pgrp = 0;
    if (paren && std::sscanf(paren + 1, " %c %d %d", &state, &parent, &pgrp) == 3 &&
        pgrp == group && state != 'Z' && state != 'X') {
      alive = true;
      break;
    }
  }
  closedir(proc);
  return alive;
}

// Sleeps until the child may have changed or timeoutMs has passed; true
// when it may have. With a running application on this thread the event
// loop serves everything but the user's input meanwhile; otherwise the
// thread sleeps in poll (a signal cuts the sleep short). Once the child has
// been reaped the sleep is a plain timed one: the descriptor stays readable.
class ChildWatch {
 public:
  explicit ChildWatch(pid_t pid) : pidfd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
      held_ = HoldInput();
      timer_ = std::make_unique<QTimer>();
      timer_->setSingleShot(true);
      QObject::connect(timer_.get(), &QTimer::timeout, [] {});
      if (pidfd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(pidfd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
          readable_ = true;
          notifier_->setEnabled(false);
        });
      }
    }
  }
  ~ChildWatch() {
    notifier_.reset();
    if (pidfd_ >= 0) close(pidfd_);
  }
  ChildWatch(const ChildWatch&) = delete;
  ChildWatch& operator=(const ChildWatch&) = delete;

  bool Sleep(int timeoutMs) {
    // Without a pidfd (kernels before 5.3) the child is looked at every few
    // milliseconds instead.
    const bool watching = pidfd_ >= 0 && !reaped_;
    if (!watching) timeoutMs = std::min(timeoutMs, reaped_ ? timeoutMs : kLookAgainMs);
    if (timer_) {
      if (!readable_ || !watching) {
        timer_->start(timeoutMs);
        const bool sorted = held_ && held_->SortsInput();
        QCoreApplication::processEvents(
            (sorted ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) |
            QEventLoop::WaitForMoreEvents);
        timer_->stop();
      }
      return watching ? readable_ : !reaped_;
    }
    if (watching) {
      pollfd one{pidfd_, POLLIN, 0};
      return poll(&one, 1, timeoutMs) > 0;
    }
    poll(nullptr, 0, timeoutMs);
    return !reaped_;
  }
  void Reaped() {
    if (notifier_) notifier_->setEnabled(false);
    reaped_ = true;
  }

 private:
  static constexpr int kLookAgainMs = 5;
  int pidfd_;
  std::unique_ptr<InputHold> held_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QTimer> timer_;
  bool readable_ = false;
  bool reaped_ = false;
};

// A tool must not outlive a wait that an error leaves: its whole group is
// killed and the leader reaped on the way out.
class UnwindGuard {
 public:
  explicit UnwindGuard(pid_t pid) : pid_(pid) {}
  ~UnwindGuard() {
    if (done_) return;
    kill(-pid_, SIGKILL);
    if (!reaped_) WaitBlocking(pid_);
  }
  UnwindGuard(const UnwindGuard&) = delete;
  UnwindGuard& operator=(const UnwindGuard&) = delete;
  void Reaped() { reaped_ = true; }
  void Done() { done_ = true; }

 private:
  pid_t pid_;
  bool reaped_ = false;
  bool done_ = false;
};

// Waits for the group's leader, serving the hooks; ends the whole group when
// asked to (SIGTERM, then SIGKILL after the grace) and then waits until
// nothing of it is left.
ToolEnd WaitForTool(pid_t pid, const WaitHooks& hooks) {
  constexpr int kGroupPollMs = 20;
  // SIGKILL is delivered at once, but a process in the kernel's hands dies
  // when it comes out; this long is waited for it at most.
  constexpr auto kAfterKill = std::chrono::seconds(1);
  UnwindGuard guard(pid);
  ChildWatch watch(pid);
  std::optional<ToolEnd> end;
  std::optional<Clock::time_point> endAsked;
  std::optional<Clock::time_point> killedAt;
  const auto tick = std::chrono::milliseconds(hooks.tickMs);
  const auto grace = std::chrono::milliseconds(kEndGraceMs);
  Clock::time_point nextTick = Clock::now() + tick;
  for (;;) {
    if (!endAsked && hooks.endRequested && hooks.endRequested()) {
      kill(-pid, SIGTERM);
      // A stopped process acts on SIGTERM only once it runs again.
      kill(-pid, SIGCONT);
      endAsked = Clock::now();
    }
    const Clock::time_point now = Clock::now();
    if (endAsked && !killedAt && now - *endAsked >= grace) {
      kill(-pid, SIGKILL);
      killedAt = now;
    }
    if (end && (!endAsked || !GroupAlive(pid) || (killedAt && now - *killedAt >= kAfterKill))) {
      break;
    }

    // How long to sleep: until the next tick, the end of the grace, or a
    // short look at a group whose leader has gone.
    Clock::duration sleep = std::chrono::hours(1);
    if (hooks.tickMs > 0 && hooks.onTick) sleep = std::max(Clock::duration::zero(), nextTick - now);
    if (endAsked && !killedAt) sleep = std::min(sleep, *endAsked + grace - now);
    if (end) sleep = std::min<Clock::duration>(sleep, std::chrono::milliseconds(kGroupPollMs));
    const int sleepMs = static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(std::max(sleep, Clock::duration::zero()))
            .count());

    if (watch.Sleep(sleepMs) && !end) {
      int status = 0;
      pid_t got = 0;
      while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      if (got == pid) {
        end = EndOf(status);
      } else if (got < 0) {
        // Reaped by someone else (SIGCHLD ignored after all): how it ended
        // is not known, and a failure must not read as success.
        end = ToolEnd{ToolEnd::How::Exited, -1};
      }
      if (end) {
        watch.Reaped();
        guard.Reaped();
      }
    }
    if (hooks.tickMs > 0 && hooks.onTick && !end && Clock::now() >= nextTick) {
      hooks.onTick();
      nextTick = Clock::now() + tick;
    }
  }
  guard.Done();
  return *end;
}

// A parent that ignores SIGCHLD hands that on across exec, and the kernel
// then reaps our children itself, so waitpid could not tell how a tool
// ended. The default is put back before the first tool starts.
void TakeChildEnds() {
  struct sigaction current {};
  if (sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
    signal(SIGCHLD, SIG_DFL);
  }
}

// posix_spawn reports only an errno, so what is missing is found out first:
// the launch result when the program cannot be there, nothing when it is.
std::optional<std::uint16_t> ClassifyMissing(const std::string& path) {
  if (path.find('/') == std::string::npos) return kLaunchFileNotFound;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return std::nullopt;
  if (errno == ENOTDIR) return kLaunchPathNotFound;
  if (errno != ENOENT) return kLaunchOtherFailure;
  const std::string folder = ExtractFilePath(path);
  struct stat folderInfo {};
  const bool folderThere = stat(folder.c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode);
  return folderThere ? kLaunchFileNotFound : kLaunchPathNotFound;
}

std::uint16_t ClassifySpawnError(int error, const std::string& path) {
  switch (error) {
    case ENOMEM:
    case EAGAIN:
      return kLaunchOutOfMemory;
    case EACCES:  // no execute permission, or a folder
    case ENOEXEC:
    case ETXTBSY:
    case EISDIR:
    case ELIBBAD:
      return kLaunchBadFormat;
    case ENOENT: {
      // The file was there a moment ago: either it went away, or what is
      // missing is its interpreter or loader, so it cannot be run.
      return ClassifyMissing(path).value_or(kLaunchBadFormat);
    }
    case ENOTDIR:
      return kLaunchPathNotFound;
    default:
      return kLaunchOtherFailure;
  }
}

// Launched programs are nobody's to wait for, but an unreaped child stays a
// zombie. One small thread per launch waits for exactly that pid: a SIGCHLD
// handler or waitpid(-1) would also take RunAndWait's child from under it.
void ReapLater(pid_t pid) {
  try {
    std::thread([pid] { WaitBlocking(pid); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the child still runs; it is left as a zombie when
    // it ends, which is better than failing a launch that happened.
  }
}

struct Word {
  std::string text;
  std::size_t begin = 0;  // where it starts and ends in the command line
  std::size_t end = 0;
  bool quoted = false;
};

std::vector<Word> SplitWords(const std::string& commandLine) {
  std::vector<Word> words;
  Word word;
  bool inWord = false;  // separate from word.text.empty(): "" is a word of its own
  bool quoted = false;  // a quote left open runs to the end of the text
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    const char c = commandLine[i];
    if (IsBlank(c) && !quoted) {
      if (inWord) words.push_back(std::move(word));
      word = Word{};
      inWord = false;
      continue;
    }
    if (!inWord) word.begin = i;
    inWord = true;
    if (c == '\\') {
      std::size_t run = i;
      while (run < commandLine.size() && commandLine[run] == '\\') ++run;
      const std::size_t count = run - i;
      if (run < commandLine.size() && commandLine[run] == '"') {
        // Before a quote backslashes pair up; an odd one makes the quote literal.
        word.text.append(count / 2, '\\');
        if (count % 2 == 1) {
          word.text += '"';
          i = run;
        } else {
          i = run - 1;
        }
      } else {
        word.text.append(count, '\\');
        i = run - 1;
      }
      word.end = i + 1;
      continue;
    }
    word.end = i + 1;
    if (c == '"') {
      quoted = !quoted;
      word.quoted = true;
    } else {
      word.text += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> Texts(std::vector<Word> words) {
  std::vector<std::string> texts;
  for (Word& word : words) texts.push_back(std::move(word.text));
  return texts;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  return Texts(SplitWords(commandLine));
}

std::string CommandWord(const std::string& text) {
  if (text.find_first_of(" \t\"") == std::string::npos) return text;
  std::string word = "\"";
  std::size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote (ours or the closing one) are doubled.
    word.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    word += c;
  }
  word.append(backslashes * 2, '\\');
  return word + '"';
}

std::vector<std::string> CommandWords(const std::string& commandLine) {
  std::vector<Word> words = SplitWords(commandLine);
  if (words.size() >= 2 && !words[0].quoted && words[0].text.find('/') != std::string::npos &&
      !IsRegularFile(words[0].text)) {
    // "/home/me/My Games/quakespasm -nojoy": the shortest run of unquoted
    // words that names a file is the program, as Windows reads such a line.
    for (std::size_t last = 1; last < words.size() && !words[last].quoted; ++last) {
      std::string program = commandLine.substr(words[0].begin, words[last].end - words[0].begin);
      if (!IsRegularFile(program)) continue;
      words[0].text = std::move(program);
      words.erase(words.begin() + 1, words.begin() + static_cast<std::ptrdiff_t>(last) + 1);
      break;
    }
  }
  return Texts(std::move(words));
}

std::vector<std::string> ProgramSearchPlaces(const std::string& name) {
  std::vector<std::string> places;
  const std::string own = ProgramFolder();
  if (!own.empty()) places.push_back(own + name);
  const char* path = std::getenv("PATH");
  const std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    std::string place = colon > start ? list.substr(start, colon - start) : std::string(".");
    if (place.back() != '/') place.push_back('/');
    place.append(name);
    places.push_back(std::move(place));
    start = colon + 1;
  }
  return places;
}

std::string ResolveProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  // Like execvp: the first place that holds a runnable file wins; a file that
  // cannot be run is taken only when nothing runnable exists, so the start
  // fails for the reason that file gives rather than as "not found".
  std::string firstFile;
  for (const std::string& place : ProgramSearchPlaces(name)) {
    if (IsRunnable(place)) return place;
    if (firstFile.empty() && IsRegularFile(place)) firstFile = place;
  }
  return firstFile.empty() ? name : firstFile;
}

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

ToolEnd RunAndWait(const std::string& commandLine, const WaitHooks& hooks) {
  const std::vector<std::string> words = CommandWords(commandLine);
  if (words.empty()) return {};
  const std::string path = ResolveProgram(words.front());
  // An unresolved bare name would be taken relative to the working directory.
  if (path.find('/') == std::string::npos) return {};
  TakeChildEnds();
  pid_t pid = 0;
  if (Spawn(path, words, Detach::OwnGroup, &pid) != kStarted) return {};
  return WaitForTool(pid, hooks);
}

std::uint16_t LaunchProgram(const std::string& commandLine, std::uint16_t showMode) {
  // Both show modes start the program the same way: Kilnmark creates no
  // window for it, and the program opens its own if it has any.
  static_cast<void>(showMode);
  const std::vector<std::string> words = CommandWords(commandLine);
  const std::string path = ResolveProgram(words.empty() ? std::string() : words.front());
  std::optional<std::uint16_t> result = ClassifyMissing(path);
  if (!result) {
    pid_t pid = 0;
    const int error = Spawn(path, words, Detach::OwnSession, &pid);
    if (error == kStarted) {
      ReapLater(pid);
      return kLaunchStarted;
    }
    result = ClassifySpawnError(error, path);
  }
  return *result;
}

}  // namespace kiln
