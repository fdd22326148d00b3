// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Process-wide state a test changes for a while and must give back even when
// a check fails or the code under test throws.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/programfolder.h"

namespace kiln::test {

// Sets an environment variable for as long as it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// A fresh temporary folder (with its final "/"), removed with all it holds.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& prefix = "kilnmark test é-")
      : path_(MakeTempDir(prefix)) {}
  ~ScopedTempDir() { RemoveTree(path_); }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// While it lives, every temporary folder made by MakeTempDir (a test's
// program folder and game folder among them) lies under a folder named
// "Quake Tools \xC3\xA9": a path with blanks and a letter beyond ASCII.
class BlankTempFolders {
 public:
  BlankTempFolders()
      : parent_("kilnmark-blanks-"),
        folder_(parent_.Path() + "Quake Tools \xC3\xA9"),
        tmpdir_("TMPDIR", (std::filesystem::create_directory(folder_), folder_)) {}

  const std::string& Folder() const { return folder_; }

 private:
  ScopedTempDir parent_;
  std::string folder_;
  ScopedEnv tmpdir_;
};

}  // namespace kiln::test
