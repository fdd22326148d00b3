// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/growinglog.h"

#include <QByteArrayView>
#include <QString>
#include <utility>

#include "util/logtext/logtext.h"

namespace kiln {

namespace {
QByteArrayView View(std::string_view bytes) {
  return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A line's bytes as a loaded log decodes them; latin1 says which it took.
QString DecodeLine(std::string_view bytes, bool& latin1) {
  const LogText line = DecodeLogKeepingBreaks(View(bytes));
  latin1 = !line.latin1Lines.empty();
  return line.text;
}
}  // namespace

GrowingLogText::GrowingLogText(Rgb background) : background_(background), stream_(background) {}

void GrowingLogText::Read(std::string_view bytes) {
  for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos;) {
    openLine_.append(bytes.substr(0, end + 1));
    bytes.remove_prefix(end + 1);
    EndLine();
  }
  openLine_.append(bytes);
}

void GrowingLogText::EndLine() {
  bool latin1 = false;
  stream_.Feed(DecodeLine(openLine_, latin1));
  if (latin1) latin1Lines_.push_back(linesEnded_);
  ++linesEnded_;
  openLine_.clear();
}

void GrowingLogText::Restart() {
  openLine_.clear();
  linesEnded_ = 0;
  latin1Lines_.clear();
  stream_ = TerminalStream(background_);
  restarted_ = true;
}

GrowingLogText::Shown GrowingLogText::Take() {
  Shown shown;
  shown.restarted = std::exchange(restarted_, false);
  shown.lines = TakeLines();
  shown.openLine = OpenLine();
  return shown;
}

TerminalText GrowingLogText::TakeLines() {
  TerminalText lines = stream_.TakeLines();
  lines.latin1Lines = std::exchange(latin1Lines_, {});
  linesEnded_ = 0;
  return lines;
}

TerminalText GrowingLogText::OpenLine() const {
  // Read on a copy, as the stream stands at the line's start.
  const Utf8Scan scan = ScanUtf8(View(openLine_));
  const bool latin1 = scan.invalid;
  // Valid so far: the bytes of a character cut off wait for their rest.
  const std::string_view open =
      std::string_view(openLine_).substr(0, latin1 ? openLine_.size() : scan.whole);
  TerminalStream reading(stream_);
  bool decodedLatin1 = false;
  reading.Feed(DecodeLine(open, decodedLatin1));
  TerminalText line = reading.OpenLine();
  if (latin1) line.latin1Lines = {0};
  return line;
}

}  // namespace kiln
