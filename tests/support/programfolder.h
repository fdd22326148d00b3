// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh temporary program folder for one test: Kilnmark's code running in
// the test's process takes it for the folder of its executable.
#include <string>
#include <vector>

namespace kiln::test {

class TempProgramFolder {
 public:
  TempProgramFolder();
  ~TempProgramFolder();
  TempProgramFolder(const TempProgramFolder&) = delete;
  TempProgramFolder& operator=(const TempProgramFolder&) = delete;

  // The folder, with its final "/".
  const std::string& Dir() const { return dir_; }
  // A path inside the folder.
  std::string Path(const std::string& name) const { return dir_ + name; }
  // The settings file of a program named "kilnmark" in this folder.
  std::string SettingsFile() const { return Path("kilnmark.INI"); }

 private:
  std::string dir_;
  std::string previousCwd_;
};

// Copies the launcher that opens files through a desktop entry's command
// line into dir (with its final "/"), where an installed Kilnmark has it.
void InstallOpener(const std::string& dir);

// Small file helpers for tests. The default prefix, like the test wrapper's
// TMPDIR, holds a blank and a letter beyond ASCII, so a path that is cut at a
// blank or mangled on its way through a command line shows in every test.
std::string MakeTempDir(const std::string& prefix = "kilnmark test é-");
void RemoveTree(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// The text's lines, each without its "\n"; a last line without one is left out.
std::vector<std::string> SplitLines(const std::string& text);
// The lines back in one text, each with its "\n".
std::string JoinLines(const std::vector<std::string>& lines);
// Whether the text holds part somewhere.
inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
// How many descriptors this process has open now.
std::size_t OpenDescriptorCount();

}  // namespace kiln::test
