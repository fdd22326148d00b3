// SPDX-License-Identifier: GPL-3.0-or-later
// The file Save As writes, from the name the user chose.
#include "output/saveasname.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kiln::test {
namespace {

TEST(SaveAsName, AddsTheSuffixAndMakesItAbsolute) {
  const std::string cwd = std::filesystem::current_path().string() + "/";
  struct Case {
    std::string chosen;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"out", cwd + "out.txt"},
      {"out.log", cwd + "out.log"},
      {"out.", cwd + "out."},
      {"/tmp/a.b/out", "/tmp/a.b/out.txt"},
      {"/tmp/a.b/out.txt", "/tmp/a.b/out.txt"},
      {"/tmp/folder/", "/tmp/folder/"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaveAsName(c.chosen, "txt"), c.name) << "chosen: " << c.chosen;
  }
}

}  // namespace
}  // namespace kiln::test
