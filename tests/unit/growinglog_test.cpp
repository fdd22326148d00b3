// A log read while its tool writes it: decoded and shown as the whole log is.
#include "util/growinglog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiln::test {
namespace {

constexpr Rgb kWhite = 0xFFFFFF;

// Every read in turn, then the text shown: the ended lines and the open one.
std::string ShownAfter(const std::vector<std::string>& reads) {
  GrowingLogText log(kWhite);
  QString shown;
  for (const std::string& read : reads) {
    log.Read(read);
    shown += log.Take().lines.text;
  }
  const GrowingLogText::Shown last = log.Take();
  return (shown + last.lines.text + last.openLine.text).toStdString();
}

TEST(GrowingLogText, ShowsTheReadsAsTheWholeLogShows) {
  const struct {
    const char* what;
    std::vector<std::string> reads;
    std::string shown;  // UTF-8
  } cases[] = {
      {"a character cut between reads", {"caf\xc3", "\xa9 castle\n"}, "café castle\n"},
      {"a four-byte character over three reads", {"\xf0\x9f", "\x8f", "\xb0\n"}, "🏰\n"},
      {"a byte no UTF-8 text holds: Latin-1 from there on",
       {"caf\xc3\xa9\n", "size \xb5m\n", "\xe9t\xe9\n"},
       "café\nsize µm\nété\n"},
      {"a sequence cut between reads", {"a\x1b[3", "1mred\x1b", "[0m\n"}, "ared\n"},
      {"a line rewritten over reads", {"[ 10%]\r", "[ 90%]\r[100%]", " done\n"}, "[100%] done\n"},
      {"a CR LF cut between reads", {"one\r", "\ntwo\n"}, "one\ntwo\n"},
      {"a sequence the tool left cut off", {"done\x1b[3"}, "done"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownAfter(c.reads), c.shown) << c.what;
  }
}

TEST(GrowingLogText, ARestartDropsWhatWasShownAndTheEncodingFoundSoFar) {
  GrowingLogText log(kWhite);
  log.Read("old \xb5 text\nopen");
  GrowingLogText::Shown first = log.Take();
  EXPECT_FALSE(first.restarted);
  EXPECT_EQ(first.lines.text.toStdString(), "old \xc2\xb5 text\n");
  EXPECT_EQ(first.openLine.text.toStdString(), "open");

  log.Read("\x1b[31");  // a sequence the old log left cut off
  log.Restart();
  log.Read("new caf\xc3\xa9\n");
  const GrowingLogText::Shown second = log.Take();
  EXPECT_TRUE(second.restarted);
  EXPECT_EQ(second.lines.text.toStdString(), "new café\n");
  EXPECT_TRUE(second.lines.runs.empty()) << "the old log's cut-off colour coloured the new one";
  EXPECT_TRUE(second.openLine.text.isEmpty());
  EXPECT_FALSE(log.Take().restarted) << "a restart was told twice";
}

}  // namespace
}  // namespace kiln::test
