/*
 * Passes the bytes a log file has gained since the last look to every registered reader. Each call
 * of Follow is one look: it opens the file if the path names a new one, starts over if the file
 * shrank, then reads from offset_ up to the size just seen. Readers are held as plain pointers, so
 * each must be removed before it is destroyed.
 */
#include "util/logfollower.h"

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

LogFollower::~LogFollower() {
  if (fd_ >= 0) close(fd_);
}

void LogFollower::Add(LogReader& reader, bool everyByte) {
  readers_.push_back({&reader, everyByte});
}

void LogFollower::Remove(LogReader& reader) {
  std::erase_if(readers_, [&](const Follower& f) { return f.reader == &reader; });
}

void LogFollower::RestartAll() {
  for (const Follower& f : readers_) f.reader->Restart();
}

// Opens the file now at the path; false when there is none to read.
bool LogFollower::Reopen() {
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // On failure only the new descriptor is closed; the file followed so far stays open with its
  // offset.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  const bool wasFollowing = fd_ >= 0;
  if (wasFollowing) close(fd_);
  fd_ = fd;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  offset_ = 0;
  // A first open restarts nobody, as no bytes have been handed out yet.
  if (wasFollowing) RestartAll();
  return true;
}

bool LogFollower::Follow() {
  struct stat named {};
  const bool there = stat(path_.c_str(), &named) == 0;
  // Device and inode together identify a file. When the path is gone but fd_ is open, this is
  // passed by and the deleted file's remaining bytes are still read.
  if (fd_ < 0 || (there && (named.st_dev != device_ || named.st_ino != inode_))) {
    // A log deleted and made anew is a new log: it is read from its start.
    if (!there || !Reopen()) return false;
  }
  struct stat info {};
  if (fstat(fd_, &info) != 0) return false;
  if (info.st_size < offset_) {
    offset_ = 0;
    RestartAll();
  }
  if (info.st_size == offset_) return false;

  const bool everyByte =
      std::any_of(readers_.begin(), readers_.end(), [](const Follower& f) { return f.everyByte; });
  const off_t tail = static_cast<off_t>(kTailBytes);
  // If kTailBytes + 10 bytes are waiting and no reader wants every byte, the first 10 are skipped,
  // and Gap tells the readers before the tail arrives.
  if (!everyByte && info.st_size - offset_ > tail) {
    offset_ = info.st_size - tail;
    for (const Follower& f : readers_) f.reader->Gap();
  }

  std::string buffer(kChunkBytes, '\0');
  bool any = false;
  // The size was taken once, so a tool that keeps writing cannot hold the loop. 150000 new bytes
  // come as 65536, 65536 and 18928 when each read is full.
  while (offset_ < info.st_size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<off_t>(info.st_size - offset_, kChunkBytes));
    const ssize_t n = pread(fd_, buffer.data(), want, offset_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // cut shorter under us: the next look starts it anew
    offset_ += n;
    any = true;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    for (const Follower& f : readers_) f.reader->Read(bytes);
  }
  return any;
}

}  // namespace kiln
