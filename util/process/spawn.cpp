// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "util/base/uniquefd.h"

extern char** environ;

namespace kiln {

namespace {

// The descriptor handed to started programs as their fd 1; -1 for our own.
int gStdOutput = -1;
// The descriptor every waited-for tool holds as its fd 3; -1 for none.
int gHeldByTools = -1;

constexpr int kHeldNumber = 3;
// Where the child keeps what it still needs while it sets up 0 to 3.
constexpr int kOutOfTheWay = kHeldNumber + 1;

// Everything the child needs, worked out before the fork: after it only
// calls that are safe in the child of a threaded process are made.
struct ChildPlan {
  const char* path;
  char* const* argv;
  Detach detach;
  pid_t parent;
  int stdOutput;
  int held;
  int report;  // the pipe's write end, for the errno of a failed start
  int descriptorLimit;
};

[[noreturn]] void Fail(int report) {
  const int error = errno;
  ssize_t n;
  do {
    n = write(report, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  _exit(127);
}

// Marks every descriptor from `from` up close-on-exec.
void CloseOnExecFrom(int from, int limit) {
  if (syscall(SYS_close_range, from, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // Kernels before 5.11: one at a time, as far as the limit reaches.
  for (int fd = from; fd < limit; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void BecomeProgram(const ChildPlan& plan) noexcept {
  int report = plan.report;
  // Handlers of ours would run in the child, sharing our pipes, until exec;
  // an ignored signal stays ignored, as it would across exec.
  for (int signo = 1; signo < NSIG; ++signo) {
    struct sigaction current {};
    if (sigaction(signo, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN || current.sa_handler == SIG_DFL) continue;
    signal(signo, SIG_DFL);
  }
  if (plan.detach == Detach::OwnGroup) {
    // A tool ends when Kilnmark ends, however Kilnmark ends. The signal comes
    // when the thread that started the tool ends; that thread waits for the
    // tool, so it ends only with the process. Checked after asking: a
    // Kilnmark gone before then would send nothing.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) Fail(report);
    if (getppid() != plan.parent) _exit(127);
    if (setpgid(0, 0) != 0) Fail(report);
  } else if (setsid() < 0) {
    Fail(report);
  }

  if (report < kOutOfTheWay) {
    report = fcntl(report, F_DUPFD_CLOEXEC, kOutOfTheWay);
    if (report < 0) _exit(127);
  }
  int held = plan.detach == Detach::OwnGroup ? plan.held : -1;
  if (held >= 0 && held < kHeldNumber) {
    held = fcntl(held, F_DUPFD_CLOEXEC, kOutOfTheWay);
    if (held < 0) Fail(report);
  }
  if (plan.stdOutput >= 0 && plan.stdOutput != 1 && dup2(plan.stdOutput, 1) < 0) Fail(report);
  if (plan.detach == Detach::OwnGroup) {
    // A waited-for tool reads nothing; in a group of its own a read from our
    // terminal would stop it for good (SIGTTIN).
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0) Fail(report);
    if (nothing != 0) {
      if (dup2(nothing, 0) < 0) Fail(report);
      close(nothing);
    } else if (fcntl(0, F_SETFD, 0) != 0) {
      Fail(report);
    }
  }
  if (held >= 0) {
    const int placed = held == kHeldNumber ? fcntl(held, F_SETFD, 0) : dup2(held, kHeldNumber);
    if (placed < 0) Fail(report);
  }
  // Whatever else we hold open (a log, a pidfd, Qt's own descriptors) stays ours.
  CloseOnExecFrom(held >= 0 ? kHeldNumber + 1 : kHeldNumber, plan.descriptorLimit);

  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(plan.path, plan.argv, environ);
  Fail(report);
}

int DescriptorLimit() {
  constexpr rlim_t kMostLookedAt = 65536;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  return static_cast<int>(std::min(limit.rlim_cur, kMostLookedAt));
}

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

void SetHeldByTools(int fd) {
  gHeldByTools = fd;
}

int Spawn(const std::string& path, const std::vector<std::string>& words, Detach detach,
          pid_t* pid) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return errno;
  const UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  const ChildPlan plan{path.c_str(), argv.data(),  detach,         getpid(),
                       gStdOutput,   gHeldByTools, writeEnd.Get(), DescriptorLimit()};

  // No handler of ours may run in the child before it has put the defaults back.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t child = fork();
  if (child == 0) BecomeProgram(plan);
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (child < 0) return forkError;

  // The write end closes in the child at exec: an empty read means started.
  writeEnd.Reset();
  int error = 0;
  ssize_t got;
  do {
    got = read(readEnd.Get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == 0) {
    *pid = child;
    return kStarted;
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return got == sizeof error ? error : ECHILD;
}

}  // namespace kiln
