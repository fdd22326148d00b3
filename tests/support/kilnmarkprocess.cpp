// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/kilnmarkprocess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/programfolder.h"
#include "support/spawn.h"

// Starts the program as a child process inside a throw-away set of home, XDG and temporary
// folders, and steers it through files there. Answers go into a script before the program needs
// them, commands go through a named pipe, and what happened is read back from the log beside the
// script. The process id is the shared state: Start sets it, and whichever call reaps the child
// sets it back to -1, so later signals and waits do nothing.
extern char** environ;

namespace kiln::test {

KilnmarkProcess::KilnmarkProcess(const std::string& dir, Binary binary, const std::string& program)
    : dir_(dir), program_(program), fixture_(MakeTempDir("kilnmark fixture é-")) {
  home_ = fixture_ + "home";
  for (const char* sub : {"home", "data", "config", "cache", "runtime", "tmp"}) {
    std::filesystem::create_directories(fixture_ + sub);
  }
  // The XDG base directory specification requires the runtime folder to be accessible to its owner
  // only.
  std::filesystem::permissions(fixture_ + "runtime", std::filesystem::perms::owner_all);
  script_ = fixture_ + "autopilot.txt";
  commands_ = fixture_ + "autopilot.commands";
  if (mkfifo(commands_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  if (binary == Binary::CopyBuilt) {
    std::filesystem::copy_file(KILN_BINARY, dir_ + program_,
                               std::filesystem::copy_options::overwrite_existing);
    InstallOpener(dir_);
  }
  SetAnswers({});
}

KilnmarkProcess::~KilnmarkProcess() {
  // The child is killed and reaped before its folders go, so it cannot write into them during the
  // removal. The check matters because kill with -1 would signal every process the user may
  // signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  RemoveTree(fixture_);
}

void KilnmarkProcess::SetAnswers(const std::vector<std::string>& answers) {
  std::ofstream out(script_, std::ios::trunc);
  for (const auto& a : answers) out << a << '\n';
}

bool KilnmarkProcess::Command(const std::string& command) {
  // Kilnmark holds the pipe open for reading once it runs; not yet, and this fails.
  const int fd = open(commands_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string line = command + "\n";
  // A pipe takes a write of up to PIPE_BUF bytes whole or not at all, so a short command never
  // arrives in part.
  const bool whole = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return whole;
}

std::vector<std::string> KilnmarkProcess::FixtureFolders() const {
  std::vector<std::string> folders;
  for (const char* sub : {"home", "data", "config", "cache", "runtime", "tmp"}) {
    folders.push_back(fixture_ + sub);
  }
  return folders;
}

void KilnmarkProcess::SetEnv(const std::string& name, const std::string& value) {
  env_.push_back(name + "=" + value);
}

void KilnmarkProcess::CaptureStderr() {
  captureStderr_ = true;
}

std::string KilnmarkProcess::Stderr() const {
  return ReadFile(fixture_ + "stderr.txt");
}

void KilnmarkProcess::Start(const std::vector<std::string>& args) {
  // Without this, WaitForLog could match a line left by an earlier run.
  std::filesystem::remove(script_ + ".log");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    const auto name = var.substr(0, var.find('='));
    // These would tie the run to the user's own folders and display, or stand beside the fixture's
    // values as duplicates.
    if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "DISPLAY" ||
        name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" || name == "TMPDIR" ||
        name.rfind("KILNMARK_AUTOPILOT", 0) == 0) {
      continue;
    }
    env.push_back(var);
  }
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("KILNMARK_AUTOPILOT=" + script_);
  env.push_back("KILNMARK_AUTOPILOT_COMMANDS=" + commands_);
  env.push_back("HOME=" + home_);
  env.push_back("XDG_DATA_HOME=" + fixture_ + "data");
  env.push_back("XDG_CONFIG_HOME=" + fixture_ + "config");
  env.push_back("XDG_CACHE_HOME=" + fixture_ + "cache");
  env.push_back("XDG_RUNTIME_DIR=" + fixture_ + "runtime");
  env.push_back("TMPDIR=" + fixture_ + "tmp");
  env = WithChanges(env, env_);
  std::vector<std::string> argv{dir_ + program_};
  argv.insert(argv.end(), args.begin(), args.end());
  // Started from another folder, so relative names prove Kilnmark enters its own.
  const auto here = std::filesystem::current_path();
  // This moves the whole test process, so the old folder is restored right after the spawn and
  // before a failure is thrown. dir_ must be absolute, or the program path would be looked up
  // under the fixture.
  std::filesystem::current_path(fixture_);
  pid_ = Spawn(argv, env, {"", captureStderr_ ? fixture_ + "stderr.txt" : ""});
  std::filesystem::current_path(here);
  if (pid_ < 0) throw std::runtime_error("cannot start kilnmark");
}

bool KilnmarkProcess::WaitForLog(const std::string& text, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& line : Log()) {
      if (line.find(text) != std::string::npos) return true;
    }
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // The program may have written its last lines between the read above and its end, so the log
      // is read once more. The child is reaped by now, and a later Wait returns the default Exit.
      for (const auto& line : Log()) {
        if (line.find(text) != std::string::npos) return true;
      }
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void KilnmarkProcess::Signal(int signo) {
  if (pid_ > 0) kill(pid_, signo);
}

Exit WaitForExit(pid_t& pid, int timeoutMs) {
  Exit result;
  if (pid <= 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (true) {
    // Asked before the deadline is checked, so even a time-out of 0 notices a child that has
    // already ended.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      pid = -1;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid = -1;
  result.exited = WIFEXITED(status);
  // An exit with status 3 gives exited true and code 3; an end by SIGTERM gives exited false and
  // code -1.
  result.code = result.exited ? WEXITSTATUS(status) : -1;
  return result;
}

Exit KilnmarkProcess::Wait(int timeoutMs) {
  return WaitForExit(pid_, timeoutMs);
}

Exit KilnmarkProcess::RunToEventLoopAndClose(const std::vector<std::string>& args) {
  Start(args);
  // If the note does not appear within 20 seconds, no signal is sent and Wait kills the program
  // after 30 more.
  if (WaitForLog("note\tevent-loop")) Signal(SIGTERM);
  return Wait();
}

std::vector<std::string> KilnmarkProcess::Log() const {
  return SplitLines(ReadFile(script_ + ".log"));
}

std::vector<std::string> KilnmarkProcess::Messages() const {
  std::vector<std::string> messages;
  for (const auto& line : Log()) {
    if (line.rfind("message\t", 0) == 0) messages.push_back(line);
  }
  return messages;
}

std::string KilnmarkProcess::SettingsText() const {
  return ReadFile(dir_ + program_ + ".INI");
}

}  // namespace kiln::test
