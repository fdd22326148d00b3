// SPDX-License-Identifier: GPL-3.0-or-later
// A log read while its tool writes it: decoded, and read as a terminal shows it.
#include "util/logtext/growinglog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/logtext/logtext.h"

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

TEST(GrowingLogText, ShowsTheReadsAsATerminalShowsThem) {
  const struct {
    const char* what;
    std::vector<std::string> reads;
    std::string shown;  // UTF-8
  } cases[] = {
      {"a character cut between reads", {"caf\xc3", "\xa9 castle\n"}, "café castle\n"},
      {"a four-byte character over three reads", {"\xf0\x9f", "\x8f", "\xb0\n"}, "🏰\n"},
      {"a byte no UTF-8 text holds makes its own line Latin-1",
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

// The ways to cut the log into reads: whole, at any one or two places, and
// byte by byte.
std::vector<std::vector<std::string>> Cuts(const std::string& log) {
  std::vector<std::vector<std::string>> cuts{{log}};
  const std::size_t n = log.size();
  for (std::size_t a = 1; a < n; ++a) {
    cuts.push_back({log.substr(0, a), log.substr(a)});
    for (std::size_t b = a + 1; b < n; ++b) {
      cuts.push_back({log.substr(0, a), log.substr(a, b - a), log.substr(b)});
    }
  }
  std::vector<std::string> bytes;
  for (char c : log) bytes.emplace_back(1, c);
  cuts.push_back(bytes);
  return cuts;
}

std::string Cut(const std::vector<std::string>& reads) {
  std::string shown;
  for (const std::string& read : reads) shown += (shown.empty() ? "" : " | ") + read;
  return shown;
}

// Each line as the loaded log decodes it, however the reads fall: UTF-8
// where it is valid, Latin-1 where it is not. Only a character the tool left
// cut off at the very end shows otherwise: it waits for a rest that never comes.
TEST(GrowingLogText, DecodesEachLineAsTheLoadedLogWhereverTheReadsFall) {
  const struct {
    const char* what;
    std::string log;
    std::string shown;  // UTF-8
    bool asLoaded;      // shown as the loaded log shows
  } cases[] = {
      {"two- and four-byte characters", "caf\xc3\xa9 \xf0\x9f\x8f\xb0\n", "café 🏰\n", true},
      {"a leading byte-order mark", "\xef\xbb\xbfhall\n", "\xef\xbb\xbfhall\n", true},
      {"a character cut off by a byte it cannot hold", "caf\xc3x\xb5\n", "caf\xc3\x83x\xc2\xb5\n",
       true},
      {"a three-byte start cut off", "ab\xe2\x82x\n", "ab\xc3\xa2\xc2\x82x\n", true},
      {"an overlong form", "a\xc0\xaf\n", "a\xc3\x80\xc2\xaf\n", true},
      {"a surrogate", "a\xed\xa0\xbf\n", "a\xc3\xad\xc2\xa0\xc2\xbf\n", true},
      {"past the last code point", "a\xf4\xa0\xa1\xa2\n", "a\xc3\xb4\xc2\xa0\xc2\xa1\xc2\xa2\n",
       true},
      {"a byte beyond UTF-8 spoils its own line only",
       "\xc3\xa9t\xc3\xa9\n\xb5m \xc3\xa9\n\xc3\xa9\n", "été\nµm Ã©\né\n", true},
      {"a character the tool left cut off", "done \xc3", "done ", false},
      {"escapes, rewrites and CR LF", "a\x1b[31mred\x1b[0m\n[ 10%]\r[100%] \xc3\xa9\r\nz\n",
       "ared\n[100%] é\nz\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asLoaded) {
      const QByteArray bytes = QByteArray::fromStdString(c.log);
      EXPECT_EQ(RenderTerminal(DecodeLogKeepingBreaks(bytes).text, kWhite).text.toStdString(),
                c.shown)
          << "not as the loaded log shows";
    }
    for (const auto& reads : Cuts(c.log)) {
      const std::string shown = ShownAfter(reads);
      if (shown != c.shown) {
        ADD_FAILURE() << "read as " << Cut(reads) << ": shown " << shown << ", not " << c.shown;
        break;
      }
    }
  }
}

// Which lines were read as Latin-1 goes with them, so the view saves each
// line as it was; the line still being written is Latin-1 from its first bad
// byte on, and read anew as a whole then.
TEST(GrowingLogText, TellsTheLinesReadAsLatin1) {
  GrowingLogText log(kWhite);
  log.Read("ok\n\xe9\ncaf\xc3\xa9");
  GrowingLogText::Shown shown = log.Take();
  EXPECT_EQ(shown.lines.text.toStdString(), "ok\né\n");
  EXPECT_EQ(shown.lines.latin1Lines, std::vector<qsizetype>{1});
  EXPECT_EQ(shown.openLine.text.toStdString(), "café");
  EXPECT_TRUE(shown.openLine.latin1Lines.empty());

  log.Read(" \xff");
  shown = log.Take();
  EXPECT_TRUE(shown.lines.text.isEmpty());
  EXPECT_EQ(shown.openLine.text.toStdString(), "cafÃ© ÿ");
  EXPECT_EQ(shown.openLine.latin1Lines, std::vector<qsizetype>{0});

  log.Read("\nend\n");
  shown = log.Take();
  EXPECT_EQ(shown.lines.text.toStdString(), "cafÃ© ÿ\nend\n");
  EXPECT_EQ(shown.lines.latin1Lines, std::vector<qsizetype>{0})
      << "counted from the take's first line";
  EXPECT_TRUE(shown.openLine.latin1Lines.empty());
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

  log.Read("caf\xc3");  // a character the old log left cut off
  log.Restart();
  log.Read("\xa9\n");
  EXPECT_EQ(log.Take().lines.text.toStdString(), "\xc2\xa9\n") << "the old log's bytes were kept";
}

}  // namespace
}  // namespace kiln::test
