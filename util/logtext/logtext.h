// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output window's file rules, kept apart from the widgets: how a stage log
// becomes the view's text, and how the view's text goes back to a file.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringEncoder>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>

#include "util/base/uniquefd.h"

namespace kiln {

// A log that is valid UTF-8 throughout (the Linux norm, and so map paths with
// accents show as typed) is read as UTF-8; anything else is read as Latin-1,
// one character per byte, so that every byte survives a load and a save.
enum class LogEncoding { Utf8, Latin1 };

// The largest log the window takes. The compile tools write a few MB even on
// big maps; the view needs about five bytes of memory per byte of log, so a
// file past this would cost well over a gigabyte.
inline constexpr std::int64_t kMaxLogBytes = std::int64_t{256} << 20;

struct LogText {
  QString text;  // the lines joined by '\n', every kind of line break unified
  LogEncoding encoding = LogEncoding::Utf8;
};

// Every line break (CR, LF or CR LF) becomes one '\n'; then the bytes are
// decoded as described at LogEncoding.
LogText DecodeLog(QByteArrayView bytes);
// Decoded as DecodeLog does, but every line break is left as it stands, for
// a reader that gives a lone carriage return a meaning of its own.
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

// The view's form of the text. A document block per line costs the text view
// microseconds each, so a big log would take seconds to show; instead lines share
// blocks: every linesPerBlock-th '\n' stays a block break, the others become
// the line separator U+2028, which the view shows as a line break as well.
inline constexpr int kLinesPerBlock = 32;
QString GroupLines(QString text, int linesPerBlock = kLinesPerBlock);

// The encoding a text loaded in the given one is saved in: a Latin-1 text
// stays one byte per character as long as every character fits; one the
// user typed beyond Latin-1 makes the whole text UTF-8, never a mix of both.
// Folded over the pieces of a text, it gives the encoding of the whole.
LogEncoding SaveEncoding(LogEncoding loaded, QStringView text);

// The text back as bytes, in SaveEncoding(encoding, text): every line break
// the view can hold ('\n', U+2028 and the block separator U+2029) becomes
// CR LF, nothing is added at the end.
QByteArray EncodeLog(QStringView text, LogEncoding encoding);

// Writes a text to a file piece by piece, through a buffer of about a
// megabyte so that a big log never needs a second copy of itself in memory.
// The encoding is the whole text's, as SaveEncoding gives it (a Latin-1
// writer writes "?" for a character beyond Latin-1); with it, the file holds
// what EncodeLog gives for the whole text. Failures throw InOutError:
// "Cannot create file <path>" when the file cannot be created or emptied,
// "Stream write error" when a write fails; what was written before stays,
// and the file is closed.
class LogFileWriter {
 public:
  LogFileWriter(const std::string& path, LogEncoding encoding);
  ~LogFileWriter();
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  void Append(QStringView text);
  // Writes what is still buffered and closes the file.
  void Finish();

 private:
  void Flush();

  UniqueFd fd_;
  QStringEncoder encoder_;
  QByteArray buffer_;
};

// The name to save under: ".<suffix>" appended when the file-name part has no
// extension, then made absolute against the working directory.
std::string SaveAsName(const std::string& chosen, const std::string& suffix);

}  // namespace kiln
