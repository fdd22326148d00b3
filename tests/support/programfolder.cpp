// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/programfolder.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/procfs.h"
#include "util/base/programpath.h"
#include "util/desktop/association.h"

namespace kiln::test {

// Makes and removes temporary folders, moves whole files and lines in and out of memory, and
// builds a program folder from these helpers. TempProgramFolder points the program path and the
// working directory into a new folder, and its destructor undoes both before removing the tree.
// MakeTempDir throws when mkdtemp fails, whereas RemoveTree drops its errors.
std::string MakeTempDir(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern + "/";
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::size_t OpenDescriptorCount() {
  return OpenDescriptors().size();
}

void InstallOpener(const std::string& dir) {
  std::filesystem::copy_file(KILN_OPENER, dir + kOpenerName,
                             std::filesystem::copy_options::overwrite_existing);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// For example, "a\n\nb" gives "a" and an empty line; the unfinished "b" is dropped.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

bool Exists(const std::string& path) {
  return std::filesystem::exists(path);
}

TempProgramFolder::TempProgramFolder() : dir_(MakeTempDir()) {
  std::error_code ignored;
  // Must be read before the change of folder below, since the destructor returns here.
  previousCwd_ = std::filesystem::current_path(ignored).string();
  OverrideProgramPath(dir_ + "kilnmark");
  std::filesystem::current_path(dir_, ignored);
}

TempProgramFolder::~TempProgramFolder() {
  OverrideProgramPath({});
  std::error_code ignored;
  // Leaves the folder before it is deleted, so the process is not left in a removed working
  // directory.
  std::filesystem::current_path(previousCwd_, ignored);
  RemoveTree(dir_);
}

}  // namespace kiln::test
