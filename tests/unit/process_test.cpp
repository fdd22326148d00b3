// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/process.h"
#include "util/process/programlookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/standin_fixture.h"
#include "support/procfs.h"
#include "support/programfolder.h"
#include "support/runningprocess.h"
#include "support/scopedenv.h"
#include "support/scripteddialogs.h"
#include "support/waituntil.h"
#include "util/base/files.h"
#include "util/process/launchnotice.h"

extern char** environ;

namespace kiln::test {
namespace {

using Words = std::vector<std::string>;

// ---- word splitting -------------------------------------------------------

TEST(SplitCommandLine, WordsByTheCommandLineRules) {
  const struct {
    std::string line;
    Words words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"qbsp", {"qbsp"}},
      {"qbsp  castle.map", {"qbsp", "castle.map"}},
      {"qbsp\tcastle.map", {"qbsp", "castle.map"}},
      {" \t light -extra castle.map \t", {"light", "-extra", "castle.map"}},
      {"\"my tools/qbsp\" \"big castle.map\"", {"my tools/qbsp", "big castle.map"}},
      {"qbsp \"tab\there\"", {"qbsp", "tab\there"}},
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"vis \"\" castle", {"vis", "", "castle"}},
      {"vis \"\"", {"vis", ""}},
      {"\"\"", {""}},
      {"vis \"open to the end", {"vis", "open to the end"}},
      {"vis \"open  \t", {"vis", "open  \t"}},
      {"vis \"", {"vis", ""}},
      // Nothing is expanded: these reach the program as they were typed.
      {"qbsp *.map $HOME ~ 'x y'", {"qbsp", "*.map", "$HOME", "~", "'x", "y'"}},
      {"qbsp a;b|c>d", {"qbsp", "a;b|c>d"}},
      // Backslashes count only before a quote.
      {"qbsp maps\\castle.map", {"qbsp", "maps\\castle.map"}},
      {"qbsp a\\\\b", {"qbsp", "a\\\\b"}},
      {"qbsp \\\"x", {"qbsp", "\"x"}},
      {"qbsp \\\\\"x y\"", {"qbsp", "\\x y"}},
      {"qbsp \\\\\\\"x", {"qbsp", "\\\"x"}},
      {"qbsp \"a \\\"b\\\" c\"", {"qbsp", "a \"b\" c"}},
      {"qbsp end\\", {"qbsp", "end\\"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.words) << "command line [" << c.line << "]";
  }
}

TEST(CommandWord, SplitsBackAsOneWord) {
  const std::string texts[] = {
      "castle.map", "big castle.map", "tab\there.map", "say \"hi\".map",      "\"",
      "a\\\"b",     "trailing\\",     "blank \\",      "\\\\server\\share x", "it's ~/$HOME *"};
  for (const std::string& text : texts) {
    EXPECT_EQ(SplitCommandLine("qbsp -x " + CommandWord(text)), (Words{"qbsp", "-x", text}))
        << "[" << text << "] written as [" << CommandWord(text) << "]";
  }
  // Words that need nothing stay as they are, and an empty one adds no word.
  EXPECT_EQ(CommandWord("castle.map"), "castle.map");
  EXPECT_EQ(CommandWord("maps\\castle.map"), "maps\\castle.map");
  EXPECT_EQ(CommandWord(""), "");
}

// ---- shared helpers -------------------------------------------------------

// Points one of our own descriptors (1 or 2) at a file for as long as it lives.
class RedirectedFd {
 public:
  RedirectedFd(int fd, const std::string& path) : fd_(fd), saved_(dup(fd)) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(file, fd_);
    close(file);
  }
  ~RedirectedFd() {
    dup2(saved_, fd_);
    close(saved_);
  }
  RedirectedFd(const RedirectedFd&) = delete;
  RedirectedFd& operator=(const RedirectedFd&) = delete;

 private:
  int fd_;
  int saved_;
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallStandin(folder.Dir()); }
  void TearDown() override { SetStdOutput(-1); }

  TempProgramFolder folder;
  ScriptedDialogs dialogs;
};

// ---- RunAndWait -------------------------------------------------------------

TEST_F(ProcessTest, RunAndWaitReturnsOnlyAfterTheProgramEnded) {
  // The stand-in makes its artefact only after its sleep: finding it at once
  // shows that the call waited for the whole run.
  WriteStandinControl(folder.Dir(), {{"qbsp.sleep_ms", "400"}, {"qbsp.create", "bsp"}});
  ASSERT_TRUE(RunAndWait("qbsp castle.map"));
  EXPECT_TRUE(Exists(folder.Path("castle.bsp")));
  EXPECT_TRUE(ChildrenOf(getpid()).empty()) << "the child is left unreaped";

  const auto calls = ReadStandinCalls(folder.Dir());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "qbsp");
  EXPECT_EQ(calls[0].cwd + "/", folder.Dir());
  EXPECT_EQ(calls[0].args, Words{"castle.map"});
}

TEST_F(ProcessTest, RunAndWaitPassesQuotedWordsWhole) {
  ASSERT_TRUE(RunAndWait("light  -extra \"my maps/big castle.map\" \"\""));
  const auto calls = ReadStandinCalls(folder.Dir());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (Words{"-extra", "my maps/big castle.map", ""}));
}

TEST_F(ProcessTest, RunAndWaitTellsHowTheProgramEnded) {
  const struct {
    std::map<std::string, std::string> control;
    ToolEnd::How how;
    int code;
    bool failed;
  } cases[] = {
      {{}, ToolEnd::How::Exited, 0, false},
      {{{"vis.exit", "3"}}, ToolEnd::How::Exited, 3, true},
      {{{"vis.crash", "1"}}, ToolEnd::How::Signalled, SIGSEGV, true},
  };
  for (const auto& c : cases) {
    WriteStandinControl(folder.Dir(), c.control);
    const ToolEnd end = RunAndWait("vis castle");
    EXPECT_EQ(end.how, c.how);
    EXPECT_EQ(end.code, c.code);
    EXPECT_EQ(end.Failed(), c.failed);
  }
  EXPECT_EQ(ReadStandinCalls(folder.Dir()).size(), 3u);
  EXPECT_FALSE(RunAndWait("nosuchtool castle").Started());
}

// Stops the wait once the tool and its own child are both under way.
WaitHooks EndOnceStarted(const std::string& dir, const std::string& tool, StopToken& stop) {
  WaitHooks hooks;
  hooks.tickMs = 10;
  hooks.onTick = [dir, tool, &stop] {
    if (Exists(dir + tool + ".pid") && Exists(dir + tool + ".child.pid")) stop.End();
  };
  hooks.stop = &stop;
  return hooks;
}

// This process's processor time so far, every thread counted.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST_F(ProcessTest, AnEndRequestEndsTheToolsWholeGroup) {
  const struct {
    const char* ignoreTerm;
    int signal;  // what ended the tool
  } cases[] = {{"0", SIGTERM}, {"1", SIGKILL}};
  for (const auto& c : cases) {
    std::filesystem::remove(folder.Path("vis.pid"));
    std::filesystem::remove(folder.Path("vis.child.pid"));
    WriteStandinControl(folder.Dir(), {{"vis.record_pid", "1"},
                                       {"vis.child", "1"},
                                       {"vis.ignore_term", c.ignoreTerm},
                                       {"vis.sleep_ms", "60000"},
                                       {"vis.create", "prt"}});
    StopToken stop;
    const ToolEnd end = RunAndWait("vis castle", EndOnceStarted(folder.Dir(), "vis", stop));
    EXPECT_EQ(end.how, ToolEnd::How::Signalled) << "ignore_term " << c.ignoreTerm;
    EXPECT_EQ(end.code, c.signal) << "ignore_term " << c.ignoreTerm;
    // The tool's own child was in the group too; nothing of it runs on.
    EXPECT_TRUE(ProcessesRunning(folder.Path("vis")).empty()) << "ignore_term " << c.ignoreTerm;
    EXPECT_FALSE(Exists(folder.Path("castle.prt")));
  }
}

TEST_F(ProcessTest, AGroupThatOutlivesItsLeaderIsWaitedForCalmlyThenKilled) {
  // The tool goes on SIGTERM; its helper ignores it and is left to the grace.
  WriteStandinControl(folder.Dir(), {{"vis.record_pid", "1"},
                                     {"vis.child", "1"},
                                     {"vis.child_ignore_term", "1"},
                                     {"vis.sleep_ms", "60000"}});
  StopToken stop;
  const WaitHooks hooks = EndOnceStarted(folder.Dir(), "vis", stop);
  const double cpuBefore = CpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  const ToolEnd end = RunAndWait("vis castle", hooks);
  const auto waited = std::chrono::steady_clock::now() - started;
  const double cpu = CpuSeconds() - cpuBefore;
  EXPECT_EQ(end.how, ToolEnd::How::Signalled);
  EXPECT_EQ(end.code, SIGTERM);
  EXPECT_TRUE(ProcessesRunning(folder.Path("vis")).empty()) << "the helper runs on";
  // The helper had its whole grace before it was killed...
  EXPECT_GE(waited, std::chrono::milliseconds(kEndGraceMs));
  // ...and the wait looked at it now and then, not in a busy loop, which
  // would burn the whole grace.
  EXPECT_LT(cpu, 1.0);
}

TEST_F(ProcessTest, AWaitedToolReadsNothingFromOurInput) {
  // Our standard input is a pipe that never ends; the tool must see its end
  // at once instead of taking whatever we are given (or, from a terminal,
  // being stopped for reading it).
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int saved = dup(0);
  dup2(fds[0], 0);
  WriteStandinControl(folder.Dir(), {{"qbsp.read_stdin", "1"}});
  const ToolEnd end = RunAndWait("qbsp castle.map");
  dup2(saved, 0);
  close(saved);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(end.how, ToolEnd::How::Exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(ReadFile(folder.Path("qbsp.stdin")), "");
}

TEST_F(ProcessTest, ATickCountsWhileTheToolRunsAndNoEndIsAskedUnlessWanted) {
  WriteStandinControl(folder.Dir(), {{"qbsp.sleep_ms", "300"}, {"qbsp.create", "bsp"}});
  int ticks = 0;
  StopToken stop;  // never set: the tool runs to its end
  WaitHooks hooks;
  hooks.tickMs = 50;
  hooks.onTick = [&] { ++ticks; };
  hooks.stop = &stop;
  const auto started = std::chrono::steady_clock::now();
  const ToolEnd end = RunAndWait("qbsp castle.map", hooks);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(end.how, ToolEnd::How::Exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(Exists(folder.Path("castle.bsp")));
  // A tick every 50 ms of the wait, however long a busy machine made it:
  // never more often, and not missing for most of it.
  const auto due = static_cast<int>(waited / std::chrono::milliseconds(50));
  EXPECT_LE(ticks, due);
  EXPECT_GE(ticks, due / 2);
  EXPECT_GE(ticks, 2);
}

TEST_F(ProcessTest, AWaitedToolLeadsAGroupOfItsOwnInOurSession) {
  WriteStandinControl(folder.Dir(), {{"qbsp.record_pid", "1"}, {"qbsp.sleep_ms", "60000"}});
  pid_t group = 0;
  pid_t session = 0;
  WaitHooks hooks;
  hooks.tickMs = 10;
  hooks.onTick = [&] {
    if (group || !Exists(folder.Path("qbsp.pid"))) return;
    const pid_t pid = std::stoi(ReadFile(folder.Path("qbsp.pid")));
    group = getpgid(pid);
    session = getsid(pid);
    EXPECT_EQ(group, pid);
  };
  StopToken stop;
  hooks.stop = &stop;
  const auto look = hooks.onTick;
  hooks.onTick = [&, look] {
    look();
    if (group != 0) stop.End();
  };
  RunAndWait("qbsp castle.map", hooks);
  EXPECT_NE(group, getpgrp());
  EXPECT_EQ(session, getsid(0)) << "a waited-for tool stays in our session";
}

TEST_F(ProcessTest, StandardOutputGoesToTheDesignatedFileAndNothingElseDoes) {
  WriteStandinControl(folder.Dir(), {{"qbsp.stdout", "compiling castle"},
                                     {"qbsp.stdout_bytes", "100"},
                                     {"qbsp.stderr", "a complaint"}});
  int error = 0;
  const int log = CreateNewFile(folder.Path("QBSP.txt"), &error);
  ASSERT_GE(log, 0) << error;
  SetStdOutput(log);
  {
    // Our own standard error, seen through a file, must get the complaint.
    RedirectedFd stderrToFile(2, folder.Path("stderr.txt"));
    ASSERT_TRUE(RunAndWait("qbsp castle.map"));
  }
  CloseStdOutputFile(log);
  const std::string expected =
      "compiling castle\n" + std::string(63, 'a') + "\n" + std::string(36, 'b');
  EXPECT_EQ(ReadFile(folder.Path("QBSP.txt")), expected);
  EXPECT_EQ(ReadFile(folder.Path("stderr.txt")), "a complaint\n");
}

TEST_F(ProcessTest, WithoutADesignatedFileProgramsWriteToOurOwnOutput) {
  WriteStandinControl(folder.Dir(), {{"qbsp.stdout", "to our stdout"}});
  {
    RedirectedFd stdoutToFile(1, folder.Path("ours.txt"));
    ASSERT_TRUE(RunAndWait("qbsp x"));
  }
  EXPECT_EQ(ReadFile(folder.Path("ours.txt")), "to our stdout\n");
}

TEST_F(ProcessTest, AClosedDesignatedFileIsNeverHandedOn) {
  // The next file opened takes the closed file's number; a later tool must
  // not write into it just because the number matches.
  WriteStandinControl(folder.Dir(), {{"qbsp.stdout", "stray"}});
  int error = 0;
  const int first = CreateNewFile(folder.Path("QBSP.txt"), &error);
  SetStdOutput(first);
  CloseStdOutputFile(first);
  EXPECT_EQ(StdOutput(), -1);
  const int reused = CreateNewFile(folder.Path("other.txt"), &error);
  ASSERT_EQ(reused, first);
  {
    RedirectedFd stdoutToFile(1, folder.Path("ours.txt"));
    ASSERT_TRUE(RunAndWait("qbsp x"));
  }
  close(reused);
  EXPECT_EQ(ReadFile(folder.Path("other.txt")), "");
  EXPECT_EQ(ReadFile(folder.Path("ours.txt")), "stray\n");
}

TEST_F(ProcessTest, TheProgramSeesOnlyDescriptorsZeroOneAndTwo) {
  // One descriptor left inheritable on purpose, one close-on-exec log.
  const int inheritable = open("/dev/null", O_RDONLY);
  ASSERT_GE(inheritable, 3);
  int error = 0;
  const int log = CreateNewFile(folder.Path("QBSP.txt"), &error);
  SetStdOutput(log);
  ASSERT_TRUE(RunAndWait("qbsp castle.map"));
  CloseStdOutputFile(log);
  close(inheritable);
  const auto calls = ReadStandinCalls(folder.Dir());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].fds, (std::vector<int>{0, 1, 2}));
}

TEST_F(ProcessTest, ProgramsAreFoundInOurFolderBeforePath) {
  const ScopedTempDir scratch("kilnmark-path-");
  const std::string& elsewhere = scratch.Path();
  InstallStandin(elsewhere, {"qbsp", "light"});
  ScopedEnv path("PATH",
                 elsewhere + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : ""));

  EXPECT_EQ(ResolveProgram("qbsp"), folder.Path("qbsp"));
  ASSERT_TRUE(RunAndWait("qbsp castle"));
  EXPECT_EQ(ReadStandinCalls(folder.Dir()).size(), 1u);
  EXPECT_TRUE(ReadStandinCalls(elsewhere).empty());

  // Not in our folder: PATH is searched.
  DeleteFile(folder.Path("light"));
  EXPECT_EQ(ResolveProgram("light"), elsewhere + "light");
  ASSERT_TRUE(RunAndWait("light castle"));
  const auto calls = ReadStandinCalls(elsewhere);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "light");
}

TEST_F(ProcessTest, ANameWithASlashIsTakenAsItStands) {
  const ScopedTempDir scratch("kilnmark-path-");
  const std::string& elsewhere = scratch.Path();
  InstallStandin(elsewhere, {"vis"});
  ScopedEnv path("PATH", elsewhere);
  // Relative to the working directory, and never searched for.
  ASSERT_EQ(mkdir(folder.Path("tools").c_str(), 0755), 0);
  InstallStandin(folder.Path("tools/"), {"vis"});
  EXPECT_EQ(ResolveProgram("tools/vis"), "tools/vis");
  ASSERT_TRUE(RunAndWait("tools/vis castle"));
  EXPECT_EQ(ReadStandinCalls(folder.Path("tools/")).size(), 1u);
  EXPECT_FALSE(RunAndWait("./nosuch/vis castle"));
  EXPECT_TRUE(ReadStandinCalls(elsewhere).empty());
}

TEST_F(ProcessTest, AProgramPathWithBlanksIsFoundWithoutQuotes) {
  const std::string games = folder.Path("My Games/");
  const std::string tools = games + "quake dir/";
  std::filesystem::create_directories(tools);
  InstallStandin(tools, {"vis"});
  // Relative to the program folder, which is the working directory, so that
  // the words can be written out whatever the folder's own name holds.
  const struct {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"./My Games/quake dir/vis castle.map", {"./My Games/quake dir/vis", "castle.map"}},
      {"./My Games/quake dir/vis", {"./My Games/quake dir/vis"}},
      {"\"./My Games/quake dir/vis\" castle.map", {"./My Games/quake dir/vis", "castle.map"}},
      // Nothing by any of those names: the words stay as they were split.
      {"./My Games/quake dir/nosuch castle.map",
       {"./My", "Games/quake", "dir/nosuch", "castle.map"}},
      // A quoted word ends the search: it was meant to stand alone.
      {"./My \"Games/quake dir/vis\"", {"./My", "Games/quake dir/vis"}},
      // The join is only for a path; a bare name is searched for as it is.
      {"quake dir/vis", {"quake", "dir/vis"}},
      // The whole folder's path, blanks and all.
      {tools + "vis castle.map", {tools + "vis", "castle.map"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandWords(c.line), c.words) << c.line;

  // The shortest run that names a file wins, as Windows reads such a line.
  WriteFile(games + "quake", "");
  EXPECT_EQ(CommandWords("./My Games/quake dir/vis castle.map"),
            (std::vector<std::string>{"./My Games/quake", "dir/vis", "castle.map"}));
  std::filesystem::remove(games + "quake");

  ASSERT_TRUE(RunAndWait(tools + "vis castle.map"));
  EXPECT_GE(LaunchProgram(tools + "vis -level 4 launched.map", SW_HIDE), 32);
  ASSERT_TRUE(WaitUntil([&] { return ReadStandinCalls(tools).size() == 2; }));
  const auto calls = ReadStandinCalls(tools);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"castle.map"});
  EXPECT_EQ(calls[1].args, (std::vector<std::string>{"-level", "4", "launched.map"}));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ProcessTest, RunAndWaitFailsSilentlyWhenNothingCanBeStarted) {
  WriteFile(folder.Path("notes.txt"), "not a program\n");
  ASSERT_EQ(mkdir(folder.Path("afolder").c_str(), 0755), 0);
  const std::string cases[] = {
      "",
      "  \t",
      "nosuchtool castle.map",
      folder.Path("nosuchtool") + " castle.map",
      folder.Path("nofolder/qbsp") + " castle.map",
      folder.Path("notes.txt"),
      folder.Path("afolder"),
      "notes.txt",  // a bare name in our folder that cannot be run
  };
  // A child of ours that is none of the calls' business: a failed start must
  // not wait for it (nor for anything else), so it is still running after them.
  InstallStandin(folder.Dir(), {"sleeper"});
  WriteStandinControl(folder.Dir(), {{"sleeper.sleep_ms", "60000"}});
  const std::string sleeperPath = folder.Path("sleeper");
  char* argv[] = {const_cast<char*>(sleeperPath.c_str()), nullptr};
  pid_t sleeper = 0;
  ASSERT_EQ(posix_spawn(&sleeper, sleeperPath.c_str(), nullptr, nullptr, argv, environ), 0);
  for (const std::string& line : cases) {
    EXPECT_FALSE(RunAndWait(line)) << line;
    int status = 0;
    EXPECT_EQ(waitpid(sleeper, &status, WNOHANG), 0) << line << ": the other child has ended";
  }
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(ChildrenOf(getpid()).empty());
}

// ---- the stand-in tool itself ---------------------------------------------
// Later tests lean on it, so what it records and does is checked here.

// Runs a stand-in straight from the test and gives its wait status.
int StandinStatus(const std::string& path) {
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("castle.map"), nullptr};
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(ProcessTest, StandinMakesTheArtefactsItIsAskedFor) {
  ASSERT_EQ(mkdir(folder.Path("my.maps").c_str(), 0755), 0);
  const struct {
    std::string map;
    std::string create;
    std::string stem;  // the artefacts' name without extension
    std::vector<std::string> made;
  } cases[] = {
      {"castle.map", "bsp,prt,pts", "castle", {".bsp", ".prt", ".pts"}},
      {"keep.map", "prt", "keep", {".prt"}},
      {"my.maps/tower", "bsp", "my.maps/tower", {".bsp"}},  // no extension: appended
      {"my.maps/tower.v2.map", "pts", "my.maps/tower.v2", {".pts"}},
      {"hall.map", "", "hall", {}},
  };
  for (const auto& c : cases) {
    WriteStandinControl(folder.Dir(), {{"qbsp.create", c.create}});
    ASSERT_TRUE(RunAndWait("qbsp -notjunc " + c.map));
    std::vector<std::string> made;
    for (const char* ext : {".bsp", ".prt", ".pts"}) {
      if (Exists(folder.Path(c.stem + ext))) made.push_back(ext);
    }
    EXPECT_EQ(made, c.made) << c.map;
  }
  EXPECT_FALSE(Exists(folder.Path("my.bsp")));
}

TEST_F(ProcessTest, StandinWritesTheAmountOfOutputAskedFor) {
  int error = 0;
  for (const long bytes : {0L, 64L, 100L, 200001L}) {
    const int log = CreateNewFile(folder.Path("QBSP.txt"), &error);
    SetStdOutput(log);
    WriteStandinControl(folder.Dir(), {{"qbsp.stdout_bytes", std::to_string(bytes)}});
    ASSERT_TRUE(RunAndWait("qbsp castle"));
    CloseStdOutputFile(log);
    const std::string text = ReadFile(folder.Path("QBSP.txt"));
    ASSERT_EQ(text.size(), static_cast<std::size_t>(bytes));
    for (std::size_t at = 0; at < text.size(); ++at) {
      const char expected = at % 64 == 63 ? '\n' : static_cast<char>('a' + (at / 64) % 26);
      ASSERT_EQ(text[at], expected) << "byte " << at << " of " << bytes;
    }
  }
  const int log = CreateNewFile(folder.Path("VIS.txt"), &error);
  SetStdOutput(log);
  WriteStandinControl(folder.Dir(),
                      {{"vis.ticks", "3"}, {"vis.tick_ms", "20"}, {"qbsp.stdout", "not vis"}});
  ASSERT_TRUE(RunAndWait("vis castle"));
  CloseStdOutputFile(log);
  EXPECT_EQ(ReadFile(folder.Path("VIS.txt")), "tick 1\ntick 2\ntick 3\n");
}

TEST_F(ProcessTest, StandinEndsAsItIsTold) {
  WriteStandinControl(folder.Dir(), {{"qbsp.exit", "7"}, {"light.crash", "1"}});
  const int exited = StandinStatus(folder.Path("qbsp"));
  EXPECT_TRUE(WIFEXITED(exited) && WEXITSTATUS(exited) == 7) << exited;
  const int crashed = StandinStatus(folder.Path("light"));
  EXPECT_TRUE(WIFSIGNALED(crashed) && WTERMSIG(crashed) == SIGSEGV) << crashed;
  const int plain = StandinStatus(folder.Path("vis"));
  EXPECT_TRUE(WIFEXITED(plain) && WEXITSTATUS(plain) == 0) << plain;
  const auto calls = ReadStandinCalls(folder.Dir());
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].name, "qbsp");
  EXPECT_EQ(calls[1].name, "light");
  EXPECT_EQ(calls[2].name, "vis");
}

// ---- LaunchProgram --------------------------------------------------------

TEST_F(ProcessTest, LaunchResultsAndTheirNotices) {
  WriteFile(folder.Path("notes.txt"), "not a program\n");
  // Marked executable, but no format the system can run.
  const int garbage = open(folder.Path("garbage").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
  ASSERT_GE(garbage, 0);
  ASSERT_EQ(write(garbage, "\x01\x02junk", 6), 6);
  close(garbage);
  ASSERT_EQ(mkdir(folder.Path("afolder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("loop", folder.Path("loop").c_str()), 0);

  const std::string badExe = "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
  // Each program path as one word, as the callers write it: the folder's
  // name holds a blank.
  const auto program = [&](const char* name) { return CommandWord(folder.Path(name)); };
  const std::string missingFile = program("nosuch") + " -game id1 +map castle";
  const std::string missingFolder = program("nofolder/deeper/quake") + " +map castle";
  const std::string fileAsFolder = program("notes.txt/quake");
  const struct {
    std::string line;
    std::uint16_t result;
    std::string notice;  // empty: none
  } cases[] = {
      {missingFile, kLaunchFileNotFound, "The file (" + missingFile + ") was not found."},
      {"nosuchviewer_kiln leak.pts", kLaunchFileNotFound,
       "The file (nosuchviewer_kiln leak.pts) was not found."},
      {"", kLaunchFileNotFound, "The file () was not found."},
      {missingFolder, kLaunchPathNotFound, "The path (" + missingFolder + ") was not found."},
      {fileAsFolder, kLaunchPathNotFound, "The path (" + fileAsFolder + ") was not found."},
      {program("notes.txt") + " arg", kLaunchBadFormat, badExe},
      {program("garbage"), kLaunchBadFormat, badExe},
      {program("afolder"), kLaunchBadFormat, badExe},
      {program("loop"), kLaunchOtherFailure, ""},
  };
  for (const auto& c : cases) {
    dialogs.messages.clear();
    const std::uint16_t result = LaunchProgram(c.line, SW_SHOWNORMAL);
    EXPECT_EQ(result, c.result) << c.line;
    // The launch tells nobody; its caller shows the notice.
    EXPECT_TRUE(dialogs.messages.empty()) << c.line;
    EXPECT_EQ(LaunchNotice(result, c.line), c.notice) << c.line;
    ShowLaunchNotice(result, c.line);
    if (c.notice.empty()) {
      EXPECT_TRUE(dialogs.messages.empty()) << c.line;
    } else {
      ASSERT_EQ(dialogs.messages.size(), 1u) << c.line;
      const MessageRequest expected{kApplicationTitle, c.notice, MsgIcon::None, MsgButtons::Ok};
      EXPECT_EQ(dialogs.messages[0], expected) << c.line;
    }
  }
  EXPECT_EQ(LaunchNotice(kLaunchOutOfMemory, "quake"), "The system is out of memory or resources.");
  EXPECT_EQ(LaunchNotice(kLaunchStarted, "quake"), "");
}

TEST_F(ProcessTest, LaunchStartsWithoutWaitingAndShowsNothing) {
  // The artefact appears only at the end of the program's 1.5 s run.
  WriteStandinControl(
      folder.Dir(),
      {{"vis.sleep_ms", "1500"}, {"vis.create", "bsp"}, {"vis.stdout", "vis goes on"}});
  // A program handed off goes on writing the designated log.
  int error = 0;
  const int log = CreateNewFile(folder.Path("VIS.txt"), &error);
  SetStdOutput(log);
  for (const std::uint16_t mode : {SW_HIDE, SW_SHOWNORMAL}) {
    DeleteFile(folder.Path("castle.bsp"));
    const std::uint16_t result = LaunchProgram("vis -fast castle.map", mode);
    EXPECT_GE(result, 32) << mode;
    EXPECT_FALSE(Exists(folder.Path("castle.bsp"))) << "the launch waited for the program";
    EXPECT_TRUE(WaitUntil([&] { return Exists(folder.Path("castle.bsp")); })) << mode;
  }
  CloseStdOutputFile(log);
  EXPECT_EQ(ReadFile(folder.Path("VIS.txt")), "vis goes on\nvis goes on\n");
  EXPECT_TRUE(dialogs.messages.empty());
  const auto calls = ReadStandinCalls(folder.Dir());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, (Words{"-fast", "castle.map"}));
  EXPECT_EQ(calls[1].fds, (std::vector<int>{0, 1, 2}));
}

TEST_F(ProcessTest, AHundredLaunchesLeaveNoZombie) {
  constexpr int kLaunches = 100;
  for (int i = 0; i < kLaunches; ++i) ASSERT_EQ(LaunchProgram("light x", SW_HIDE), kLaunchStarted);
  ASSERT_TRUE(WaitUntil([&] { return ReadStandinCalls(folder.Dir()).size() == kLaunches; }));
  // Every one of them has run; once they have all ended, none may linger as
  // a child of ours, zombie or not.
  EXPECT_TRUE(WaitUntil([] { return ChildrenOf(getpid()).empty(); })) << [] {
    std::string states;
    for (const ProcessStat& child : ChildrenOf(getpid())) states += child.state;
    return "children left, in the states \"" + states + "\"";
  }();
}

TEST_F(ProcessTest, ALaunchedProgramOutlivesItsLauncher) {
  InstallStandin(folder.Dir(), {"sleeper"});
  WriteStandinControl(folder.Dir(), {{"sleeper.sleep_ms", "20000"}});
  const pid_t launcher = fork();
  ASSERT_GE(launcher, 0);
  if (launcher == 0) {
    const std::uint16_t result = LaunchProgram(folder.Path("sleeper"), SW_SHOWNORMAL);
    _exit(result == kLaunchStarted ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::vector<pid_t> sleepers;
  ASSERT_TRUE(WaitUntil([&] {
    sleepers = ProcessesRunning(folder.Path("sleeper"));
    return !sleepers.empty();
  }));
  const pid_t sleeper = sleepers[0];
  // Its launcher was gone before it was looked for, yet it runs on in a
  // session of its own.
  const auto info = ReadProcessStat(sleeper);
  const bool alive = info && info->state != 'Z';
  const pid_t session = info ? info->session : 0;
  // Every one found is ended before any check can stop the test.
  for (const pid_t pid : sleepers) kill(pid, SIGKILL);
  ASSERT_EQ(sleepers.size(), 1u);
  EXPECT_TRUE(alive);
  EXPECT_EQ(session, sleeper);
}

// ---- what a started program holds of ours --------------------------------

TEST_F(ProcessTest, TheHeldFileReachesWaitedForToolsAsFd3AndNoLaunchedProgram) {
  const int held = open(folder.Path("held").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Taken above 3, as a real holder's descriptor would be.
  const int high = fcntl(held, F_DUPFD_CLOEXEC, 40);
  close(held);
  SetHeldByTools(high);
  ASSERT_TRUE(RunAndWait("qbsp castle.map"));
  ASSERT_EQ(LaunchProgram("light castle.map", SW_HIDE), kLaunchStarted);
  ASSERT_TRUE(WaitUntil([&] { return ReadStandinCalls(folder.Dir()).size() == 2; }));
  SetHeldByTools(-1);
  ASSERT_TRUE(RunAndWait("vis castle.map"));
  close(high);
  const auto calls = ReadStandinCalls(folder.Dir());
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].fds, (std::vector<int>{0, 1, 2, 3})) << "the waited-for tool";
  EXPECT_EQ(calls[1].fds, (std::vector<int>{0, 1, 2})) << "the launched program";
  EXPECT_EQ(calls[2].fds, (std::vector<int>{0, 1, 2})) << "a tool started after the hold ended";
}

TEST_F(ProcessTest, AToolEndsWhenTheProcessWaitingForItIsKilled) {
  WriteStandinControl(folder.Dir(), {{"qbsp.record_pid", "1"}, {"qbsp.sleep_ms", "60000"}});
  const pid_t waiter = fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) {
    RunAndWait("qbsp castle.map");
    _exit(0);
  }
  ASSERT_TRUE(WaitUntil([&] { return Exists(folder.Path("qbsp.pid")); }));
  const pid_t tool = static_cast<pid_t>(std::stol(ReadFile(folder.Path("qbsp.pid"))));
  kill(waiter, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
  const bool gone = WaitUntil([&] { return !IsRunning(tool); }, 1000);
  if (!gone) kill(tool, SIGKILL);
  EXPECT_TRUE(gone) << "the tool outlived the process that waited for it";
}

TEST_F(ProcessTest, AStartThatFailsAfterTheForkTellsItsReasonAndLeavesNoChild) {
  // A folder in the program's place: the start gets as far as exec.
  std::filesystem::create_directory(folder.Path("notaprogram"));
  WriteFile(folder.Path("script"), "#!/nonexistent/interpreter\n");
  chmod(folder.Path("script").c_str(), 0755);
  const struct {
    std::string line;
    std::uint16_t result;
  } cases[] = {
      {CommandWord(folder.Path("notaprogram")), kLaunchBadFormat},
      {CommandWord(folder.Path("script")), kLaunchBadFormat},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(RunAndWait(c.line)) << c.line;
    EXPECT_EQ(LaunchProgram(c.line, SW_HIDE), c.result) << c.line;
    EXPECT_TRUE(ChildrenOf(getpid()).empty()) << c.line;
  }
}

}  // namespace
}  // namespace kiln::test
