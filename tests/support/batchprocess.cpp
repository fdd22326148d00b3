#include "support/batchprocess.h"

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "support/programfolder.h"
#include "support/spawn.h"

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
  const std::vector<std::string> env =
      EnvironmentWith({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  std::vector<std::string> argv{dir_ + "kilnmark-batch"};
  argv.insert(argv.end(), args.begin(), args.end());
  // Started from another folder, so relative names prove it enters its own.
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(capture_);
  pid_ = Spawn(argv, env, {capture_ + "out", capture_ + "err"});
  std::filesystem::current_path(here);
  if (pid_ < 0) throw std::runtime_error("cannot start kilnmark-batch");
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
