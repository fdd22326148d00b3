// Start-up and shutdown of the real binary in a fresh program folder.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "support/kilnmarkprocess.h"
#include "support/programfolder.h"

namespace kiln::test {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir_); }
  std::string Settings(const std::string& body) const {
    WriteFile(dir_ + "kilnmark.INI", body);
    return body;
  }
  std::string dir_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct ArgumentCase {
  const char* argument;
  const char* stored;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.argument; }

class MapArgumentTest : public StartupTest,
                        public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(MapArgumentTest, FirstArgumentBecomesTheMapAndIsStoredAtTheEnd) {
  Settings("[Preferences]\r\nCurrentMap=old.map\r\n");
  KilnmarkProcess kilnmark(dir_);
  const Exit exit = kilnmark.RunToEventLoopAndClose({GetParam().argument, "ignored.map"});
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  EXPECT_TRUE(Contains(kilnmark.SettingsText(),
                       std::string("CurrentMap=") + GetParam().stored + "\r\n"))
      << kilnmark.SettingsText();
}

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
  KilnmarkProcess second(dir_);
  ASSERT_TRUE(second.RunToEventLoopAndClose().exited);
  EXPECT_TRUE(Contains(second.SettingsText(), "CurrentMap=castle.map\r\n"));
}

TEST_F(StartupTest, PlacementIsStoredWhenTheSettingsFileExists) {
  Settings("[Preferences]\r\nRunQBSP=False\r\n");
  KilnmarkProcess kilnmark(dir_);
  ASSERT_TRUE(kilnmark.RunToEventLoopAndClose().exited);
  const std::string text = kilnmark.SettingsText();
  EXPECT_TRUE(Contains(text, "[Positions]\r\nMainForm=0 ")) << text;
  EXPECT_TRUE(Contains(text, "RunQBSP=False\r\n"));
}

TEST_F(StartupTest, SettingsFileRemovedWhileRunningGetsOnlyTheMap) {
  Settings("[Preferences]\r\nCurrentMap=castle.map\r\n");
  KilnmarkProcess kilnmark(dir_);
  kilnmark.Start();
  ASSERT_TRUE(kilnmark.WaitForLog("note\tevent-loop"));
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
  for (const Case& c : {Case{{"castle"}, "Can't find MAP: castle.map"},
                        Case{{}, "Can't find MAP: "}}) {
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
  Settings("[Positions]\r\nMainForm=0 10 x 300 200\r\n");
  KilnmarkProcess kilnmark(dir_);
  const Exit exit = kilnmark.RunToEventLoopAndClose();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  const auto messages = kilnmark.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "message\tKilnmark\tstop\t'x' is not a valid integer value.\tOk");
}

TEST_F(StartupTest, EachTerminationSignalStoresTheMap) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    Settings("[Preferences]\r\nCurrentMap=x.map\r\n");
    KilnmarkProcess kilnmark(dir_);
    kilnmark.Start({"dm" + std::to_string(signo)});
    ASSERT_TRUE(kilnmark.WaitForLog("note\tevent-loop"));
    kilnmark.Signal(signo);
    const Exit exit = kilnmark.Wait();
    ASSERT_TRUE(exit.exited) << "signal " << signo;
    EXPECT_EQ(exit.code, 0);
    EXPECT_TRUE(Contains(kilnmark.SettingsText(),
                         "CurrentMap=dm" + std::to_string(signo) + ".map\r\n"));
  }
}

}  // namespace
}  // namespace kiln::test
