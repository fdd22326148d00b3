// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal reading of a tool's output: fed in pieces cut anywhere, the
// lines taken after each piece and the open line at the end are the text and
// colour runs of the whole output read at once; the runs are never empty,
// never overlap and never cross a line break, and no escape character or
// carriage return is left in the text.
// Input: piece lengths, one byte each, up to the first NUL; then the output.
#include <QString>

#include <algorithm>
#include <string>

#include "fuzz/check.h"
#include "util/logtext/terminaltext.h"

namespace {

void Append(kiln::TerminalText& to, kiln::TerminalText more) {
  for (kiln::ColourRun run : more.runs) {
    run.start += to.text.size();
    to.runs.push_back(run);
  }
  to.text += more.text;
}

void CheckRuns(const kiln::TerminalText& shown) {
  qsizetype at = 0;
  for (const kiln::ColourRun& run : shown.runs) {
    FUZZ_CHECK(run.length > 0 && run.start >= at && run.start + run.length <= shown.text.size());
    FUZZ_CHECK(!shown.text.sliced(run.start, run.length).contains(u'\n'));
    at = run.start + run.length;
  }
  FUZZ_CHECK(!shown.text.contains(QChar(0x1B)) && !shown.text.contains(u'\r'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = kiln::fuzz::Text(data, size);
  const std::string lengths = kiln::fuzz::TakeField(input);
  const QString output = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
  // A light and a dark background, as the lengths' count picks.
  const kiln::Rgb background = lengths.size() % 2 == 0 ? 0xFFFFFF : 0x1E1E1E;

  const kiln::TerminalText whole = kiln::RenderTerminal(output, background);
  CheckRuns(whole);

  kiln::TerminalStream stream(background);
  kiln::TerminalText pieces;
  qsizetype from = 0;
  for (const char length : lengths) {
    const qsizetype to = std::min(output.size(), from + static_cast<unsigned char>(length));
    stream.Feed(QStringView(output).sliced(from, to - from));
    const kiln::TerminalText lines = stream.TakeLines();
    FUZZ_CHECK(lines.text.isEmpty() || lines.text.endsWith(u'\n'));
    FUZZ_CHECK(!stream.OpenLine().text.contains(u'\n'));
    Append(pieces, lines);
    from = to;
  }
  stream.Feed(QStringView(output).sliced(from));
  Append(pieces, stream.TakeLines());
  Append(pieces, stream.OpenLine());
  FUZZ_CHECK(pieces.text == whole.text);
  FUZZ_CHECK(pieces.runs == whole.runs);
  return 0;
}
