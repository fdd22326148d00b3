// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/settings/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "util/base/errors.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/base/uniquefd.h"
#include "util/base/wholefile.h"

namespace kiln {

namespace {

// A read delivers what a 1024-byte buffer with its terminating zero can hold.
constexpr std::size_t kMaxValueLength = 1023;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBlanks = " \t";

// One line of the file as it stands, its line end included, so that lines we
// do not touch are written back byte for byte.
struct Line {
  std::string text;  // without the line end
  std::string end;   // "\r\n", "\n", "\r" or empty for a last line without one
};

// CR LF, LF and CR alone all end a line: a file saved by an editor that
// writes bare CRs must not read as one long line.
std::vector<Line> SplitLines(const std::string& bytes) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const auto at = bytes.find_first_of("\r\n", start);
    if (at == std::string::npos) {
      lines.push_back({bytes.substr(start), {}});
      break;
    }
    const bool crlf = bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
    const std::size_t endLength = crlf ? 2 : 1;
    lines.push_back({bytes.substr(start, at - start), bytes.substr(at, endLength)});
    start = at + endLength;
  }
  return lines;
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The section name of a header line "[name]", or nothing for any other line.
std::optional<std::string_view> HeaderName(std::string_view line) {
  const auto text = Trim(line);
  if (text.empty() || text.front() != '[') return std::nullopt;
  const auto close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(text.substr(1, close - 1));
}

// The key of an entry line "key=value", or nothing for a line without "=".
std::optional<std::string_view> EntryKey(std::string_view line) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

bool IsSectionHeader(const Line& line, const std::string& section) {
  const auto name = HeaderName(line.text);
  return name && SameSettingName(*name, section);
}

bool IsEntry(const Line& line, const std::string& key) {
  const auto name = EntryKey(line.text);
  return name && SameSettingName(*name, key);
}

// Where a section lies: its header line and the line after its last line.
struct SectionSpan {
  std::size_t header;
  std::size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, const std::string& section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!IsSectionHeader(lines[i], section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !HeaderName(lines[end].text)) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindEntry(const std::vector<Line>& lines, const SectionSpan& span,
                                     const std::string& key) {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    if (IsEntry(lines[i], key)) return i;
  }
  return std::nullopt;
}

std::string StoredValue(std::string_view line) {
  auto value = Trim(line.substr(line.find('=') + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, kMaxValueLength));
}

// A line break inside a value would start a line of its own, so a map name
// from the command line could otherwise plant any key in the file.
std::string SingleLine(std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return value;
}

void TerminateLine(Line& line) {
  if (line.end.empty()) line.end = kLineEnd;
}

std::string Join(const std::vector<Line>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line.text + line.end;
  return bytes;
}

// Sets the entry in the lines, as one WriteSetting would.
void SetEntry(std::vector<Line>& lines, const std::string& section, const std::string& key,
              const std::string& value) {
  const Line entry{key + "=" + value, std::string(kLineEnd)};
  const auto span = FindSection(lines, section);
  if (!span) {
    if (!lines.empty()) {
      TerminateLine(lines.back());
      // A blank line keeps the sections apart for anyone reading the file.
      lines.push_back({{}, std::string(kLineEnd)});
    }
    lines.push_back({"[" + section + "]", std::string(kLineEnd)});
    lines.push_back(entry);
    return;
  }
  if (const auto at = FindEntry(lines, *span, key)) {
    Line& line = lines[*at];
    // The key stays as it is written in the file, whatever the caller's letter case.
    line.text = line.text.substr(0, line.text.find('=') + 1) + value;
    line.end = kLineEnd;
    return;
  }
  // The section's last line, leaving the blank lines before the next header.
  std::size_t after = span->header;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    if (!Trim(lines[i].text).empty()) after = i;
  }
  TerminateLine(lines[after]);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after + 1), entry);
}

void RemoveSection(std::vector<Line>& lines, const std::string& section) {
  while (const auto span = FindSection(lines, section)) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->header),
                lines.begin() + static_cast<std::ptrdiff_t>(span->end));
  }
  // A section taken from the end would leave its separating blank line behind.
  while (!lines.empty() && Trim(lines.back().text).empty()) lines.pop_back();
}

// --- file access ---------------------------------------------------------

enum class ReadResult { Ok, Missing, Failed };

// The file's bytes, and its permission bits so that a rewrite keeps them.
ReadResult ReadSettingsFile(const std::string& path, std::string& bytes, mode_t* mode = nullptr) {
  bytes.clear();
  // Non-blocking: a pipe under the settings name would otherwise hold the
  // open until somebody writes to it. Only a regular file is read.
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::Failed;
  if (mode) *mode = st.st_mode & 07777;
  constexpr std::int64_t kAnySize = std::numeric_limits<std::int64_t>::max() - 1;
  return ReadToEnd(fd.Get(), bytes, kAnySize) == ReadToEndResult::Whole ? ReadResult::Ok
                                                                        : ReadResult::Failed;
}

// The file a write lands in: a symlinked settings file is written through to
// its target, so the link stays a link.
std::optional<std::string> WriteTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char buffer[PATH_MAX];
    const ssize_t n = readlink(target.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    const std::string link(buffer, static_cast<std::size_t>(n));
    target = link.front() == '/' ? link : ExtractFilePath(target).append(link);
  }
  return std::nullopt;  // a loop of links
}

// The mode a file created with open(..., 0666) would get. The umask is read
// from /proc rather than set and put back, which would briefly change it for
// every thread of the process.
mode_t NewFileMode() {
  constexpr std::int64_t kStatusSize = 64 * 1024;
  mode_t mask = 022;
  const auto status = ReadWholeFile("/proc/self/status", kStatusSize);
  const std::size_t at = status ? status->find("\nUmask:") : std::string::npos;
  unsigned value = 0;
  if (at != std::string::npos && std::sscanf(status->c_str() + at, "\nUmask: %o", &value) == 1) {
    mask = static_cast<mode_t>(value);
  }
  return 0666 & ~mask;
}

enum class ReplaceResult { Replaced, NoNewFile, Failed };

// Writes the bytes to a temporary file beside the target and renames it over
// the target, so a reader (or a crash) sees either the old or the new text.
// NoNewFile: the folder refuses the temporary file, or the target is a mount
// point that no rename can replace; nothing has changed then.
ReplaceResult ReplaceFile(const std::string& target, const std::string& bytes, mode_t mode) {
  std::string temp = ExtractFilePath(target) + "." + ExtractFileName(target) + ".XXXXXX";
  UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) {
    return errno == EACCES || errno == EPERM || errno == EROFS ? ReplaceResult::NoNewFile
                                                               : ReplaceResult::Failed;
  }
  bool ok = WriteFully(fd.Get(), bytes.data(), bytes.size()) && fchmod(fd.Get(), mode) == 0 &&
            fsync(fd.Get()) == 0;
  ok = fd.Close() && ok;
  if (ok && rename(temp.c_str(), target.c_str()) == 0) return ReplaceResult::Replaced;
  const bool busy = ok && errno == EBUSY;
  unlink(temp.c_str());
  return busy ? ReplaceResult::NoNewFile : ReplaceResult::Failed;
}

// The old way, for a writable file in a folder that takes no new file. The
// room is claimed first, so a full disk refuses before any byte changes.
bool WriteInPlace(const std::string& target, const std::string& bytes) {
  UniqueFd fd(open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return false;
  const auto size = static_cast<off_t>(bytes.size());
  bool ok = size == 0 || fallocate(fd.Get(), 0, 0, size) == 0 || errno == EOPNOTSUPP;
  ok = ok && WriteFully(fd.Get(), bytes.data(), bytes.size()) && ftruncate(fd.Get(), size) == 0 &&
       fsync(fd.Get()) == 0;
  return fd.Close() && ok;
}

// Holds an advisory lock on the folder of the settings file for as long as it
// lives. The folder, not the file: a replace gives the file a new inode, so a
// lock on the old one would not keep out a writer that opened the new one,
// and the folder exists before the file does. Where the folder cannot be
// locked the write goes ahead unlocked, as it would without this.
class SettingsWriteLock {
 public:
  explicit SettingsWriteLock(const std::string& folder)
      : fd_(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_) return;
    while (flock(fd_.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

std::vector<SettingWrite>& Overrides() {
  static std::vector<SettingWrite> overrides;
  return overrides;
}

[[noreturn]] void FailWrite() {
  throw InOutError(FormatMessage("Unable to write to %s", SettingsFilePath()));
}

}  // namespace

bool SameSettingName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string SettingsFilePath() {
  return ChangeFileExt(ProgramPath(), ".INI");
}

bool SettingsFileExists() {
  return FileExists(SettingsFilePath());
}

struct SettingsSnapshot::Lines {
  std::vector<Line> lines;
};

SettingsSnapshot::SettingsSnapshot() {
  std::string bytes;
  if (ReadSettingsFile(SettingsFilePath(), bytes) == ReadResult::Ok) {
    lines_ = std::make_shared<const Lines>(Lines{SplitLines(bytes)});
  }
}

std::string SettingsSnapshot::Read(const std::string& section, const std::string& key,
                                   const std::string& def) const {
  for (const auto& value : Overrides()) {
    if (SameSettingName(value.section, section) && SameSettingName(value.key, key))
      return value.value;
  }
  if (!lines_) return def;
  const auto& lines = lines_->lines;
  const auto span = FindSection(lines, section);
  if (!span) return def;
  const auto at = FindEntry(lines, *span, key);
  return at ? StoredValue(lines[*at].text) : def;
}

std::vector<std::string> SettingsSnapshot::Sections() const {
  std::vector<std::string> names;
  if (!lines_) return names;
  for (const auto& line : lines_->lines) {
    if (const auto name = HeaderName(line.text)) names.emplace_back(*name);
  }
  return names;
}

std::string ReadSetting(const std::string& section, const std::string& key,
                        const std::string& def) {
  return SettingsSnapshot().Read(section, key, def);
}

void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
  WriteSettings({{section, key, value}});
}

void WriteSettings(const std::vector<SettingWrite>& writes) {
  WriteSettings(writes, {});
}

std::vector<std::string> SettingsSections() {
  return SettingsSnapshot().Sections();
}

void WriteSettings(const std::vector<SettingWrite>& writes,
                   const std::vector<std::string>& removedSections) {
  const auto target = WriteTarget(SettingsFilePath());
  if (!target) FailWrite();
  const SettingsWriteLock lock(ExtractFilePath(*target));
  std::string bytes;
  mode_t mode = 0;
  const auto found = ReadSettingsFile(*target, bytes, &mode);
  // What cannot be read cannot be kept; replacing it would lose it.
  if (found == ReadResult::Failed) FailWrite();
  // The rename would replace a file its owner made read-only; such a file
  // stays as it is, as it would if it were written in place.
  if (found == ReadResult::Ok && faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) {
    FailWrite();
  }
  if (found == ReadResult::Missing) mode = NewFileMode();
  auto lines = SplitLines(bytes);
  for (const auto& section : removedSections) RemoveSection(lines, section);
  for (const auto& write : writes) {
    SetEntry(lines, write.section, write.key, SingleLine(write.value));
  }
  bytes = Join(lines);
  switch (ReplaceFile(*target, bytes, mode)) {
    case ReplaceResult::Replaced:
      return;
    case ReplaceResult::NoNewFile:
      if (found == ReadResult::Ok && WriteInPlace(*target, bytes)) return;
      break;
    case ReplaceResult::Failed:
      break;
  }
  FailWrite();
}

void OverrideSettings(const std::vector<SettingWrite>& values) {
  Overrides() = values;
}

std::string BoolToText(bool flag) {
  return flag ? "True" : "False";
}

bool TextToBool(const std::string& text) {
  return text == "True";
}

bool ReadBoolSetting(const std::string& key) {
  return TextToBool(ReadSetting(kPreferences, key, "False"));
}

}  // namespace kiln
