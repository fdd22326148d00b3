// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a log's text is laid out in the text view's blocks. A block per line
// costs the view microseconds each, so lines share blocks; and the view lays
// out, shapes and draws a block whole, so a block must stay small however
// long a line is and however many colours it holds: a line too long for one
// block is cut into pieces, each in a block of its own.
#include <QString>
#include <vector>

#include "util/logtext/terminaltext.h"

namespace kiln {

// At most this many lines end in one block.
inline constexpr int kLinesPerBlock = 32;
// A piece of a long line holds at most this many characters and this many
// colour runs; a block, at most twice as many (its last line may begin a
// long one).
inline constexpr qsizetype kPieceChars = 16384;
inline constexpr qsizetype kRunsPerPiece = 512;

struct TextSpan {
  qsizetype start = 0;
  qsizetype length = 0;
  bool operator==(const TextSpan&) const = default;
};

struct LogBlocks {
  // '\n' ends a block; inside a block the line separator U+2028 ends a line,
  // which the view shows as a line break as well.
  QString text;
  std::vector<ColourRun> runs;  // as the text's, cut where a line is
  // The '\n's that cut a line into pieces rather than end it: the line goes
  // on in the next block.
  std::vector<qsizetype> pieceBreaks;
  // Where the lines read as Latin-1 stand (neighbours joined into one
  // stretch, the break between them included).
  std::vector<TextSpan> latin1;
};

// Lays texts out one after the other, each where the last one ended. A text
// that does not end in '\n' ends on an open line; to lay out such a line
// again as it grows, lay it out from a copy of the cutter as it stood before.
class BlockCutter {
 public:
  LogBlocks Cut(const TerminalText& text);

 private:
  void EndLine(LogBlocks& out);

  // Of the last block: the lines ended in it, its characters and runs.
  int lines_ = 0;
  qsizetype chars_ = 0;
  qsizetype runs_ = 0;
};

}  // namespace kiln
