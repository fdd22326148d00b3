// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/logblocks.h"

#include <algorithm>

namespace kiln {

namespace {
// Where the pieces of the line [from, to) begin, its first one left out, and
// the characters and runs of its last piece. runs: the line's own runs.
struct Pieces {
  std::vector<qsizetype> starts;
  qsizetype lastChars = 0;
  qsizetype lastRuns = 0;
};

Pieces CutLine(qsizetype from, qsizetype to, const ColourRun* run, const ColourRun* end) {
  Pieces pieces;
  qsizetype start = from;
  qsizetype runs = 0;
  qsizetype runEnd = from;  // where the last run counted ends
  const auto cutAt = [&](qsizetype at) {
    start = at;
    pieces.starts.push_back(at);
    // A run the cut goes through counts in the next piece as well.
    runs = runEnd > at ? 1 : 0;
  };
  for (; run != end; ++run) {
    while (run->start - start >= kPieceChars) cutAt(start + kPieceChars);
    if (runs >= kRunsPerPiece) cutAt(run->start);
    ++runs;
    runEnd = run->start + run->length;
  }
  while (to - start > kPieceChars) cutAt(start + kPieceChars);
  pieces.lastChars = to - start;
  pieces.lastRuns = runs;
  return pieces;
}
}  // namespace

void BlockCutter::EndLine(LogBlocks& out) {
  ++lines_;
  ++chars_;
  if (lines_ >= kLinesPerBlock || chars_ >= kPieceChars || runs_ >= kRunsPerPiece) {
    out.text += u'\n';
    lines_ = 0;
    chars_ = 0;
    runs_ = 0;
  } else {
    out.text += QChar::LineSeparator;
  }
}

LogBlocks BlockCutter::Cut(const TerminalText& in) {
  const QString& text = in.text;
  LogBlocks out;
  out.text.reserve(text.size() + text.size() / kPieceChars + 1);
  out.runs.reserve(in.runs.size());
  const ColourRun* run = in.runs.data();
  const ColourRun* const runsEnd = run + in.runs.size();
  auto latin1 = in.latin1Lines.begin();
  qsizetype line = 0;
  for (qsizetype from = 0;; ++line) {
    qsizetype to = text.indexOf(u'\n', from);
    const bool ended = to >= 0;
    if (!ended) to = text.size();
    const ColourRun* lineRunsEnd = run;
    while (lineRunsEnd != runsEnd && lineRunsEnd->start < to) ++lineRunsEnd;
    const Pieces pieces = CutLine(from, to, run, lineRunsEnd);

    // The text, a block break before each piece after the first.
    const qsizetype lineAt = out.text.size();
    qsizetype copied = from;
    for (const qsizetype start : pieces.starts) {
      out.text += QStringView(text).sliced(copied, start - copied);
      out.pieceBreaks.push_back(out.text.size());
      out.text += u'\n';
      copied = start;
    }
    out.text += QStringView(text).sliced(copied, to - copied);

    // The runs, each cut where its line is.
    auto cut = pieces.starts.begin();
    qsizetype shift = lineAt - from;  // from the text's positions to out's
    for (; run != lineRunsEnd; ++run) {
      qsizetype start = run->start;
      const qsizetype stop = run->start + run->length;
      while (cut != pieces.starts.end() && *cut <= start) {
        ++cut;
        ++shift;
      }
      for (; cut != pieces.starts.end() && *cut < stop; ++cut) {
        out.runs.push_back({start + shift, *cut - start, run->colour});
        start = *cut;
        ++shift;
      }
      out.runs.push_back({start + shift, stop - start, run->colour});
    }

    while (latin1 != in.latin1Lines.end() && *latin1 < line) ++latin1;
    if (latin1 != in.latin1Lines.end() && *latin1 == line) {
      const qsizetype length = out.text.size() - lineAt;
      if (!out.latin1.empty() && out.latin1.back().start + out.latin1.back().length + 1 == lineAt) {
        out.latin1.back().length += 1 + length;
      } else {
        out.latin1.push_back({lineAt, length});
      }
    }

    if (!pieces.starts.empty()) {
      lines_ = 0;
      chars_ = 0;
      runs_ = 0;
    }
    chars_ += pieces.lastChars;
    runs_ += pieces.lastRuns;
    if (!ended) break;
    EndLine(out);
    from = to + 1;
  }
  return out;
}

}  // namespace kiln
