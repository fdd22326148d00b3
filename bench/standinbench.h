#pragma once
// What the benchmarks that run the stand-in compile tool share: clocks, boxes
// answered without a person, and a program folder with the stand-in as qbsp.
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "util/dialogs.h"
#include "util/programpath.h"
#include "util/settings.h"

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

class QuietDialogs final : public Dialogs {
 public:
  QuietDialogs() { InstallDialogs(this); }
  ~QuietDialogs() override { InstallDialogs(nullptr); }
  QuietDialogs(const QuietDialogs&) = delete;
  QuietDialogs& operator=(const QuietDialogs&) = delete;

  MsgResult Message(const MessageRequest& request) override {
    std::printf("unexpected box: %s\n", request.text.c_str());
    return request.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
  }
  std::optional<ChooserResult> ChooseFile(const ChooserRequest&) override { return std::nullopt; }
};

// A fresh program folder with the stand-in tool as qbsp, QBSP alone on, and a
// game folder to deploy to; removed again at the end.
class StandinFolder {
 public:
  explicit StandinFolder(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern + "/";
    OverrideProgramPath(dir_ + "kilnmark");
    std::filesystem::copy_file(KILN_STANDIN_TOOL, dir_ + "qbsp");
    std::filesystem::create_directories(dir_ + "game/id1/maps");
    WriteSetting(kPreferences, "RunQBSP", "True");
    WriteSetting(kPreferences, "QuakePath", dir_ + "game/quakespasm");
  }
  ~StandinFolder() {
    if (dir_.empty()) return;
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir_);
  }
  StandinFolder(const StandinFolder&) = delete;
  StandinFolder& operator=(const StandinFolder&) = delete;

  bool Made() const { return !dir_.empty(); }
  const std::string& Dir() const { return dir_; }
  // Replaces the stand-in's control file.
  void Control(const std::map<std::string, std::string>& keys) const {
    std::ofstream out(dir_ + "standin.ctl", std::ios::trunc);
    for (const auto& [key, value] : keys) out << key << '=' << value << '\n';
  }

 private:
  std::string dir_;
};

}  // namespace kiln::bench
