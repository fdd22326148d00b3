// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Follows a log that another process writes: each look reads only the bytes
// added since the last one and hands them to the readers that follow it (the
// percent reading of the progress bar; the live view of the output).
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/base/uniquefd.h"

namespace kiln {

class LogReader {
 public:
  virtual ~LogReader() = default;
  // The next bytes of the log, in order.
  virtual void Read(std::string_view bytes) = 0;
  // The log was replaced or cut shorter: what follows is read from its start.
  virtual void Restart() = 0;
  // Bytes were left out before the next Read (only for readers that do not
  // need every byte).
  virtual void Gap() {}
  // A look that handed this reader anything has ended: a reader that shows
  // what it read shows it now, once per look rather than once per piece.
  virtual void Looked() {}
};

class LogFollower {
 public:
  explicit LogFollower(std::string path);
  ~LogFollower();
  LogFollower(const LogFollower&) = delete;
  LogFollower& operator=(const LogFollower&) = delete;

  // Joins at the bytes still to come. everyByte: the reader sees every byte;
  // otherwise a look that finds more than kTailBytes new reads only the
  // newest of them, unless a reader of every byte reads them anyway.
  void Add(LogReader& reader, bool everyByte);
  // Joins late as a reader of every byte: it is handed the log from its start,
  // at most kLookBytes a look so a long log does not hold the thread up, and
  // then keeps up.
  void AddFromStart(LogReader& reader);
  void Remove(LogReader& reader);
  const std::string& Path() const { return path_; }

  // Reads what was added since the last look; true when anything was. A log
  // that is missing or cannot be read gives nothing, and is looked for again.
  bool Follow();

  static constexpr std::size_t kTailBytes = 4096;
  static constexpr std::size_t kLookBytes = std::size_t{2} << 20;

 private:
  struct Follower {
    LogReader* reader;
    bool everyByte;
    off_t at;  // how much of the log it has been handed
    // This look's share: [from, to), after a gap or restart when told so.
    off_t from = 0;
    off_t to = 0;
    bool touched = false;
  };
  bool Reopen();
  void RestartAll();
  off_t Deliver(off_t from, off_t to);

  std::string path_;
  UniqueFd fd_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t offset_ = 0;  // the end read so far: where a reader that joins now starts
  std::vector<Follower> readers_;
};

}  // namespace kiln
