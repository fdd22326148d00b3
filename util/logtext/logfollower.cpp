// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/logfollower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kiln {

namespace {
constexpr std::size_t kChunkBytes = 65536;
}  // namespace

LogFollower::LogFollower(std::string path) : path_(std::move(path)) {}

LogFollower::~LogFollower() = default;

void LogFollower::Add(LogReader& reader, bool everyByte) {
  readers_.push_back({&reader, everyByte, offset_});
}

void LogFollower::AddFromStart(LogReader& reader) {
  readers_.push_back({&reader, true, 0});
}

void LogFollower::Remove(LogReader& reader) {
  std::erase_if(readers_, [&](const Follower& f) { return f.reader == &reader; });
}

void LogFollower::RestartAll() {
  offset_ = 0;
  for (Follower& f : readers_) {
    f.at = 0;
    f.touched = true;
    f.reader->Restart();
  }
}

// Opens the file now at the path; false when there is none to read.
bool LogFollower::Reopen() {
  UniqueFd fd(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  struct stat info {};
  if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const bool wasFollowing = static_cast<bool>(fd_);
  fd_ = std::move(fd);
  device_ = info.st_dev;
  inode_ = info.st_ino;
  if (wasFollowing) RestartAll();
  return true;
}

// Reads [from, to) once, handing each reader the part of it that is its share.
// Returns how far it got: less than to when the log was cut shorter meanwhile.
off_t LogFollower::Deliver(off_t from, off_t to) {
  std::string buffer(kChunkBytes, '\0');
  while (from < to) {
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(to - from, kChunkBytes));
    const ssize_t n = pread(fd_.Get(), buffer.data(), want, from);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return from;  // cut shorter under us: the next look starts it anew
    const off_t end = from + n;
    for (Follower& f : readers_) {
      const off_t a = std::max(from, f.from);
      const off_t b = std::min(end, f.to);
      if (a >= b) continue;
      f.touched = true;
      f.reader->Read(std::string_view(buffer.data() + (a - from), static_cast<std::size_t>(b - a)));
    }
    from = end;
  }
  return to;
}

bool LogFollower::Follow() {
  for (Follower& f : readers_) f.touched = false;
  struct stat named {};
  const bool there = stat(path_.c_str(), &named) == 0;
  if (!fd_ || (there && (named.st_dev != device_ || named.st_ino != inode_))) {
    // A log deleted and made anew is a new log: it is read from its start.
    if (!there || !Reopen()) return false;
  }
  struct stat info {};
  if (fstat(fd_.Get(), &info) != 0) return false;
  if (info.st_size < offset_) RestartAll();

  // Each reader's share of this look.
  const off_t tail = static_cast<off_t>(kTailBytes);
  for (Follower& f : readers_) {
    f.from = f.at;
    f.to = f.everyByte ? std::min<off_t>(info.st_size, f.at + static_cast<off_t>(kLookBytes))
                       : info.st_size;
  }
  for (Follower& f : readers_) {
    if (f.everyByte || f.to - f.from <= tail) continue;
    const bool readAnyway = std::any_of(readers_.begin(), readers_.end(), [&](const Follower& g) {
      return g.everyByte && g.from <= f.from && g.to >= f.to;
    });
    if (readAnyway) continue;
    f.from = f.to - tail;
    f.touched = true;
    f.reader->Gap();
  }

  // The shares read once each, in order, however they overlap.
  std::vector<std::pair<off_t, off_t>> spans;
  for (const Follower& f : readers_) {
    if (f.from < f.to) spans.emplace_back(f.from, f.to);
  }
  std::sort(spans.begin(), spans.end());
  bool any = false;
  off_t cut = info.st_size;  // where a read found the log ending early
  off_t done = 0;
  for (auto [from, to] : spans) {
    from = std::max(from, done);
    if (from >= to) continue;
    const off_t reached = Deliver(from, to);
    any = any || reached > from;
    done = std::max(done, to);
    if (reached < to) {
      cut = reached;
      break;
    }
  }

  for (Follower& f : readers_) {
    f.at = std::clamp(cut, f.from, f.to);
    offset_ = std::max(offset_, f.at);
  }
  // Told after the look, so a reader that shows what it read may change
  // the follower's readers.
  std::vector<LogReader*> looked;
  for (const Follower& f : readers_) {
    if (f.touched) looked.push_back(f.reader);
  }
  for (LogReader* reader : looked) reader->Looked();
  return any;
}

}  // namespace kiln
