// SPDX-License-Identifier: GPL-3.0-or-later
// One game at a time: the program Kilnmark started is ended by its handle,
// and nothing else of the same name is touched.
#include "util/process/startedprogram.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/procfs.h"
#include "support/programfolder.h"
#include "support/waituntil.h"
#include "util/process/process.h"

namespace kiln::test {
namespace {

// The pid a pidfd names, as the kernel tells it.
pid_t PidOf(const UniqueFd& pidfd) {
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(pidfd.Get()));
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("Pid:", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(4)));
  }
  return 0;
}

class StartedProgramTest : public ::testing::Test {
 protected:
  // A "game" of the test's own.
  std::string Game(const std::string& script, const std::string& name = "game.sh") {
    const std::string path = folder.Path(name);
    WriteFile(path, "#!/bin/sh\n" + script + "\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  // Launched as the game is.
  UniqueFd Launch(const std::string& script) {
    const std::string path = Game(script);
    UniqueFd handle;
    EXPECT_EQ(LaunchProgram(path, SW_SHOWNORMAL, &handle), kLaunchStarted);
    return handle;
  }
  TempProgramFolder folder;
};

TEST_F(StartedProgramTest, EndsTheGameItStartedAndNothingElseOfThatName) {
  // The same program started by someone else: never ours to end.
  // A script of its own: the launch below writes game.sh while this one may
  // still be starting.
  const std::string path = Game("exec sleep 30", "other.sh");
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    execl(path.c_str(), "other.sh", static_cast<char*>(nullptr));
    _exit(127);
  }
  UniqueFd handle = Launch("exec sleep 30");
  const pid_t game = PidOf(handle);
  ASSERT_GT(game, 0);
  StartedProgram started;
  started.Keep(std::move(handle));
  EXPECT_TRUE(started.Running());

  started.End(3000);
  EXPECT_FALSE(started.Running());
  EXPECT_TRUE(WaitUntil([&] { return !IsRunning(game); }, 3000)) << "the game was not ended";
  EXPECT_TRUE(IsRunning(other)) << "a program Kilnmark did not start was ended";
  started.End(3000);  // nothing left to end: nothing happens

  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

TEST_F(StartedProgramTest, AGameThatIgnoresTheRequestIsKilledAfterTheGrace) {
  UniqueFd handle = Launch("trap '' TERM; while :; do sleep 1; done");
  const pid_t game = PidOf(handle);
  // The shell must have set its trap before it is asked to end.
  usleep(200000);
  StartedProgram started;
  started.Keep(std::move(handle));
  started.End(300);
  EXPECT_TRUE(WaitUntil([&] { return !IsRunning(game); }, 3000));
  EXPECT_FALSE(started.Running());
}

TEST_F(StartedProgramTest, AGameThatEndedByItselfIsNotRunning) {
  UniqueFd handle = Launch("exit 0");
  StartedProgram started;
  started.Keep(std::move(handle));
  EXPECT_TRUE(WaitUntil([&] { return !started.Running(); }, 3000));
  started.End(3000);
}

}  // namespace
}  // namespace kiln::test
