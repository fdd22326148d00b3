// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks that run the stand-in compile tool share: a program
// folder with the stand-in as qbsp.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/benchsupport.h"
#include "util/settings/settings.h"

namespace kiln::bench {

// A fresh program folder with the stand-in tool as qbsp, QBSP alone on, and a
// game folder to deploy to; removed again at the end.
class StandinFolder {
 public:
  explicit StandinFolder(const char* name) : folder_(name) {
    if (!folder_.Made()) return;
    std::filesystem::copy_file(KILN_STANDIN_TOOL, Dir() + "qbsp");
    std::filesystem::create_directories(Dir() + "game/id1/maps");
    WriteSetting(kPreferences, "RunQBSP", "True");
    WriteSetting(kPreferences, "QuakePath", Dir() + "game/quakespasm");
  }

  bool Made() const { return folder_.Made(); }
  const std::string& Dir() const { return folder_.Dir(); }
  // Replaces the stand-in's control file.
  void Control(const std::map<std::string, std::string>& keys) const {
    std::ofstream out(Dir() + "standin.ctl", std::ios::trunc);
    for (const auto& [key, value] : keys) out << key << '=' << value << '\n';
  }

 private:
  BenchFolder folder_;
};

}  // namespace kiln::bench
