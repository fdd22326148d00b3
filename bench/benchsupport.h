// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every benchmark shares: clocks, resident memory, boxes answered
// without a person, and a fresh program folder of its own that is removed
// again at the end.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "util/base/programpath.h"
#include "util/face/dialogs.h"

namespace kiln::bench {

inline long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// This process's processor time, every thread counted; its children not.
inline double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// This process's resident memory now, in MB.
inline double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Yes to a question, OK to anything else. With tell, each box is printed, for
// the benchmarks where none should come.
class QuietDialogs final : public Dialogs {
 public:
  explicit QuietDialogs(bool tell = false) : tell_(tell) { InstallDialogs(this); }
  ~QuietDialogs() override { InstallDialogs(nullptr); }
  QuietDialogs(const QuietDialogs&) = delete;
  QuietDialogs& operator=(const QuietDialogs&) = delete;

  MsgResult Message(const MessageRequest& request) override {
    if (tell_) std::printf("unexpected box: %s\n", request.text.c_str());
    return request.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
  }
  std::optional<ChooserResult> ChooseFile(const ChooserRequest&) override { return std::nullopt; }

 private:
  bool tell_;
};

// /tmp/<name>-XXXXXX/ as the program's folder while it lives.
class BenchFolder {
 public:
  explicit BenchFolder(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern + "/";
    OverrideProgramPath(dir_ + "kilnmark");
  }
  ~BenchFolder() {
    if (dir_.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  bool Made() const { return !dir_.empty(); }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace kiln::bench
