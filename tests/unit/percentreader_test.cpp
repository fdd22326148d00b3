// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/percentreader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/programfolder.h"
#include "util/logtext/logfollower.h"

namespace kiln::test {
namespace {

constexpr std::optional<int> kNone = std::nullopt;

TEST(PercentReader, TheNewestWholeMarkOfTheReads) {
  const struct {
    const char* what;
    std::vector<std::string> reads;
    std::optional<int> latest;
  } cases[] = {
      {"padded to three places", {"[ 45%]"}, 45},
      {"a full mark", {"[100%]"}, 100},
      {"two blanks", {"[  5%]"}, 5},
      {"no blank", {"[7%]"}, 7},
      {"zero", {"[  0%]"}, 0},
      {"after text on its line", {"Computing vis... [ 12%]"}, 12},
      {"rewritten in place", {"[ 10%]\r[ 20%]\r[ 30%]"}, 30},
      {"rewritten, then text after it", {"[ 99%]\r[100%]\nPortal flow done\n"}, 100},
      {"newer reads win", {"[ 10%]\r", "[ 60%]\r"}, 60},
      {"a later read without a mark keeps it", {"[ 60%]\r", "tail text\n"}, 60},
      {"cut after the bracket", {"[", " 45%]"}, 45},
      {"cut inside the number", {"[ 4", "5%]"}, 45},
      {"cut before the close", {"[ 45%", "]"}, 45},
      {"cut over three reads", {"[", " 4", "5%]"}, 45},
      {"a half mark at the end is none yet", {"[ 20%]\r[ 3"}, 20},
      {"no mark at all", {"Reading castle.map\n", "12 brushes\n"}, kNone},
      {"nothing read", {}, kNone},
      {"empty reads", {"", ""}, kNone},
      {"more than a whole", {"[150%]"}, kNone},
      {"four digits", {"[1000%]"}, kNone},
      {"no digits", {"[ %]"}, kNone},
      {"four blanks", {"[    5%]"}, kNone},
      {"a blank inside the number", {"[ 4 5%]"}, kNone},
      {"a letter inside", {"[ 4x%]"}, kNone},
      {"no closing bracket", {"[ 45% ]"}, kNone},
      {"not a percent", {"[ 45]"}, kNone},
      {"a minus sign", {"[-45%]"}, kNone},
      {"a bracket starts the mark again", {"[[ 45%]"}, 45},
      {"garbage bytes around", {std::string("\x01\xff[ 3\0", 5), "[ 33%]\xfe"}, 33},
      {"garbage then a good mark", {"[ 4x%] [ 40%]"}, 40},
      {"a bad mark after a good one keeps the good", {"[ 40%] [ 4x%]"}, 40},
  };
  for (const auto& c : cases) {
    PercentReader reader;
    for (const std::string& read : c.reads) reader.Read(read);
    EXPECT_EQ(reader.Latest(), c.latest) << c.what;
  }
}

TEST(PercentReader, RestartForgetsTheMarksAndAGapOnlyTheCutOne) {
  PercentReader reader;
  reader.Read("[ 40%]\r[ 5");
  reader.Gap();
  reader.Read("0%]");
  EXPECT_EQ(reader.Latest(), 40) << "a mark cut by a gap was taken";
  reader.Read("[ 2");
  reader.Restart();
  EXPECT_EQ(reader.Latest(), kNone);
  reader.Read("5%]");
  EXPECT_EQ(reader.Latest(), kNone) << "a mark cut by a restart was taken";
  reader.Read("[ 25%]");
  EXPECT_EQ(reader.Latest(), 25);
}

// Records what the follower hands on.
class Recorder final : public LogReader {
 public:
  void Read(std::string_view bytes) override { text.append(bytes); }
  void Restart() override { text += "<restart>"; }
  void Gap() override { text += "<gap>"; }
  void Looked() override { ++looks; }
  std::string text;
  int looks = 0;
};

class LogFollowerTest : public ::testing::Test {
 protected:
  void SetUp() override { log = folder.Path("VIS.txt"); }
  void Append(const std::string& bytes) { WriteFile(log, ReadFile(log) + bytes); }
  TempProgramFolder folder;
  std::string log;
};

TEST_F(LogFollowerTest, EachLookReadsOnlyTheNewBytes) {
  WriteFile(log, "");
  LogFollower follower(log);
  Recorder all;
  Recorder other;
  follower.Add(all, true);
  follower.Add(other, false);
  EXPECT_FALSE(follower.Follow());
  Append("[ 10%]\r");
  EXPECT_TRUE(follower.Follow());
  EXPECT_FALSE(follower.Follow()) << "nothing new, yet something was read";
  Append("[ 20%]\r");
  EXPECT_TRUE(follower.Follow());
  // Both readers see the same bytes once each.
  EXPECT_EQ(all.text, "[ 10%]\r[ 20%]\r");
  EXPECT_EQ(other.text, all.text);

  follower.Remove(other);
  Append("x");
  EXPECT_TRUE(follower.Follow());
  EXPECT_EQ(all.text, "[ 10%]\r[ 20%]\rx");
  EXPECT_EQ(other.text, "[ 10%]\r[ 20%]\r");
}

TEST_F(LogFollowerTest, ALogReplacedOrCutShorterIsReadFromItsStart) {
  WriteFile(log, "first log, long enough\n");
  LogFollower follower(log);
  Recorder reader;
  follower.Add(reader, true);
  ASSERT_TRUE(follower.Follow());

  // Cut shorter in place (same file).
  WriteFile(log, "cut\n");
  EXPECT_TRUE(follower.Follow());
  EXPECT_EQ(reader.text, "first log, long enough\n<restart>cut\n");

  // Deleted and made anew, even longer than what was read.
  reader.text.clear();
  std::remove(log.c_str());
  EXPECT_FALSE(follower.Follow()) << "a missing log gave bytes";
  WriteFile(log, "second log, longer than the first one\n");
  EXPECT_TRUE(follower.Follow());
  EXPECT_EQ(reader.text, "<restart>second log, longer than the first one\n");
}

TEST_F(LogFollowerTest, ALogThatIsNotThereYetIsLookedForAgain) {
  LogFollower follower(log);
  Recorder reader;
  follower.Add(reader, true);
  EXPECT_FALSE(follower.Follow());
  WriteFile(log, "[ 5%]");
  EXPECT_TRUE(follower.Follow());
  EXPECT_EQ(reader.text, "[ 5%]");
}

TEST_F(LogFollowerTest, WithoutAReaderOfEveryByteOnlyTheNewestAreRead) {
  WriteFile(log, "");
  LogFollower follower(log);
  PercentReader percent;
  Recorder tail;
  follower.Add(percent, false);
  follower.Add(tail, false);
  // An old mark, more text than the tail holds, then the newest mark: the
  // look skips to the tail and tells the readers so.
  const std::string filler(LogFollower::kTailBytes, '.');
  Append("[ 10%]" + filler + "[ 55%]");
  ASSERT_TRUE(follower.Follow());
  EXPECT_EQ(tail.text, "<gap>" + filler.substr(6) + "[ 55%]");
  EXPECT_EQ(percent.Latest(), 55);

  // A reader of every byte joins: nothing is left out from now on.
  Recorder every;
  follower.Add(every, true);
  const std::string more(LogFollower::kTailBytes * 3, '-');
  Append(more);
  ASSERT_TRUE(follower.Follow());
  EXPECT_EQ(every.text, more);
}

// A reader that joins late is handed the log from its start, a bounded share
// a look, while the tail reader goes on reading only the newest bytes; once
// the late one keeps up, both see every new byte.
TEST_F(LogFollowerTest, AReaderJoiningLateCatchesUpFromTheStartAndThenKeepsUp) {
  WriteFile(log, "");
  LogFollower follower(log);
  Recorder tail;
  follower.Add(tail, false);
  std::string written;
  for (int k = 0; written.size() < LogFollower::kLookBytes * 2 + 100; ++k) {
    written += "line " + std::to_string(k) + " of the log\n";
  }
  Append(written);
  ASSERT_TRUE(follower.Follow());
  tail.text.clear();

  Recorder late;
  follower.AddFromStart(late);
  Append("[ 50%]");
  written += "[ 50%]";
  ASSERT_TRUE(follower.Follow());
  EXPECT_EQ(late.text, written.substr(0, LogFollower::kLookBytes)) << "the first look's share";
  EXPECT_EQ(tail.text, "[ 50%]") << "the tail reader was handed the late one's share";
  ASSERT_TRUE(follower.Follow());
  EXPECT_EQ(late.text.size(), 2 * LogFollower::kLookBytes);
  EXPECT_EQ(tail.text, "[ 50%]") << "a look with nothing new for it handed it bytes";
  ASSERT_TRUE(follower.Follow());
  EXPECT_EQ(late.text, written);
  EXPECT_FALSE(follower.Follow()) << "caught up, yet more was read";

  const std::string more(LogFollower::kTailBytes * 2, '-');
  Append(more);
  ASSERT_TRUE(follower.Follow());
  EXPECT_EQ(late.text, written + more);
  EXPECT_EQ(tail.text, "[ 50%]" + more) << "read for the late reader anyway, yet left out";
}

// A log cut shorter or replaced while a late reader catches up starts it
// over with the new text; each reader hears of the end of a look once, and
// only of a look that handed it something.
TEST_F(LogFollowerTest, ALateReaderStartsOverWithAReplacedLogAndHearsOfEachLookOnce) {
  WriteFile(log, std::string(LogFollower::kLookBytes + 10, 'o'));
  LogFollower follower(log);
  Recorder late;
  Recorder tail;
  follower.Add(tail, false);
  follower.AddFromStart(late);
  ASSERT_TRUE(follower.Follow());
  EXPECT_EQ(late.looks, 1);
  EXPECT_EQ(tail.looks, 1);
  ASSERT_TRUE(follower.Follow());  // the last ten bytes, for the late reader alone
  EXPECT_EQ(late.looks, 2);
  EXPECT_EQ(tail.looks, 1) << "told of a look that handed it nothing";
  EXPECT_FALSE(follower.Follow());
  EXPECT_EQ(late.looks, 2) << "told of an empty look";

  // Replaced while the late reader was still catching up.
  Append(std::string(2 * LogFollower::kLookBytes, 'o'));
  ASSERT_TRUE(follower.Follow());
  const int lateLooks = late.looks;
  late.text.clear();
  std::remove(log.c_str());
  WriteFile(log, "new log\n");
  ASSERT_TRUE(follower.Follow());
  EXPECT_EQ(late.text, "<restart>new log\n");
  EXPECT_EQ(late.looks, lateLooks + 1);
  Append("more\n");
  ASSERT_TRUE(follower.Follow());
  EXPECT_EQ(late.text, "<restart>new log\nmore\n");

  WriteFile(log, "cut\n");
  ASSERT_TRUE(follower.Follow());
  EXPECT_EQ(late.text, "<restart>new log\nmore\n<restart>cut\n");
}

}  // namespace
}  // namespace kiln::test
