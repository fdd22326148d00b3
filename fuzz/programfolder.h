// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program folder of the fuzz run's own, so the settings targets read and
// write a kilnmark.INI there; removed when the run ends.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "util/base/programpath.h"

namespace kiln::fuzz {

inline const std::string& ProgramFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kilnmark-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    OverrideProgramPath(pattern + "/kilnmark");
    static const std::string removeAtExit = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    return pattern + "/";
  }();
  return folder;
}

}  // namespace kiln::fuzz
