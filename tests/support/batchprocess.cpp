// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/batchprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "support/programfolder.h"
#include "support/spawn.h"

namespace kiln::test {

// Runs a copy of the batch program as a child process and collects its output in a capture folder
// of its own. Start spawns the child, Wait reaps it and then ends the copying, and only after that
// is the output of a terminal run sure to be complete. Out and Err read the captured files, and
// the line methods cut Out at its first empty line.
BatchProcess::BatchProcess(const std::string& dir)
    : dir_(dir), capture_(MakeTempDir("kilnmark-batch-out-")) {
  // Another run from the same folder may be running the copy already.
  std::filesystem::copy_file(KILN_BATCH_BINARY, dir_ + "kilnmark-batch",
                             std::filesystem::copy_options::skip_existing);
}

BatchProcess::~BatchProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The copying thread writes into the capture folder, so it has to end before the folder is
  // removed.
  StopCopying();
  RemoveTree(capture_);
}

void BatchProcess::Start(const std::vector<std::string>& args, Output output) {
  // A bare name removes the variable. The caller's changes come after these, so "DISPLAY=:5" can
  // set one again.
  std::vector<std::string> changes{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  changes.insert(changes.end(), environment.begin(), environment.end());
  const std::vector<std::string> env = EnvironmentWith(changes);
  std::vector<std::string> argv{dir_ + "kilnmark-batch"};
  argv.insert(argv.end(), args.begin(), args.end());
  // Started from another folder, so relative names prove it enters its own.
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(capture_);
  std::string out = capture_ + "out";
  // The child then writes to the terminal, and the thread copies that into the same "out" file, so
  // Out() works for both kinds.
  if (output == Output::Terminal) out = OpenTerminal();
  pid_ = Spawn(argv, env, {out, capture_ + "err"});
  // The working directory belongs to the whole test process, so it is restored before a failed
  // start can throw.
  std::filesystem::current_path(here);
  if (pid_ < 0) throw std::runtime_error("cannot start kilnmark-batch");
}

// Raw, so the terminal hands on every byte as written ("\n" stays "\n").
// The test holds the far side open itself, so the terminal stays readable
// until the copy has taken everything.
std::string BatchProcess::OpenTerminal() {
  termios mode{};
  cfmakeraw(&mode);
  if (openpty(&terminal_, &terminalSide_, nullptr, &mode, nullptr) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  // Non-blocking, so the inner read loop ends when the terminal is empty instead of hanging there.
  fcntl(terminal_, F_SETFL, fcntl(terminal_, F_GETFL) | O_NONBLOCK);
  const std::string path = ttyname(terminalSide_);
  ended_ = false;
  copy_ = std::thread([this, file = capture_ + "out"] {
    const int to = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char buffer[4096];
    for (;;) {
      // Read before polling: if the end was already announced here, the reads below come after the
      // child's last write. Testing ended_ only after the reads could miss bytes written in
      // between.
      const bool last = ended_;
      pollfd one{terminal_, POLLIN, 0};
      // The 20 ms limit lets the loop notice ended_ even when no output comes.
      poll(&one, 1, 20);
      ssize_t got;
      while ((got = read(terminal_, buffer, sizeof buffer)) > 0) {
        [[maybe_unused]] const auto put = write(to, buffer, static_cast<std::size_t>(got));
      }
      if (last) break;  // a whole round after the end: nothing is left
    }
    close(to);
  });
  return path;
}

void BatchProcess::StopCopying() {
  if (!copy_.joinable()) return;
  // The flag must be set before the join, as the thread leaves its loop only on seeing it, and
  // both sides stay open until the thread is done with them.
  ended_ = true;
  copy_.join();
  close(terminal_);
  close(terminalSide_);
  terminal_ = terminalSide_ = -1;
}

void BatchProcess::Signal(int signo) {
  if (pid_ > 0) kill(pid_, signo);
}

Exit BatchProcess::Wait(int timeoutMs) {
  const Exit exit = WaitForExit(pid_, timeoutMs);
  StopCopying();
  return exit;
}

Exit BatchProcess::Run(const std::vector<std::string>& args, int timeoutMs) {
  Start(args);
  return Wait(timeoutMs);
}

std::string BatchProcess::Out() const {
  return ReadFile(capture_ + "out");
}

std::string BatchProcess::Err() const {
  return ReadFile(capture_ + "err");
}

std::vector<std::string> BatchProcess::OutLines() const {
  return SplitLines(Out());
}

std::vector<std::string> BatchProcess::RunLines() const {
  std::vector<std::string> lines = OutLines();
  // Without an empty line, find returns end() and nothing is erased.
  lines.erase(std::find(lines.begin(), lines.end(), std::string()), lines.end());
  return lines;
}

std::vector<std::string> BatchProcess::SummaryLines() const {
  const std::vector<std::string> lines = OutLines();
  const auto blank = std::find(lines.begin(), lines.end(), std::string());
  return blank == lines.end() ? std::vector<std::string>{}
                              : std::vector<std::string>(blank + 1, lines.end());
}

}  // namespace kiln::test
