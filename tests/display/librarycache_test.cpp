// SPDX-License-Identifier: GPL-3.0-or-later
// The leak view draws with OpenGL, whose libraries would keep the shaders
// they compile in the user's cache folder: in the main window's process and
// in kilnmark-leakview alike, none of it reaches the user's folders.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/map_fixture.h"
#include "output/leakview/leakview.h"
#include "output/leakview/leakwindow.h"
#include "support/filetree.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "support/spawn.h"
#include "support/waituntil.h"

namespace kiln::test {
namespace {

// A room whose trail leaves through the missing wall.
void WriteLeak(const std::string& map, const std::string& pts) {
  WriteFile(map, RoomMap(Wall::PlusX));
  WriteFile(pts, "0 0 64\n128 0 64\n400 0 64\n");
}

TEST(LibraryCacheTest, TheLeakViewInTheProgramsOwnProcessLeavesNothingInTheUsersFolders) {
  std::vector<std::string> userFolders;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    if (const char* folder = std::getenv(name)) userFolders.emplace_back(folder);
  }
  ASSERT_EQ(userFolders.size(), 4u);
  const TempProgramFolder folder;
  WriteLeak(folder.Path("castle.map"), folder.Path("castle.pts"));
  const TreeState before = ReadTreeState(userFolders);
  {
    LeakWindow window;
    window.Load("castle.map", folder.Path("castle.map"), folder.Path("castle.pts"));
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    // A frame drawn: the shaders have been compiled and used.
    const QImage frame = window.View()->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
  }
  EXPECT_EQ(JoinLines(TreeChanges(before, ReadTreeState(userFolders))), "");
}

TEST(LibraryCacheTest, KilnmarkLeakviewLeavesNothingInTheUsersFolders) {
  const ScopedTempDir fixture;
  const std::string& dir = fixture.Path();
  WriteLeak(dir + "castle.map", dir + "castle.pts");
  std::vector<std::string> userFolders;
  for (const char* sub : {"home", "config", "data", "cache"}) {
    userFolders.push_back(dir + sub);
    std::filesystem::create_directories(dir + sub);
  }
  const TreeState before = ReadTreeState(userFolders);
  pid_t pid =
      Spawn({KILN_LEAKVIEW, dir + "castle.map", dir + "castle.pts"},
            EnvironmentWith({"HOME=" + dir + "home", "XDG_CONFIG_HOME=" + dir + "config",
                             "XDG_DATA_HOME=" + dir + "data", "XDG_CACHE_HOME=" + dir + "cache"}));
  ASSERT_GT(pid, 0);
  // Up and drawn: its window is on the display, and a moment later it has
  // compiled its shaders and drawn the level.
  const bool shown = WaitUntil([] {
    return RunCommand({"xdotool", "search", "--name", "^Leak in castle.map$"}).code == 0;
  });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(JoinLines(TreeChanges(before, ReadTreeState(userFolders))), "");
}

}  // namespace
}  // namespace kiln::test
