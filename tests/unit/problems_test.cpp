// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/problems.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "util/logtext/logtext.h"
#include "util/logtext/terminaltext.h"

namespace kiln::test {
namespace {

// Checks how warnings and errors are picked out of a map tool's log, from raw bytes to counts and
// folded rows. The sample logs pass through the decoder and the terminal renderer before the
// search, while other tests hand plain text straight to FindProblems. Further tests feed the same
// text to a ProblemReader in pieces, which must give the same list, and read real files through
// ReadLogProblems. Two line numbers run through all of it: the line in the rendered log, counted
// from zero, and the map line that the message itself names.
constexpr auto W = ProblemKind::Warning;
constexpr auto E = ProblemKind::Error;

// The expected form of a Problem, with its text as a std::string so that the rows can be plain
// literals.
struct Found {
  ProblemKind kind;
  std::string text;
  int line;
  // Empty when the message names no map line, which keeps that case apart from a number.
  std::optional<int> mapLine;
};

// The log's bytes as the tool wrote them, read as the window reads them.
std::vector<Problem> ProblemsOfBytes(const std::string& bytes) {
  // The carriage returns have to survive the decoding, because the renderer needs them to write a
  // later text over an earlier one.
  const LogText log = DecodeLogKeepingBreaks(QByteArray::fromStdString(bytes));
  // Rendering comes before the search because a marker may be hidden in the raw bytes: a coloured
  // line begins with an escape code, and "[ 90%]\rWARNING: " begins with a percent mark until the
  // warning is written over it.
  return FindProblems(RenderTerminal(log.text, 0xFFFFFF).text);
}

TEST(Problems, TheToolsMarkedLinesAreFoundWithTheirMapLines) {
  const struct {
    const char* what;
    std::string log;
    std::vector<Found> found;
  } cases[] = {
      {"today's warning with a map line",
       "Reading e3m4.map\nWARNING: e3m4.map[line 7113]: Brush with mixed contents\n",
       {{W, "WARNING: e3m4.map[line 7113]: Brush with mixed contents", 1, 7113}}},
      {"a warning naming no line",
       "WARNING: Couldn't locate wad file gfx/base.wad\n",
       {{W, "WARNING: Couldn't locate wad file gfx/base.wad", 0, std::nullopt}}},
      {"after a prefix",
       "addArchive: WARNING: wad \"e3.wad\" not found\n",
       {{W, "addArchive: WARNING: wad \"e3.wad\" not found", 0, std::nullopt}}},
      {"after a prefix naming the map line",
       "e3m4.map[line 20]: WARNING: the 'wad' key is over 1024 characters long\n",
       {{W, "e3m4.map[line 20]: WARNING: the 'wad' key is over 1024 characters long", 0, 20}}},
      {"today's error",
       "Loading textures\nERROR: Couldn't open e3m4.map\n",
       {{E, "ERROR: Couldn't open e3m4.map", 1, std::nullopt}}},
      {"in colour, as today's tools write even into a file",
       "\x1b[33mWARNING: e3m4.map[line 12]: Brush with duplicate plane\x1b[0m\n"
       "\x1b[38;2;255;0;0mERROR: leak near (0 0 0)\x1b[0m\n",
       {{W, "WARNING: e3m4.map[line 12]: Brush with duplicate plane", 0, 12},
        {E, "ERROR: leak near (0 0 0)", 1, std::nullopt}}},
      {"the error banner and its message",
       "Processing hull 1\n\n************ ERROR ************\n"
       "Failed to find texture \"sky4\" in e3m4.map[line 88]\n",
       {{E, "Failed to find texture \"sky4\" in e3m4.map[line 88]", 3, 88}}},
      {"a banner whose message is an ERROR line counts once",
       "************ ERROR ************\nERROR: out of memory\n",
       {{E, "ERROR: out of memory", 1, std::nullopt}}},
      {"a banner with nothing after it",
       "************ ERROR ************\n",
       {{E, "************ ERROR ************", 0, std::nullopt}}},
      {"older tools' numbered forms",
       "*** WARNING 02: Line 345: Brush with duplicate plane\n"
       "*** ERROR 17: Line 9: Texture axis perpendicular to face\n",
       {{W, "*** WARNING 02: Line 345: Brush with duplicate plane", 0, 345},
        {E, "*** ERROR 17: Line 9: Texture axis perpendicular to face", 1, 9}}},
      {"older tools' bare numbered form",
       "WARNING 12: mixed face contents\n",
       {{W, "WARNING 12: mixed face contents", 0, std::nullopt}}},
      {"a map line in the compilers' own form",
       "WARNING: castle.map:42: no texture\n",
       {{W, "WARNING: castle.map:42: no texture", 0, 42}}},
      {"indented, with blanks after it",
       "   WARNING: odd brush   \n",
       {{W, "WARNING: odd brush", 0, std::nullopt}}},
      {"a warning written over a rewritten percent line",
       "[  0%]\r[ 45%]\r[ 90%]\rWARNING: e3m4.map[line 5]: Brush with mixed contents\n"
       "[100%]\n",
       {{W, "WARNING: e3m4.map[line 5]: Brush with mixed contents", 0, 5}}},
      {"a warning split by a rewritten percent line",
       "WARNING: e3m4.map[line 9]: \x1b[90m[ 12%]\r[ 50%]\rWARNING: e3m4.map[line 9]: "
       "unknown key\x1b[0m\n",
       {{W, "WARNING: e3m4.map[line 9]: unknown key", 0, 9}}},
      {"the line count follows the terminal's lines",
       "a\r\nb\rc\nd\n\x1b[2KWARNING: x\n",
       {{W, "WARNING: x", 3, std::nullopt}}},
      {"the last line needs no line break",
       "ok\nERROR: the end",
       {{E, "ERROR: the end", 1, std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Problem> problems = ProblemsOfBytes(c.log);
    // Stops the test on a different count, since the loop indexes c.found by the position in
    // problems.
    ASSERT_EQ(problems.size(), c.found.size());
    for (std::size_t i = 0; i < problems.size(); ++i) {
      EXPECT_EQ(problems[i].kind, c.found[i].kind) << i;
      EXPECT_EQ(problems[i].text.toStdString(), c.found[i].text) << i;
      EXPECT_EQ(problems[i].line, c.found[i].line) << i;
      EXPECT_EQ(problems[i].mapLine, c.found[i].mapLine) << i;
    }
  }
}

// The word alone is not enough: "ERROR" has no colon, "WARNINGS: none" is another word, and lower
// case doesn't count. A "WARNING:" deep inside a sentence is passed over as well.
TEST(Problems, LinesThatOnlyMentionTheWordsAreNoProblems) {
  for (const char* line : {
           "    0 warnings",
           "Use -nowarnings to hide WARNING lines",
           "brushes: 20 (ERRORS 0)",
           "WARNINGS: none",
           "Found the WARNING texture",
           "a long sentence: with words: that: ends in: WARNING: late",
           "ERROR",
           "*** ERRORS ***",
           "********",
           "Convert ERROR-prone faces",
           "warning: lower case is a compiler's, not a map tool's",
       }) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(FindProblems(QString::fromUtf8(line)).empty());
  }
}

TEST(Problems, MapLinesAreNamedOnlyAsLineNumbers) {
  const struct {
    const char* text;
    std::optional<int> line;
  } cases[] = {
      {"e3m4.map[line 7113]: x", 7113},
      {"Line 12: x", 12},
      {"at line 7: x", 7},
      {"castle.map:300: x", 300},
      {"outline 12: x", std::nullopt},
      {"[line ]: x", std::nullopt},
      {"line 5 of the wad", std::nullopt},
      {"no number here", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NamedMapLine(QString::fromUtf8(c.text)), c.line);
  }
}

TEST(Problems, TheFilterKeepsTheBannerWithItsMessage) {
  const QString text = QStringLiteral(
      "a\nWARNING: one\nb\n************ ERROR ************\n\nthe message\nc\nERROR: two");
  EXPECT_EQ(ProblemLines(text), (std::vector<qsizetype>{1, 3, 5, 7}));
}

TEST(Problems, CountsAndTheirWords) {
  const std::vector<Problem> problems =
      FindProblems(u"WARNING: a\nWARNING: a\nERROR: b\nWARNING: c");
  const ProblemCounts counts = CountProblems(problems);
  // Warnings come first, then errors. Repeated lines count each time, so the two "WARNING: a" and
  // the one "WARNING: c" make three.
  EXPECT_EQ(counts, (ProblemCounts{3, 1}));
  EXPECT_EQ(ProblemCountsText(counts), "3 warnings, 1 error");
  // Zero takes the plural, and only exactly one the singular.
  EXPECT_EQ(ProblemCountsText({1, 0}), "1 warning, 0 errors");
  EXPECT_EQ(ProblemCountsText({30, 2}), "30 warnings, 2 errors");
}

TEST(Problems, IdenticalLinesFoldIntoOneRowInTheOrderOfTheirFirst) {
  const std::vector<Problem> problems = FindProblems(
      u"WARNING: no wad\nERROR: no wad\nWARNING: e.map[line 3]: mixed\nWARNING: no wad\n"
      "WARNING: e.map[line 4]: mixed\nWARNING: no wad");
  const std::vector<FoldedProblem> rows = FoldProblems(problems);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].first.text, u"WARNING: no wad");
  EXPECT_EQ(rows[0].count, 3);
  // A folded row points to the earliest of its lines, not the latest.
  EXPECT_EQ(rows[0].first.line, 0);
  // The same words as an error are another problem.
  EXPECT_EQ(rows[1].first.kind, ProblemKind::Error);
  EXPECT_EQ(rows[1].count, 1);
  // Another map line is another place to look at.
  EXPECT_EQ(rows[2].first.mapLine, 3);
  EXPECT_EQ(rows[3].first.mapLine, 4);
  EXPECT_EQ(rows[3].count, 1);
}

TEST(Problems, TextReadInPiecesCutAnywhereFindsWhatTheWholeTextDoes) {
  const QString text = QStringLiteral(
      "a\nWARNING: x.map[line 3]: one\n************ ERROR ************\n\nthe message\n"
      "ERROR: two\nlast WARNING: no\nWARNING: end");
  const std::vector<Problem> whole = FindProblems(text);
  // Makes sure that there is something to compare, as two empty lists would be equal too. "last
  // WARNING: no" is not among the four, because the words before its marker end in no colon.
  ASSERT_EQ(whole.size(), 4u);
  for (qsizetype cut = 0; cut <= text.size(); ++cut) {
    // The first cut visits every position; the second moves in steps of seven, which keeps the
    // number of pairs small. Cuts fall inside lines and between the banner and its message, so the
    // reader has to remember both an unfinished line and a banner still waiting for its text.
    for (qsizetype second = cut; second <= text.size(); second += 7) {
      SCOPED_TRACE(cut);
      ProblemReader reader;
      const QStringView all(text);
      // Start of the last line, which has no break after it. It is handed to Finish and not to
      // Lines, so "WARNING: end" is found only if Finish handles it as a line.
      const qsizetype last = all.lastIndexOf(u'\n') + 1;
      // Pieces as a growing log hands them: whole lines, then the open line.
      const qsizetype a = std::min(cut, last);
      // Both cuts are held to the start of the open line, and second is never below cut, so b - a
      // can't be negative. Cuts beyond it just give empty pieces.
      const qsizetype b = std::min(second, last);
      reader.Lines(all.sliced(0, a));
      reader.Lines(all.sliced(a, b - a));
      reader.Lines(all.sliced(b, last - b));
      reader.Finish(all.sliced(last));
      EXPECT_EQ(reader.Problems(), whole);
    }
  }
}

TEST(Problems, ALogBiggerThanOneReadIsReadWhole) {
  ScopedTempDir dir;
  const std::string log = dir.Path() + "VIS.txt";
  // A warning across the first read's end, and one at the very end.
  std::string bytes(std::size_t{1} << 20, '.');
  bytes[100] = '\n';
  // The replacement is ten bytes long too, so the size stays at 1048576 and the words after the
  // marker begin exactly past that point.
  bytes.replace(bytes.size() - 10, 10, "\nWARNING: ");
  // Ends without a line break and with a colour reset, so the last warning is found only if the
  // remainder is handled when the file ends.
  bytes += "cut in two\n\x1b[33mWARNING: last\x1b[0m";
  WriteFile(log, bytes);
  const auto problems = ReadLogProblems(log);
  ASSERT_TRUE(problems);
  ASSERT_EQ(problems->size(), 2u);
  EXPECT_EQ((*problems)[0].text, u"WARNING: cut in two");
  EXPECT_EQ((*problems)[0].line, 2);
  EXPECT_EQ((*problems)[1].text, u"WARNING: last");
}

TEST(Problems, ALogIsReadAsTheWindowShowsIt) {
  ScopedTempDir dir;
  const std::string log = dir.Path() + "QBSP.txt";
  // "ERROR: b" is longer than "[ 20%]", so it covers the percent mark completely and the line
  // begins with the marker.
  WriteFile(log, "\x1b[33mWARNING: a\x1b[0m\r\n[ 10%]\r[ 20%]\rERROR: b\r\n");
  const auto problems = ReadLogProblems(log);
  ASSERT_TRUE(problems);
  EXPECT_EQ(CountProblems(*problems), (ProblemCounts{1, 1}));
  EXPECT_EQ((*problems)[1].line, 1);
  // A missing log gives no value instead of an empty list, so a caller can tell it from a log
  // without problems.
  EXPECT_FALSE(ReadLogProblems(dir.Path() + "missing.txt"));
  // One too big for a window is not read (sparse: no disk, and no time).
  const std::string big = dir.Path() + "big.txt";
  WriteFile(big, "WARNING: first\n");
  // Here truncate lengthens the file to one byte over the limit. Its result is asserted because a
  // file left short would be read and yield its first warning.
  ASSERT_EQ(truncate(big.c_str(), kMaxLogBytes + 1), 0);
  EXPECT_FALSE(ReadLogProblems(big));
}

}  // namespace
}  // namespace kiln::test
