// SPDX-License-Identifier: GPL-3.0-or-later
// An idle Kilnmark on a real X server: after its file choosers have been
// used, on screen and answered as a person would, it keeps still and writes
// nothing of its own or of a library's outside its program folder.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/filetree.h"
#include "support/idleuse.h"
#include "support/kilnmarkprocess.h"
#include "support/ownxvfb.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"

namespace kiln::test {
namespace {

class IdleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (xvfb_.Display().empty()) GTEST_SKIP() << xvfb_.Problem();
    WriteFile(Dir() + "kilnmark.INI", "[Preferences]\r\nCurrentMap=castle.map\r\n");
    // The files the choosers pick live outside the program folder, as a
    // designer's maps and tools do: their folders are watched while chosen from.
    for (const char* file : {"maps/keep.map", "tools/qbsp-2", "tools/quakespasm"}) {
      std::filesystem::create_directories(std::filesystem::path(Elsewhere() + file).parent_path());
      WriteFile(Elsewhere() + file, "{}\n");
    }
  }

  // Both with their final "/".
  const std::string& Dir() const { return program_.Path(); }
  const std::string& Elsewhere() const { return elsewhere_.Path(); }

  // Waits for the autopilot line, with the log so far when it does not come.
  void ExpectLog(KilnmarkProcess& kilnmark, const std::string& line) {
    EXPECT_TRUE(kilnmark.WaitForLog(line)) << line << " not in:\n" << JoinLines(kilnmark.Log());
  }

  // Over a few seconds of idling: at most a small share of a core, no more
  // wake-ups than wakeups allows, and nothing written anywhere watched.
  void ExpectIdle(KilnmarkProcess& kilnmark, const std::vector<std::string>& watched,
                  double wakeups, const std::string& what) {
    // Whatever the last action started (a repaint, the chooser's end) settles first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const TreeState before = ReadTreeState(watched);
    const auto use = WatchIdle(kilnmark.Pid(), 3000);
    ASSERT_TRUE(use) << what << ": the process is gone";
    // The fault this guards against kept 15-21% of a core busy.
    EXPECT_LT(use->coreShare, 0.05) << what;
    EXPECT_LT(use->wakeupsPerSecond, wakeups) << what;
    EXPECT_EQ(JoinLines(TreeChanges(before, ReadTreeState(watched))), "") << what;
  }

  OwnXvfb xvfb_;
  ScopedTempDir program_;
  ScopedTempDir elsewhere_;
};

TEST_F(IdleTest, AfterBrowsingInTheMainWindowAndThePreferencesNothingIsWrittenAndNothingSpins) {
  KilnmarkProcess kilnmark(Dir());
  kilnmark.SetEnv("QT_QPA_PLATFORM", "xcb");
  kilnmark.SetEnv("DISPLAY", xvfb_.Display());
  kilnmark.SetAnswers({"Choose " + Elsewhere() + "maps/keep.map", "Stay",
                       "Choose " + Elsewhere() + "tools/qbsp-2",
                       "Choose " + Elsewhere() + "tools/quakespasm", "Cancel", "Reject"});
  std::vector<std::string> untouched = kilnmark.FixtureFolders();
  untouched.push_back(Elsewhere());
  const TreeState atStart = ReadTreeState(untouched);
  kilnmark.Start();
  ASSERT_TRUE(kilnmark.WaitForLog("note\tevent-loop")) << JoinLines(kilnmark.Log());
  const std::vector<std::string> everything = [&] {
    auto all = untouched;
    all.push_back(Dir());
    return all;
  }();
  ExpectIdle(kilnmark, everything, 25, "main window before Browse");

  ASSERT_TRUE(kilnmark.Command("click browsebtn"));
  ExpectLog(kilnmark, "chooser\tSelect MAP File to Process\tChoose " + Elsewhere() +
                          "maps/keep.map\t" + Elsewhere() + "maps/keep.map");
  ExpectIdle(kilnmark, everything, 25, "main window after Browse");

  ASSERT_TRUE(kilnmark.Command("click prefbtn"));
  ExpectLog(kilnmark, "dialog\tKilnmark - Preferences\tStay");
  ASSERT_TRUE(kilnmark.Command("click qbspbrowse"));
  ExpectLog(kilnmark, "chooser\tSelect QBSP File\tChoose " + Elsewhere() + "tools/qbsp-2\t" +
                          Elsewhere() + "tools/qbsp-2");
  ASSERT_TRUE(kilnmark.Command("click quakebrwsbtn"));
  ExpectLog(kilnmark, "chooser\tSelect Quake Executable File\tChoose " + Elsewhere() +
                          "tools/quakespasm\t" + Elsewhere() + "tools/quakespasm");
  // A chooser cancelled, and the about box opened and closed.
  ASSERT_TRUE(kilnmark.Command("click qbspbrowse"));
  ExpectLog(kilnmark, "chooser\tSelect QBSP File\tCancel\t");
  ASSERT_TRUE(kilnmark.Command("click BitBtn5"));
  ExpectLog(kilnmark, "\tReject");
  // The background's animation ticks ten times a second.
  ExpectIdle(kilnmark, everything, 100, "preferences dialog after both Browse buttons");

  // OK stores the chosen tools in the program's own settings file.
  ASSERT_TRUE(kilnmark.Command("click BitBtn3"));
  ExpectLog(kilnmark, "clicked\tBitBtn3");
  ExpectIdle(kilnmark, everything, 25, "main window after the preferences dialog");

  kilnmark.Signal(SIGTERM);
  const Exit exit = kilnmark.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  const std::string settings = kilnmark.SettingsText();
  // A map outside the program folder keeps its folder.
  EXPECT_TRUE(Contains(settings, "CurrentMap=" + Elsewhere() + "maps/keep.map\r\n")) << settings;
  EXPECT_TRUE(Contains(settings, "QBSPExecutable=qbsp-2\r\n")) << settings;
  EXPECT_TRUE(Contains(settings, "QuakePath=" + Elsewhere() + "tools/quakespasm\r\n")) << settings;
  // From start to end: no file of Qt's, of a library's or of Kilnmark's own
  // in the home, the XDG folders, the temporary folder or the chosen files' folders.
  EXPECT_EQ(JoinLines(TreeChanges(atStart, ReadTreeState(untouched))), "");
}

}  // namespace
}  // namespace kiln::test
