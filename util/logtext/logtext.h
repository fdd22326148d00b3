// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output window's file rules, kept apart from the widgets: how a stage log
// becomes the view's text, and how the view's text goes back to a file.
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringEncoder>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/base/uniquefd.h"

namespace kiln {

// Each line of a log is read on its own: one that is valid UTF-8 (the Linux
// norm, and so map paths with accents show as typed) as UTF-8, any other as
// Latin-1, one character per byte, so that every byte survives a load and a
// save, and one stray byte spoils no more than its own line.
enum class LogEncoding { Utf8, Latin1 };

// How much of the bytes is whole, well-formed UTF-8 (the sequences of the
// Unicode standard, which Qt's decoder takes and nothing else: no overlong
// forms, no surrogates, nothing past U+10FFFF).
struct Utf8Scan {
  qsizetype whole;  // the bytes of whole, well-formed characters from the start
  bool invalid;     // the byte at whole starts no character; else the rest is one cut off
};
Utf8Scan ScanUtf8(QByteArrayView bytes);

// The largest log the window takes. The compile tools write a few MB even on
// big maps; the view needs about five bytes of memory per byte of log, so a
// file past this would cost well over a gigabyte.
inline constexpr std::int64_t kMaxLogBytes = std::int64_t{256} << 20;

struct LogText {
  QString text;  // the lines joined by '\n'
  // The lines read as Latin-1, counted from 0, in order.
  std::vector<qsizetype> latin1Lines;
};

// Every line break (CR, LF or CR LF) becomes one '\n'; then each line is
// decoded as described at LogEncoding.
LogText DecodeLog(QByteArrayView bytes);
// Every line break is left as it stands, for a reader that gives a lone
// carriage return a meaning of its own: a line is what a line feed ends, a
// lone carriage return and what it rewrites included.
LogText DecodeLogKeepingBreaks(QByteArrayView bytes);

// Reads a whole log. Nothing when it cannot be opened or read or is bigger
// than maxBytes; the reason is not reported, the caller simply tries again.
std::optional<LogText> ReadLog(const std::string& path, std::int64_t maxBytes = kMaxLogBytes);
// The log's bytes as they stand, on the same terms as ReadLog.
std::optional<QByteArray> ReadLogBytes(const std::string& path,
                                       std::int64_t maxBytes = kMaxLogBytes);
// The size of a log bigger than maxBytes, which no later attempt can load;
// nothing for a log within the limit, or one that cannot be looked at now.
std::optional<std::int64_t> OversizedLog(const std::string& path,
                                         std::int64_t maxBytes = kMaxLogBytes);

// The encoding a line loaded in the given one is saved in: a Latin-1 line
// stays one byte per character as long as every character fits; one the
// user typed beyond Latin-1 makes the whole line UTF-8, never a mix of both.
// Folded over the pieces of a line, it gives the encoding of the whole.
LogEncoding SaveEncoding(LogEncoding loaded, QStringView text);

// A line break of the view's text: '\n', the line separator U+2028 and the
// block separator U+2029.
inline bool IsViewLineBreak(QChar c) {
  return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The text back as bytes, in SaveEncoding(encoding, text): every line break
// the view can hold becomes CR LF, nothing is added at the end.
QByteArray EncodeLog(QStringView text, LogEncoding encoding);
// The same, line by line: the lines listed (counted from 0 at the view's
// line breaks) in SaveEncoding(Latin1, line), the others in UTF-8; so a
// loaded log comes back byte for byte.
QByteArray EncodeLog(QStringView text, const std::vector<qsizetype>& latin1Lines);

// Writes a text to a file piece by piece, through a buffer of about a
// megabyte so that a big log never needs a second copy of itself in memory.
// Each piece goes in the encoding given with it, or else the writer's, as
// SaveEncoding gives it for its line (Latin-1 writes "?" for a character
// beyond Latin-1); so the file holds what EncodeLog gives for the text. Failures throw InOutError:
// "Cannot create file <path>" when the file cannot be created or emptied,
// "Stream write error" when a write fails; what was written before stays,
// and the file is closed.
class LogFileWriter {
 public:
  explicit LogFileWriter(const std::string& path, LogEncoding encoding = LogEncoding::Utf8);
  ~LogFileWriter();
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  void Append(QStringView text) { Append(text, encoding_); }
  void Append(QStringView text, LogEncoding encoding);
  // Writes what is still buffered and closes the file.
  void Finish();

 private:
  void Flush();

  UniqueFd fd_;
  LogEncoding encoding_;
  QStringEncoder utf8_;
  QStringEncoder latin1_;
  QByteArray buffer_;
};

}  // namespace kiln
