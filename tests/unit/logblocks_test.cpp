// SPDX-License-Identifier: GPL-3.0-or-later
// How a log is laid out in the view's blocks: lines grouped, long lines and
// lines of many colours cut into pieces, runs and Latin-1 lines following.
#include "util/logtext/logblocks.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <string>
#include <vector>

namespace kiln::test {
namespace {

const QChar kLine = QChar::LineSeparator;

TerminalText Text(const QString& text, std::vector<ColourRun> runs = {},
                  std::vector<qsizetype> latin1 = {}) {
  TerminalText t;
  t.text = text;
  t.runs = std::move(runs);
  t.latin1Lines = std::move(latin1);
  return t;
}

// The text with its piece breaks taken out again.
QString Joined(const LogBlocks& blocks) {
  QString joined = blocks.text;
  for (auto at = blocks.pieceBreaks.rbegin(); at != blocks.pieceBreaks.rend(); ++at) {
    EXPECT_EQ(joined[*at], u'\n');
    joined.remove(*at, 1);
  }
  return joined.replace(kLine, u'\n');
}

// The lengths of the blocks.
std::vector<qsizetype> BlockLengths(const QString& text) {
  std::vector<qsizetype> lengths;
  for (const QStringView block : QStringView(text).split(u'\n')) lengths.push_back(block.size());
  return lengths;
}

TEST(BlockCutter, GroupsShortLinesIntoBlocks) {
  QString lines;
  for (int i = 0; i < 70; ++i) lines += "line " + QString::number(i) + "\n";
  const LogBlocks blocks = BlockCutter().Cut(Text(lines));
  EXPECT_TRUE(blocks.pieceBreaks.empty());
  EXPECT_EQ(Joined(blocks), lines);
  // Every 32nd line ends its block.
  const QStringList parts = blocks.text.split(u'\n');
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0].count(kLine), 31);
  EXPECT_EQ(parts[1].count(kLine), 31);
  EXPECT_EQ(parts[2], "line 64" + QString(kLine) + "line 65" + kLine + "line 66" + kLine +
                          "line 67" + kLine + "line 68" + kLine + "line 69" + kLine);
}

TEST(BlockCutter, CutsALongLineIntoMarkedPiecesOfBoundedLength) {
  struct Case {
    const char* name;
    QString text;
    std::vector<qsizetype> blocks;  // the lengths of the blocks
    std::size_t pieceBreaks;
  };
  const QString piece(kPieceChars, 'x');
  const std::vector<Case> cases = {
      {"exactly one piece long", piece, {kPieceChars}, 0},
      {"one character more", piece + "y", {kPieceChars, 1}, 1},
      {"three and a half pieces",
       piece + piece + piece + QString(kPieceChars / 2, 'z'),
       {kPieceChars, kPieceChars, kPieceChars, kPieceChars / 2},
       3},
      // The long line begins after a short one in the same block; its first
      // piece is whole all the same.
      {"after a short line", "ab\n" + piece + "y\nc", {3 + kPieceChars, 1 + 1 + 1}, 1},
  };
  for (const auto& c : cases) {
    const LogBlocks blocks = BlockCutter().Cut(Text(c.text));
    EXPECT_EQ(BlockLengths(blocks.text), c.blocks) << c.name;
    EXPECT_EQ(blocks.pieceBreaks.size(), c.pieceBreaks) << c.name;
    EXPECT_EQ(Joined(blocks), c.text) << c.name;
  }
}

// Each colour change a run: a line of many is cut where a piece has had its
// share, and a run the cut goes through goes on in the next piece.
TEST(BlockCutter, BoundsTheColourRunsOfEveryBlock) {
  const qsizetype changes = 5 * kRunsPerPiece + 7;
  TerminalText many;
  for (qsizetype i = 0; i < changes; ++i) {
    many.runs.push_back({many.text.size(), 2, static_cast<Rgb>(i % 2 ? 0xCD0000 : 0x00A000)});
    many.text += "ab";
  }
  many.text += "\nplain";
  const LogBlocks blocks = BlockCutter().Cut(many);
  EXPECT_EQ(Joined(blocks), many.text);
  EXPECT_EQ(blocks.pieceBreaks.size(), 5u);
  // Runs counted block by block.
  std::vector<qsizetype> perBlock(BlockLengths(blocks.text).size());
  qsizetype block = 0;
  qsizetype blockStart = 0;
  for (const ColourRun& run : blocks.runs) {
    while (blocks.text.indexOf(u'\n', blockStart) >= 0 &&
           blocks.text.indexOf(u'\n', blockStart) < run.start) {
      blockStart = blocks.text.indexOf(u'\n', blockStart) + 1;
      ++block;
    }
    EXPECT_LE(run.start + run.length, blocks.text.indexOf(u'\n', blockStart) < 0
                                          ? blocks.text.size()
                                          : blocks.text.indexOf(u'\n', blockStart))
        << "a run crosses a block";
    ++perBlock[static_cast<std::size_t>(block)];
  }
  for (const qsizetype runs : perBlock) EXPECT_LE(runs, kRunsPerPiece);

  // One run longer than a piece: cut with the line, its colour on both sides.
  TerminalText red = Text(QString(kPieceChars + 10, 'r'), {{5, kPieceChars, 0xCD0000}});
  const LogBlocks cut = BlockCutter().Cut(red);
  EXPECT_EQ(cut.runs, (std::vector<ColourRun>{{5, kPieceChars - 5, 0xCD0000},
                                              {kPieceChars + 1, 5, 0xCD0000}}));
}

TEST(BlockCutter, Latin1LinesFollowTheirLines) {
  const QString piece(kPieceChars, 'e');
  const LogBlocks blocks = BlockCutter().Cut(Text("a\nb\nc\n" + piece + "f\nd", {}, {0, 1, 3}));
  // The first two side by side make one stretch; the long line's includes
  // its piece break.
  EXPECT_EQ(blocks.latin1, (std::vector<TextSpan>{{0, 3}, {6, kPieceChars + 2}}));
}

// The open line of a growing log is laid out again from where the ended
// lines left the cutter, as if the log had been laid out whole.
TEST(BlockCutter, AnOpenLineLaidOutFromACopyMatchesTheWhole) {
  QString ended;
  for (int i = 0; i < 40; ++i) ended += "line\n";
  const QString open = QString(kPieceChars + 3, 'o');
  BlockCutter cutter;
  const LogBlocks first = cutter.Cut(Text(ended));
  const LogBlocks rest = BlockCutter(cutter).Cut(Text(open));
  const LogBlocks whole = BlockCutter().Cut(Text(ended + open));
  EXPECT_EQ(first.text + rest.text, whole.text);
  ASSERT_EQ(rest.pieceBreaks.size(), 1u);
  EXPECT_EQ(first.text.size() + rest.pieceBreaks[0], whole.pieceBreaks[0]);
}

}  // namespace
}  // namespace kiln::test
