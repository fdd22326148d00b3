#pragma once
// Follows a log that another process writes: each look reads only the bytes
// added since the last one and hands them to the readers that follow it (the
// percent reading of the progress bar; a live view of the output may join).
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
};

class LogFollower {
 public:
  explicit LogFollower(std::string path);
  ~LogFollower();
  LogFollower(const LogFollower&) = delete;
  LogFollower& operator=(const LogFollower&) = delete;

  // everyByte: the reader sees every byte; otherwise a look that finds more
  // than kTailBytes new reads only the newest of them.
  void Add(LogReader& reader, bool everyByte);
  void Remove(LogReader& reader);

  // Reads what was added since the last look; true when anything was. A log
  // that is missing or cannot be read gives nothing, and is looked for again.
  bool Follow();

  static constexpr std::size_t kTailBytes = 4096;

 private:
  struct Follower {
    LogReader* reader;
    bool everyByte;
  };
  bool Reopen();
  void RestartAll();

  std::string path_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t offset_ = 0;
  std::vector<Follower> readers_;
};

}  // namespace kiln
