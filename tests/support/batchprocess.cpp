#include "support/batchprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "support/programfolder.h"

extern char** environ;

namespace kiln::test {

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
  RemoveTree(capture_);
}

void BatchProcess::Start(const std::vector<std::string>& args) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    const std::string name = var.substr(0, var.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM") continue;
    env.push_back(var);
  }
  std::vector<std::string> argv{dir_ + "kilnmark-batch"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (capture_ + "out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (capture_ + "err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Started from another folder, so relative names prove it enters its own.
  posix_spawn_file_actions_addchdir_np(&actions, capture_.c_str());
  const int rc = posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start kilnmark-batch");
}

void BatchProcess::Signal(int signo) {
  if (pid_ > 0) kill(pid_, signo);
}

Exit BatchProcess::Wait(int timeoutMs) {
  return WaitForExit(pid_, timeoutMs);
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

}  // namespace kiln::test
