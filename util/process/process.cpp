// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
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
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "util/base/paths.h"
#include "util/base/uniquefd.h"
#include "util/base/wholefile.h"
#include "util/face/eventpump.h"
#include "util/process/programlookup.h"
#include "util/process/spawn.h"

namespace kiln {

namespace {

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
    constexpr std::int64_t kStatSize = 4096;
    const auto stat = ReadWholeFile(std::string("/proc/") + entry->d_name + "/stat", kStatSize);
    if (!stat) continue;
    // After the command name's closing parenthesis: state, parent, group.
    const char* paren = std::strrchr(stat->c_str(), ')');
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
      if (pidfd_) {
        notifier_ = std::make_unique<QSocketNotifier>(pidfd_.Get(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
          readable_ = true;
          notifier_->setEnabled(false);
        });
      }
    }
  }
  // The notifier goes before the descriptor it watches.
  ~ChildWatch() { notifier_.reset(); }
  ChildWatch(const ChildWatch&) = delete;
  ChildWatch& operator=(const ChildWatch&) = delete;

  bool Sleep(int timeoutMs) {
    // Without a pidfd (kernels before 5.3) the child is looked at every few
    // milliseconds instead.
    const bool watching = pidfd_ && !reaped_;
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
      pollfd one{pidfd_.Get(), POLLIN, 0};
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
  UniqueFd pidfd_;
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
    if (!endAsked && hooks.stop && hooks.stop->Requested()) {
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
    // No tick once the leader has gone: a tick then would be past due at
    // every look, and the wait would spin through the whole grace.
    if (hooks.tickMs > 0 && hooks.onTick && !end) {
      sleep = std::max(Clock::duration::zero(), nextTick - now);
    }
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

// A failed start reports only an errno, so what is missing is found out first:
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

}  // namespace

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

std::uint16_t LaunchProgram(const std::string& commandLine, std::uint16_t showMode,
                            UniqueFd* handle) {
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
      if (handle) handle->Reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
      ReapLater(pid);
      return kLaunchStarted;
    }
    result = ClassifySpawnError(error, path);
  }
  return *result;
}

}  // namespace kiln
