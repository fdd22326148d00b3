// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown of the real binary in a fresh program folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/standin_fixture.h"
#include "support/kilnmarkprocess.h"
#include "support/programfolder.h"
#include "support/runningprocess.h"

namespace kiln::test {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir_); }
  // Writes the whole file anew, so a test that loops over cases begins each one without what the
  // previous run stored. It is const because it changes the disk and no member.
  std::string Settings(const std::string& body) const {
    WriteFile(dir_ + "kilnmark.INI", body);
    return body;
  }
  std::string dir_;
};

// The argument as typed, and the text expected after "CurrentMap=" once the program has ended.
struct ArgumentCase {
  const char* argument;
  const char* stored;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArgumentCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* out) {
  *out << c.argument;
}

// StartupTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class MapArgumentTest : public StartupTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(MapArgumentTest, FirstArgumentBecomesTheMapAndIsStoredAtTheEnd) {
  Settings("[Preferences]\r\nCurrentMap=old.map\r\n");
  KilnmarkProcess kilnmark(dir_);
  // The second argument must leave no trace, and old.map in the file must give way to the first.
  const Exit exit = kilnmark.RunToEventLoopAndClose({GetParam().argument, "ignored.map"});
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  EXPECT_TRUE(
      Contains(kilnmark.SettingsText(), std::string("CurrentMap=") + GetParam().stored + "\r\n"))
      << kilnmark.SettingsText();
}

// The extension of the last path component is replaced by ".map", or added when there is none:
// "maps/castle.bsp" gives "maps/castle.map" and "e1m1." gives "e1m1.map". A dot in a folder name
// does not count, so "my.maps/castle" keeps its folder as it is. The tests are named by index, as
// test names may not hold slashes or dashes.
INSTANTIATE_TEST_SUITE_P(Names, MapArgumentTest,
                         ::testing::Values(ArgumentCase{"castle", "castle.map"},
                                           ArgumentCase{"maps/castle.bsp", "maps/castle.map"},
                                           ArgumentCase{"e1m1.", "e1m1.map"},
                                           ArgumentCase{"my.maps/castle", "my.maps/castle.map"},
                                           ArgumentCase{"/abs/dm2.map", "/abs/dm2.map"},
                                           // Named like one of Qt's own options.
                                           ArgumentCase{"-reverse", "-reverse.map"}),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(StartupTest, WithoutArgumentTheLastMapComesBack) {
  Settings("[Preferences]\r\nCurrentMap=start.map\r\n");
  KilnmarkProcess first(dir_);
  ASSERT_TRUE(first.RunToEventLoopAndClose({"castle"}).exited);
  // The second run is given no argument, so the castle.map it stores can only have come from the
  // file the first run wrote over start.map.
  KilnmarkProcess second(dir_);
  ASSERT_TRUE(second.RunToEventLoopAndClose().exited);
  EXPECT_TRUE(Contains(second.SettingsText(), "CurrentMap=castle.map\r\n"));
}

TEST_F(StartupTest, PlacementIsStoredWhenTheSettingsFileExists) {
  Settings("[Preferences]\r\nRunQBSP=False\r\n");
  KilnmarkProcess kilnmark(dir_);
  ASSERT_TRUE(kilnmark.RunToEventLoopAndClose().exited);
  const std::string text = kilnmark.SettingsText();
  // Matched only up to the first number and its space, so the window's position and size may
  // differ between machines.
  EXPECT_TRUE(Contains(text, "[Positions]\r\nMainForm=0 ")) << text;
  EXPECT_TRUE(Contains(text, "RunQBSP=False\r\n"));
}

TEST_F(StartupTest, SettingsFileRemovedWhileRunningGetsOnlyTheMap) {
  Settings("[Preferences]\r\nCurrentMap=castle.map\r\n");
  KilnmarkProcess kilnmark(dir_);
  kilnmark.Start();
  ASSERT_TRUE(kilnmark.WaitForLog("note\tevent-loop"));
  // Removed after start-up and before the signal, so the map stored below comes from memory. The
  // exact comparison also shows that no [Positions] section is written when the file is gone at
  // shutdown.
  RemoveTree(dir_ + "kilnmark.INI");
  kilnmark.Signal(SIGTERM);
  ASSERT_TRUE(kilnmark.Wait().exited);
  EXPECT_EQ(kilnmark.SettingsText(), "[Preferences]\r\nCurrentMap=castle.map\r\n");
}

TEST_F(StartupTest, MissingMapWithAutomaticStartIsToldAndStartUpGoesOn) {
  struct Case {
    std::vector<std::string> args;
    std::string notice;
  };
  // The second case has neither an argument nor a stored CurrentMap, so the name is empty and the
  // notice ends right after the colon and space.
  for (const Case& c :
       {Case{{"castle"}, "Can't find MAP: castle.map"}, Case{{}, "Can't find MAP: "}}) {
    Settings("[Preferences]\r\nProgStartComp=True\r\nRunQBSP=True\r\n");
    KilnmarkProcess kilnmark(dir_);
    const Exit exit = kilnmark.RunToEventLoopAndClose(c.args);
    ASSERT_TRUE(exit.exited) << c.notice;
    EXPECT_EQ(kilnmark.Messages(),
              std::vector<std::string>{"message\tKilnmark\tnone\t" + c.notice + "\tOk"});
    EXPECT_FALSE(Exists(dir_ + "QBSP.txt"));
  }
}

TEST_F(StartupTest, MalformedPlacementIsReportedAndStartUpGoesOn) {
  // The third of the five numbers is the bad one, and the message is expected to quote just that
  // part.
  Settings("[Positions]\r\nMainForm=0 10 x 300 200\r\n");
  KilnmarkProcess kilnmark(dir_);
  const Exit exit = kilnmark.RunToEventLoopAndClose();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  const auto messages = kilnmark.Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The full stop belongs to the expected text. The message for a bad VISLevel, checked in
  // AutomaticRunTest, has none.
  EXPECT_EQ(messages[0], "message\tKilnmark\tstop\t'x' is not a valid integer value.\tOk");
}

TEST_F(StartupTest, EachTerminationSignalStoresTheMap) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    Settings("[Preferences]\r\nCurrentMap=x.map\r\n");
    KilnmarkProcess kilnmark(dir_);
    // The signal's number goes into the map name, so each pass expects a value of its own: SIGTERM
    // is 15 on Linux and gives dm15.map.
    kilnmark.Start({"dm" + std::to_string(signo)});
    ASSERT_TRUE(kilnmark.WaitForLog("note\tevent-loop"));
    kilnmark.Signal(signo);
    const Exit exit = kilnmark.Wait();
    ASSERT_TRUE(exit.exited) << "signal " << signo;
    EXPECT_EQ(exit.code, 0);
    EXPECT_TRUE(
        Contains(kilnmark.SettingsText(), "CurrentMap=dm" + std::to_string(signo) + ".map\r\n"));
  }
}

// Ending on a signal nobody may be there to click: a settings file that
// cannot be written is told on standard error, and the program ends.
TEST_F(StartupTest, ASignalWithAnUnwritableSettingsFileEndsWithoutABox) {
  // Two things that cannot take the settings. A folder cannot be opened for writing, and a plain
  // open of a FIFO for writing blocks until a reader appears, so that case also shows that
  // shutdown does not hang.
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string settings = Settings("[Preferences]\r\nCurrentMap=castle.map\r\n");
    KilnmarkProcess kilnmark(dir_);
    kilnmark.CaptureStderr();
    kilnmark.Start();
    ASSERT_TRUE(kilnmark.WaitForLog("note\tevent-loop"));
    // The name must be free first: mkfifo fails on an existing path, and create_directory fails
    // where a plain file stands.
    RemoveTree(dir_ + "kilnmark.INI");
    c.make(dir_ + "kilnmark.INI");
    kilnmark.Signal(SIGTERM);
    const Exit exit = kilnmark.Wait();
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(kilnmark.Messages(), std::vector<std::string>{});
    EXPECT_EQ(kilnmark.Stderr(), "Kilnmark: Unable to write to " + dir_ + "kilnmark.INI\n");
    // Clears the folder or FIFO so that Settings can write a plain file for the next case.
    RemoveTree(dir_ + "kilnmark.INI");
  }
}

// ProgStartComp with a map that exists: the build runs before the event loop,
// with stand-in tools and a game folder to receive the level.
class AutomaticRunTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    gameDir_ = MakeTempDir("kilnmark-game-");
    std::filesystem::create_directories(gameDir_ + "id1/maps");
    InstallStandin(dir_);
    WriteFile(dir_ + "castle.map", "{ }\n");
    // Only qbsp is told to create files, the .bsp and .prt of the level. Each tool prints a line
    // of its own, by which its log file is recognised later.
    WriteStandinControl(dir_, {{"qbsp.create", "bsp,prt"},
                               {"qbsp.stdout", "qbsp ran"},
                               {"light.stdout", "light ran"},
                               {"vis.stdout", "vis ran"}});
  }
  void TearDown() override {
    RemoveTree(gameDir_);
    StartupTest::TearDown();
  }
  // Every stage on; the stored map differs from the one given on the command line.
  void AutomaticSettings(const std::string& visLevel) {
    // visLevel is text and not a number, so that a test can store a value that does not parse.
    // QuakePath needs no file behind it here: its folder is what leads to id1/maps, where the
    // level is copied.
    Settings(
        "[Preferences]\r\nCurrentMap=old.map\r\nProgStartComp=True\r\nRunQBSP=True\r\n"
        "LightRun=True\r\nRunVis=True\r\nVISLevel=" +
        visLevel + "\r\nQuakePath=" + gameDir_ + "quakespasm\r\n");
  }
  // Gives the names in the order of the call log, so a comparison checks both which tools ran and
  // their sequence.
  std::vector<std::string> CalledTools() const {
    std::vector<std::string> names;
    for (const auto& call : ReadStandinCalls(dir_)) names.push_back(call.name);
    return names;
  }
  std::string gameDir_;
};

TEST_F(AutomaticRunTest, ErrorEscapingTheRunIsAnApplicationErrorAndEndsAfterTheShutdownSteps) {
  AutomaticSettings("3x");
  KilnmarkProcess kilnmark(dir_);
  kilnmark.Start({"castle"});
  // Waits without sending a signal, so a program that went on to its event loop would fail here.
  const Exit exit = kilnmark.Wait();
  ASSERT_TRUE(exit.exited) << "Kilnmark did not end after the error";
  EXPECT_EQ(exit.code, 1);
  EXPECT_EQ(kilnmark.Messages(),
            std::vector<std::string>{
                "message\tApplication Error\tstop\t'3x' is not a valid integer value\tOk"});
  for (const auto& line : kilnmark.Log()) EXPECT_NE(line, "note\tevent-loop");

  // The run stopped at VIS's command line: VIS never started, nothing was copied.
  EXPECT_EQ(CalledTools(), (std::vector<std::string>{"qbsp", "light"}));
  EXPECT_EQ(ReadFile(dir_ + "Light.txt"), "light ran\n");
  EXPECT_FALSE(Exists(gameDir_ + "id1/maps/castle.bsp"));

  // The shutdown steps ran all the same.
  const std::string text = kilnmark.SettingsText();
  EXPECT_TRUE(Contains(text, "CurrentMap=castle.map\r\n")) << text;
  EXPECT_TRUE(Contains(text, "[Positions]\r\nMainForm=0 ")) << text;
  // Shutdown updates single values and leaves the rest of the file, so the malformed level is
  // still there as it was written.
  EXPECT_TRUE(Contains(text, "VISLevel=3x\r\n")) << text;
}

TEST_F(AutomaticRunTest, RunThatEndsWellLeavesTheProgramRunningUntilItIsEnded) {
  AutomaticSettings("2");
  KilnmarkProcess kilnmark(dir_);
  kilnmark.Start({"castle"});
  ASSERT_TRUE(kilnmark.WaitForLog("note\tevent-loop"));

  // The whole run lies before the event loop: every stage ran and left its output.
  const auto calls = ReadStandinCalls(dir_);
  // An assertion, because the checks below index three calls.
  ASSERT_EQ(calls.size(), 3u);
  // The level is passed to vis alone and stands before the map name.
  const std::vector<std::string> level2{"-level", "2", "castle.map"};
  EXPECT_EQ(calls[0].name, "qbsp");
  EXPECT_EQ(calls[1].name, "light");
  EXPECT_EQ(calls[2].name, "vis");
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"castle.map"});
  EXPECT_EQ(calls[1].args, std::vector<std::string>{"castle.map"});
  EXPECT_EQ(calls[2].args, level2);
  EXPECT_EQ(ReadFile(dir_ + "QBSP.txt"), "qbsp ran\n");
  EXPECT_EQ(ReadFile(dir_ + "Light.txt"), "light ran\n");
  EXPECT_EQ(ReadFile(dir_ + "VIS.txt"), "vis ran\n");
  EXPECT_TRUE(Exists(dir_ + "castle.prt"));
  EXPECT_EQ(ReadFile(dir_ + "castle.bsp"), "standin bsp\n");
  EXPECT_EQ(ReadFile(gameDir_ + "id1/maps/castle.bsp"), "standin bsp\n");
  EXPECT_TRUE(kilnmark.Messages().empty());

  // Still running, and nothing stored yet: the map is stored when it is ended.
  EXPECT_FALSE(ProcessesRunning(dir_ + "kilnmark").empty()) << "Kilnmark ended by itself";
  EXPECT_TRUE(Contains(kilnmark.SettingsText(), "CurrentMap=old.map\r\n"));
  kilnmark.Signal(SIGTERM);
  const Exit exit = kilnmark.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  const std::string text = kilnmark.SettingsText();
  EXPECT_TRUE(Contains(text, "CurrentMap=castle.map\r\n")) << text;
  EXPECT_TRUE(Contains(text, "[Positions]\r\nMainForm=0 ")) << text;
}

// A termination signal while the automatic run waits for QBSP: the tool's
// whole group ends first (a tool that ignores SIGTERM too), no later tool
// starts, and Kilnmark ends through its shutdown steps.
struct SignalCase {
  int signo;
  const char* ignoreTerm;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << "signal " << c.signo << " ignore_term " << c.ignoreTerm;
}

class SignalDuringToolTest : public AutomaticRunTest,
                             public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringToolTest, EndsTheToolsGroupFirst) {
  AutomaticSettings("0");
  // Takes the place of the control set in SetUp. The tool sleeps for 60000 ms, well beyond the
  // 20000 ms allowed below for it to get under way, so it does not end by itself before the signal
  // comes.
  WriteStandinControl(dir_, {{"qbsp.stdout", "qbsp begun"},
                             {"qbsp.record_pid", "1"},
                             {"qbsp.child", "1"},
                             {"qbsp.ignore_term", GetParam().ignoreTerm},
                             {"qbsp.sleep_ms", "60000"}});
  KilnmarkProcess kilnmark(dir_);
  kilnmark.Start({"castle"});
  // Both pid files show that the tool and its child exist, and the non-empty log shows that the
  // output has arrived. A signal sent earlier could find no group to end and leave QBSP.txt
  // without the line expected below.
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Exists(dir_ + "qbsp.pid") && Exists(dir_ + "qbsp.child.pid") &&
               !ReadFile(dir_ + "QBSP.txt").empty();
      },
      20000));
  kilnmark.Signal(GetParam().signo);
  const Exit exit = kilnmark.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  EXPECT_TRUE(ProcessesRunning(dir_ + "qbsp").empty()) << "the tool runs on unseen";
  EXPECT_EQ(CalledTools(), std::vector<std::string>{"qbsp"});
  EXPECT_EQ(ReadFile(dir_ + "QBSP.txt"), "qbsp begun\n");
  // A run cut short by a signal counts as an ordinary end: exit code 0 and no message box.
  EXPECT_TRUE(kilnmark.Messages().empty());
  const std::string text = kilnmark.SettingsText();
  EXPECT_TRUE(Contains(text, "CurrentMap=castle.map\r\n")) << text;
  EXPECT_TRUE(Contains(text, "[Positions]\r\nMainForm=0 ")) << text;
}

// The tool that ignores SIGTERM is paired with SIGTERM alone; the other two signals are tried with
// a tool that obeys it.
INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringToolTest,
                         ::testing::Values(SignalCase{SIGTERM, "0"}, SignalCase{SIGTERM, "1"},
                                           SignalCase{SIGINT, "0"}, SignalCase{SIGHUP, "0"}),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

}  // namespace
}  // namespace kiln::test
