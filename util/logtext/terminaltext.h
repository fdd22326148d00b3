// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a terminal would show of a compile tool's output. Today's tools write
// colour codes and percent lines rewritten with a lone carriage return even
// into a file; shown as they stand, a log would be unreadable.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

namespace kiln {

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

// A stretch of the text in one colour; text outside every run has the view's
// own colour.
struct ColourRun {
  qsizetype start = 0;
  qsizetype length = 0;
  Rgb colour = 0;
  bool operator==(const ColourRun&) const = default;
};

struct TerminalText {
  QString text;  // the lines joined by '\n'
  // In the order of the text; never empty, never overlapping, never across a
  // line break.
  std::vector<ColourRun> runs;
  // The lines (counted from 0) that were read as Latin-1 (see LogEncoding),
  // in order; the reader that decoded the text fills it in.
  std::vector<qsizetype> latin1Lines;
};

// Reads the output as a terminal would show it (each line feed of the output
// ends one line of what is shown, so its lines stay the output's lines):
// - escape sequences are not shown: CSI sequences (ESC [ ... final byte),
//   OSC and the other string sequences (up to BEL, ESC \ or the line's end),
//   and the short ESC sequences; one cut off by the end of the text is
//   dropped as well;
// - SGR colours (30-37, 90-97, 38;5;N, 38;2;R;G;B, 39 and reset) colour the
//   text after them, each made readable on background (ReadableColour);
//   other SGR attributes and background colours are ignored;
// - LF and CR LF end a line; a lone CR goes back to the start of the line, so
//   whatever is written after it replaces the line: a line rewritten again
//   and again shows only its last writing. A CR with nothing after it on its
//   line changes nothing.
TerminalText RenderTerminal(QStringView output, Rgb background);

class TerminalScanner;

// The same reading of an output that arrives piece by piece, as a running
// tool writes it: however the output is cut into pieces, the lines taken and
// the open line at the end make what RenderTerminal makes of it whole. A
// sequence that a piece's end cuts off waits for the next piece (and shows
// nothing if none comes).
class TerminalStream {
 public:
  explicit TerminalStream(Rgb background);
  ~TerminalStream();
  // A copy reads on from where this one stands, this one unchanged.
  TerminalStream(const TerminalStream& other);
  TerminalStream(TerminalStream&&) noexcept;
  TerminalStream& operator=(TerminalStream&&) noexcept;

  void Feed(QStringView piece);
  // The lines ended since the last take, each with its '\n'; run starts count
  // from the first of them. An ended line is never rewritten.
  TerminalText TakeLines();
  // The line being written (no '\n'), as it shows now; a lone CR may still
  // have it rewritten.
  TerminalText OpenLine() const;

 private:
  std::unique_ptr<TerminalScanner> scanner_;
};

// The 16 basic colours (0-7 normal, 8-15 bright), yellow a dark amber, as
// they are picked before ReadableColour.
Rgb BasicColour(int index);
// The 256-colour palette: the basic colours, the 6x6x6 cube, 24 greys.
Rgb IndexedColour(int index);
// The colour moved towards black on a light background (towards white on a
// dark one) until it stands out from it with a contrast ratio of at least
// 4.5, the usual mark of readable text.
Rgb ReadableColour(Rgb colour, Rgb background);
// The contrast ratio of two colours, 1 (same) to 21 (black on white).
double ContrastRatio(Rgb a, Rgb b);

}  // namespace kiln
