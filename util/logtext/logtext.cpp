// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/logtext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <filesystem>

#include "util/base/errors.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/uniquefd.h"
#include "util/base/wholefile.h"

namespace kiln {

namespace {

// CR LF and a lone CR both become LF. Neither byte occurs inside a UTF-8
// sequence, so this is safe before decoding and cheaper than after it.
QByteArray UnifyLineBreaks(QByteArrayView bytes) {
  QByteArray out(bytes.size(), Qt::Uninitialized);
  char* to = out.data();
  const char* from = bytes.data();
  const char* const end = from + bytes.size();
  while (from != end) {
    const char c = *from++;
    if (c == '\r') {
      *to++ = '\n';
      if (from != end && *from == '\n') ++from;
    } else {
      *to++ = c;
    }
  }
  out.truncate(to - out.data());
  return out;
}

}  // namespace

LogText DecodeLogKeepingBreaks(QByteArrayView bytes) {
  // A leading byte-order mark stays a character, so it is saved back too.
  // Stateless: a sequence cut short at the end is an error, not held back.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                  QStringConverter::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return {std::move(text), LogEncoding::Utf8};
  return {QString::fromLatin1(bytes), LogEncoding::Latin1};
}

LogText DecodeLog(QByteArrayView bytes) {
  return DecodeLogKeepingBreaks(UnifyLineBreaks(bytes));
}

std::optional<QByteArray> ReadLogBytes(const std::string& path, std::int64_t maxBytes) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  try {
    QByteArray bytes;
    if (ReadToEnd(fd.Get(), bytes, maxBytes) != ReadToEndResult::Whole) return std::nullopt;
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<LogText> ReadLog(const std::string& path, std::int64_t maxBytes) {
  try {
    auto bytes = ReadLogBytes(path, maxBytes);
    if (!bytes) return std::nullopt;
    return DecodeLog(*bytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::int64_t> OversizedLog(const std::string& path, std::int64_t maxBytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= maxBytes) {
    return std::nullopt;
  }
  return st.st_size;
}

QString GroupLines(QString text, int linesPerBlock) {
  if (linesPerBlock <= 1) return text;
  int inBlock = 0;
  QChar* const end = text.data() + text.size();
  for (QChar* c = text.data(); c != end; ++c) {
    if (*c != u'\n') continue;
    if (++inBlock < linesPerBlock) {
      *c = QChar::LineSeparator;
    } else {
      inBlock = 0;
    }
  }
  return text;
}

namespace {
bool IsLineBreak(char16_t c) {
  return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

QStringConverter::Encoding ConverterFor(LogEncoding encoding) {
  return encoding == LogEncoding::Latin1 ? QStringConverter::Latin1 : QStringConverter::Utf8;
}

// Stateless: every piece is whole (a surrogate pair is never cut), and half a
// pair at a piece's end must come out as a replacement, not wait for more.
QStringEncoder EncoderFor(LogEncoding encoding) {
  return QStringEncoder(ConverterFor(encoding), QStringConverter::Flag::Stateless);
}

// Appends the text encoded, each line break as CR LF: the runs between the
// breaks go through the encoder straight into the room left for them.
void AppendEncoded(QByteArray& out, QStringView text, QStringEncoder& encoder) {
  const qsizetype start = out.size();
  // A break is one unit and two bytes; the encoder's own worst case is one
  // byte per unit (Latin-1) or three (UTF-8).
  out.resize(start + std::max(encoder.requiredSpace(text.size()), 2 * text.size()));
  char* to = out.data() + start;
  qsizetype run = 0;
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (!IsLineBreak(text[at].unicode())) continue;
    to = encoder.appendToBuffer(to, text.sliced(run, at - run));
    *to++ = '\r';
    *to++ = '\n';
    run = at + 1;
  }
  to = encoder.appendToBuffer(to, text.sliced(run));
  out.truncate(to - out.data());
}

constexpr qsizetype kWriteChunk = qsizetype{1} << 20;
}  // namespace

LogEncoding SaveEncoding(LogEncoding loaded, QStringView text) {
  if (loaded != LogEncoding::Latin1) return loaded;
  // The view's own line breaks lie beyond Latin-1 but are written as CR LF.
  for (const QChar c : text) {
    if (c.unicode() > 0xFF && !IsLineBreak(c.unicode())) return LogEncoding::Utf8;
  }
  return LogEncoding::Latin1;
}

QByteArray EncodeLog(QStringView text, LogEncoding encoding) {
  QStringEncoder encoder = EncoderFor(SaveEncoding(encoding, text));
  QByteArray out;
  AppendEncoded(out, text, encoder);
  return out;
}

LogFileWriter::LogFileWriter(const std::string& path, LogEncoding encoding)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)),
      encoder_(EncoderFor(encoding)) {
  if (!fd_) throw InOutError(FormatMessage("Cannot create file %s", path));
  buffer_.reserve(kWriteChunk + 64 * 1024);
}

LogFileWriter::~LogFileWriter() = default;

void LogFileWriter::Append(QStringView text) {
  // Pieces are cut so that the buffer stays about one chunk big and warm in
  // the cache; a surrogate pair is never cut in two.
  while (!text.isEmpty()) {
    qsizetype take = std::min<qsizetype>(text.size(), kWriteChunk / 3);
    if (take < text.size() && text[take - 1].isHighSurrogate()) --take;
    AppendEncoded(buffer_, text.first(take), encoder_);
    text = text.sliced(take);
    if (buffer_.size() >= kWriteChunk) Flush();
  }
}

void LogFileWriter::Flush() {
  if (!WriteFully(fd_.Get(), buffer_.constData(), static_cast<std::size_t>(buffer_.size()))) {
    throw InOutError("Stream write error");
  }
  buffer_.resize(0);
}

void LogFileWriter::Finish() {
  Flush();
  if (!fd_.Close()) throw InOutError("Stream write error");
}

std::string SaveAsName(const std::string& chosen, const std::string& suffix) {
  std::string name = chosen;
  if (!ExtractFileName(name).empty() && !HasFileExt(name) && !suffix.empty()) {
    name += "." + suffix;
  }
  if (name.empty()) return name;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(name, ec);
  return ec ? name : absolute.string();
}

}  // namespace kiln
