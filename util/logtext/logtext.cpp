// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/logtext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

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

Utf8Scan ScanUtf8(QByteArrayView bytes) {
  const qsizetype size = bytes.size();
  qsizetype at = 0;
  while (at < size) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    qsizetype length = 0;
    unsigned char low = 0x80;  // the second byte's range
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return {at, true};
    }
    for (qsizetype k = 1; k < length; ++k) {
      if (at + k >= size) return {at, false};
      const auto next = static_cast<unsigned char>(bytes[at + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {at, true};
    }
    at += length;
  }
  return {size, false};
}

namespace {
// A leading byte-order mark stays a character, so it is saved back too.
// Stateless: a sequence cut short at the end is an error, not held back.
QString DecodeUtf8(QByteArrayView bytes, bool* failed = nullptr) {
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                  QStringConverter::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (failed) *failed = utf8.hasError();
  return text;
}

bool WholeUtf8(QByteArrayView bytes) {
  const Utf8Scan scan = ScanUtf8(bytes);
  return scan.whole == bytes.size();
}
}  // namespace

LogText DecodeLogKeepingBreaks(QByteArrayView bytes) {
  bool failed = false;
  LogText log;
  log.text = DecodeUtf8(bytes, &failed);
  if (!failed) return log;  // the common case, in one pass
  // Line by line; the lines valid UTF-8 in a row are decoded together.
  log.text.clear();
  log.text.reserve(bytes.size());
  qsizetype line = 0;
  qsizetype utf8From = 0;  // the first byte of the lines not yet decoded
  const auto decodeUpTo = [&](qsizetype to) {
    if (to > utf8From) log.text += DecodeUtf8(bytes.sliced(utf8From, to - utf8From));
  };
  for (qsizetype start = 0; start <= bytes.size(); ++line) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    const QByteArrayView text = bytes.sliced(start, end - start);
    if (!WholeUtf8(text)) {
      decodeUpTo(start);
      log.text += QLatin1StringView(text);
      log.latin1Lines.push_back(line);
      utf8From = end;  // its line feed goes with the next lines
    }
    start = end + 1;
  }
  decodeUpTo(bytes.size());
  return log;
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

namespace {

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
    if (!IsViewLineBreak(text[at])) continue;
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
    if (c.unicode() > 0xFF && !IsViewLineBreak(c)) return LogEncoding::Utf8;
  }
  return LogEncoding::Latin1;
}

QByteArray EncodeLog(QStringView text, LogEncoding encoding) {
  QStringEncoder encoder = EncoderFor(SaveEncoding(encoding, text));
  QByteArray out;
  AppendEncoded(out, text, encoder);
  return out;
}

QByteArray EncodeLog(QStringView text, const std::vector<qsizetype>& latin1Lines) {
  QStringEncoder utf8 = EncoderFor(LogEncoding::Utf8);
  QStringEncoder latin1 = EncoderFor(LogEncoding::Latin1);
  QByteArray out;
  auto listed = latin1Lines.begin();
  qsizetype line = 0;
  for (qsizetype start = 0; start <= text.size(); ++line) {
    qsizetype end = start;
    while (end < text.size() && !IsViewLineBreak(text[end])) ++end;
    const QStringView part = text.sliced(start, std::min(end + 1, text.size()) - start);
    while (listed != latin1Lines.end() && *listed < line) ++listed;
    const bool loadedLatin1 = listed != latin1Lines.end() && *listed == line;
    const LogEncoding encoding =
        SaveEncoding(loadedLatin1 ? LogEncoding::Latin1 : LogEncoding::Utf8, part);
    AppendEncoded(out, part, encoding == LogEncoding::Latin1 ? latin1 : utf8);
    start = end + 1;
  }
  return out;
}

LogFileWriter::LogFileWriter(const std::string& path, LogEncoding encoding)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)),
      encoding_(encoding),
      utf8_(EncoderFor(LogEncoding::Utf8)),
      latin1_(EncoderFor(LogEncoding::Latin1)) {
  if (!fd_) throw InOutError(FormatMessage("Cannot create file %s", path));
  buffer_.reserve(kWriteChunk + 64 * 1024);
}

LogFileWriter::~LogFileWriter() = default;

void LogFileWriter::Append(QStringView text, LogEncoding encoding) {
  QStringEncoder& encoder = encoding == LogEncoding::Latin1 ? latin1_ : utf8_;
  // Pieces are cut so that the buffer stays about one chunk big and warm in
  // the cache; a surrogate pair is never cut in two.
  while (!text.isEmpty()) {
    qsizetype take = std::min<qsizetype>(text.size(), kWriteChunk / 3);
    if (take < text.size() && text[take - 1].isHighSurrogate()) --take;
    AppendEncoded(buffer_, text.first(take), encoder);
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

}  // namespace kiln
