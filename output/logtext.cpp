#include "output/logtext.h"

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "util/errors.h"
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

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and tells whether the close succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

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
    const ssize_t got = ::read(fd, data.data() + used, static_cast<size_t>(data.size() - used));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    used += got;
  }
  if (used > maxBytes) return std::nullopt;
  data.truncate(used);
  return data;
}

void AppendUtf8(QByteArray& out, QStringView chars) { out += chars.toUtf8(); }

}  // namespace

LogText DecodeLog(QByteArrayView bytes) {
  const QByteArray unified = UnifyLineBreaks(bytes);
  // A leading byte-order mark stays a character, so it is saved back too.
  // Stateless: a sequence cut short at the end is an error, not held back.
  QStringDecoder utf8(QStringConverter::Utf8,
                      QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
  QString text = utf8.decode(unified);
  if (!utf8.hasError()) return {std::move(text), LogEncoding::Utf8};
  return {QString::fromLatin1(unified), LogEncoding::Latin1};
}

std::optional<LogText> ReadLog(const std::string& path, std::int64_t maxBytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  try {
    auto bytes = ReadAll(fd.get(), maxBytes);
    if (!bytes) return std::nullopt;
    return DecodeLog(*bytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

QByteArray EncodeLog(QStringView text, QChar lineSeparator, LogEncoding encoding) {
  QByteArray out;
  out.reserve(text.size() + text.size() / 16);
  qsizetype runStart = 0;
  // Runs of ordinary characters are converted in one call; only separators
  // (and, for Latin-1, characters it cannot hold) are handled one by one.
  auto flushRun = [&](qsizetype runEnd) {
    const QStringView run = text.sliced(runStart, runEnd - runStart);
    if (encoding == LogEncoding::Utf8) {
      AppendUtf8(out, run);
    } else {
      out += run.toLatin1();
    }
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == lineSeparator) {
      flushRun(i);
      out += "\r\n";
      runStart = i + 1;
    } else if (encoding == LogEncoding::Latin1 && c.unicode() > 0xFF) {
      flushRun(i);
      const qsizetype width = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      AppendUtf8(out, text.sliced(i, width));
      i += width - 1;
      runStart = i + 1;
    }
  }
  flushRun(text.size());
  return out;
}

void WriteWholeFile(const std::string& path, QByteArrayView bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw InOutError(FormatMessage("Cannot create file %s", path));
  const char* from = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t put = ::write(fd.get(), from, static_cast<size_t>(left));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw InOutError("Stream write error");
    from += put;
    left -= put;
  }
  // Some file systems report a failed write only here.
  if (!fd.Close()) throw InOutError("Stream write error");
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
