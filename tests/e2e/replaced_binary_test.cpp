// SPDX-License-Identifier: GPL-3.0-or-later
// A running Kilnmark whose binary is replaced underneath it, as a rebuild
// relinks it in place and an upgrade installs a new one, keeps its own
// settings file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "support/kilnmarkprocess.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "util/desktop/association.h"

namespace kiln::test {
namespace {

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ReplacedBinaryTest, SettingsAreReadAndWrittenBesideTheNameItStartedUnder) {
  const ScopedTempDir folder;
  const std::string& dir = folder.Path();
  WriteFile(dir + "kilnmark.INI", "[Preferences]\r\nCurrentMap=old.map\r\n");
  KilnmarkProcess kilnmark(dir);
  kilnmark.Start({"castle"});
  ASSERT_TRUE(kilnmark.WaitForLog("note\tevent-loop"));

  // A new file under the old name; the running one's is gone.
  std::filesystem::copy_file(KILN_BINARY, dir + "kilnmark.new");
  ASSERT_EQ(std::rename((dir + "kilnmark.new").c_str(), (dir + "kilnmark").c_str()), 0);

  // Shutting down reads whether the settings file exists (the placement is
  // stored only then) and writes the map.
  kilnmark.Signal(SIGTERM);
  const Exit exit = kilnmark.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  const std::string text = kilnmark.SettingsText();
  EXPECT_TRUE(Contains(text, "CurrentMap=castle.map\r\n")) << text;
  EXPECT_TRUE(Contains(text, "[Positions]\r\nMainForm=")) << text;
  EXPECT_EQ(Names(dir), (std::set<std::string>{"kilnmark", "kilnmark.INI", kOpenerName}));
}

}  // namespace
}  // namespace kiln::test
