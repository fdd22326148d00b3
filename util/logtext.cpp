#include "util/logtext.h"

#include <QStringDecoder>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include "util/errors.h"
#include "util/files.h"
#include "util/paths.h"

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

// Closes the descriptor of a file being read whatever way the reading ends.
class ReadFd {
 public:
  explicit ReadFd(int fd) : fd_(fd) {}
  ~ReadFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadFd(const ReadFd&) = delete;
  ReadFd& operator=(const ReadFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::optional<QByteArray> ReadAll(int fd, std::int64_t maxBytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode) && st.st_size > maxBytes) return std::nullopt;
  // The size is only a hint (one byte more lets the first read meet the end);
  // reading goes on to the end whatever it said, up to one byte past the limit.
  const std::int64_t ceiling = maxBytes + 1;
  QByteArray data;
  data.resize(std::min<std::int64_t>(S_ISREG(st.st_mode) ? st.st_size + 1 : 65536, ceiling));
  qsizetype used = 0;
  for (;;) {
    if (used == data.size()) {
      if (used >= ceiling) return std::nullopt;
      data.resize(std::min<std::int64_t>(used + std::max<qsizetype>(65536, used / 2), ceiling));
    }
    const ssize_t got = ReadSome(fd, data.data() + used, static_cast<size_t>(data.size() - used));
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    used += got;
  }
  if (used > maxBytes) return std::nullopt;
  data.truncate(used);
  return data;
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
  ReadFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  try {
    return ReadAll(fd.get(), maxBytes);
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
// Appends the encoded text, one pass into room for the worst case (three
// bytes per UTF-16 unit), then gives back what stayed unused.
void AppendEncoded(QByteArray& out, QStringView text, LogEncoding encoding) {
  const qsizetype start = out.size();
  out.resize(start + text.size() * 3);
  auto* to = reinterpret_cast<unsigned char*>(out.data()) + start;
  const char16_t* from = text.utf16();
  const char16_t* const end = from + text.size();
  const char16_t oneByteLimit = encoding == LogEncoding::Latin1 ? 0x100 : 0x80;
  while (from != end) {
#if defined(__SSE2__)
    // Logs are mostly ASCII: eight units at a time while they are plain ASCII
    // and no line feed; everything else goes through the loop below.
    if (end - from >= 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const __m128i ascii = _mm_cmpeq_epi16(
          _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
      const __m128i lineFeed = _mm_cmpeq_epi16(units, _mm_set1_epi16('\n'));
      const int plain = _mm_movemask_epi8(_mm_andnot_si128(lineFeed, ascii));
      // All eight bytes are stored; only the plain ones before the first
      // other unit count, the rest is overwritten next (the room is there).
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(units, units));
      if (plain == 0xFFFF) {
        to += 8;
        from += 8;
        continue;
      }
      const int run = __builtin_ctz(~plain) / 2;
      to += run;
      from += run;
    }
#endif
    const char16_t c = *from++;
    if (c < oneByteLimit && c != u'\n') {
      *to++ = static_cast<unsigned char>(c);
    } else if (c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      *to++ = '\r';
      *to++ = '\n';
    } else if (c < 0x800) {
      *to++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *to++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && from != end && QChar::isLowSurrogate(*from)) {
      const char32_t u = QChar::surrogateToUcs4(c, *from++);
      *to++ = static_cast<unsigned char>(0xF0 | (u >> 18));
      *to++ = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
      *to++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      *to++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else if (QChar::isSurrogate(c)) {
      *to++ = '?';  // half a pair cannot be encoded, as QString::toUtf8 does
    } else {
      *to++ = static_cast<unsigned char>(0xE0 | (c >> 12));
      *to++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *to++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
  }
  out.truncate(reinterpret_cast<char*>(to) - out.data());
}

constexpr qsizetype kWriteChunk = qsizetype{1} << 20;
}  // namespace

QByteArray EncodeLog(QStringView text, LogEncoding encoding) {
  QByteArray out;
  AppendEncoded(out, text, encoding);
  return out;
}

LogFileWriter::LogFileWriter(const std::string& path, LogEncoding encoding)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)),
      encoding_(encoding) {
  if (fd_ < 0) throw InOutError(FormatMessage("Cannot create file %s", path));
  buffer_.reserve(kWriteChunk + 64 * 1024);
}

LogFileWriter::~LogFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void LogFileWriter::Append(QStringView text) {
  // Pieces are cut so that the buffer stays about one chunk big and warm in
  // the cache; a surrogate pair is never cut in two.
  while (!text.isEmpty()) {
    qsizetype take = std::min<qsizetype>(text.size(), kWriteChunk / 3);
    if (take < text.size() && text[take - 1].isHighSurrogate()) --take;
    AppendEncoded(buffer_, text.first(take), encoding_);
    text = text.sliced(take);
    if (buffer_.size() >= kWriteChunk) Flush();
  }
}

void LogFileWriter::Flush() {
  if (!WriteFully(fd_, buffer_.constData(), static_cast<std::size_t>(buffer_.size()))) {
    throw InOutError("Stream write error");
  }
  buffer_.resize(0);
}

void LogFileWriter::Finish() {
  Flush();
  const int fd = fd_;
  fd_ = -1;
  // Some file systems report a failed write only when the file is closed.
  if (::close(fd) != 0) throw InOutError("Stream write error");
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
