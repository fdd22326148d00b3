// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/filetree.h"

#include <sys/stat.h>

#include <filesystem>

namespace kiln::test {

namespace {
// Takes a snapshot of folders as a map from path to a short signature and compares two such
// snapshots. The signature comes from lstat, so a symbolic link is described itself and not its
// target. A root that does not exist is still entered, as "unreadable", so creating it later shows
// as "changed" and not as "made".
std::string Signature(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return "unreadable";
  return std::to_string(info.st_mode & S_IFMT) + " " + std::to_string(info.st_ino) + " " +
         std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}
}  // namespace

TreeState ReadTreeState(const std::vector<std::string>& roots) {
  TreeState state;
  for (const std::string& root : roots) {
    state[root] = Signature(root);
    std::error_code error;
    // An error ends the walk of this root without throwing; the entries read so far stay in the
    // state.
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
      state[it->path().string()] = Signature(it->path().string());
    }
  }
  return state;
}

std::vector<std::string> TreeChanges(const TreeState& before, const TreeState& after) {
  std::vector<std::string> changes;
  for (const auto& [path, signature] : after) {
    const auto was = before.find(path);
    if (was == before.end()) {
      changes.push_back("made: " + path);
    } else if (was->second != signature) {
      changes.push_back("changed: " + path);
    }
  }
  for (const auto& [path, signature] : before) {
    if (!after.count(path)) changes.push_back("removed: " + path);
  }
  return changes;
}

}  // namespace kiln::test
