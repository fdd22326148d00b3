// SPDX-License-Identifier: GPL-3.0-or-later
// The build run with a window's parts: a real button clicked while a tool
// runs, and the game button pressed while a run waits.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/gamebutton.h"
#include "app/run/buildrun.h"
#include "support/buildrunfixture.h"

namespace kiln::test {
namespace {

TEST_F(BuildRunTest, AbortClickedWhileQBSPRunsCountsFromTheFirstPump) {
  // A real button, not marked to act during the wait, clicked while QBSP
  // runs: the click waits for the run's first pump, so the log still loads and the checks still
  // run. QBSP ends only once the click has been made, so the click cannot fall after it.
  Stages(true, true, true);
  Tools({{"qbsp.create", "bsp,prt"}, {"qbsp.stdout", "done"}, {"qbsp.wait_for", "go"}});
  QPushButton abort("Abort");
  QObject::connect(&abort, &QPushButton::clicked, [this] { view.stop.Abort(); });
  abort.show();
  bool clicked = false;
  bool bspAtClick = true;
  bool abortAfterClick = true;
  // Clicks once QBSP has recorded its start, then lets it finish.
  QTimer clicker;
  clicker.setInterval(5);
  QObject::connect(&clicker, &QTimer::timeout, &abort, [&] {
    if (ToolCalls().empty()) return;
    clicker.stop();
    clicked = true;
    bspAtClick = Exists("castle.bsp");
    QTest::mouseClick(&abort, Qt::LeftButton);
    abortAfterClick = view.stop.Aborted();
    WriteFile(folder.Path("go"), "");
  });
  clicker.start();
  bool abortAtLoad = true;
  std::vector<bool> abortAtPumps;  // as each pump begins, before its events
  bool abortAtEnd = false;
  view.onCall = [&](const std::string& entry) {
    if (entry.rfind("load QBSP", 0) == 0) abortAtLoad = view.stop.Aborted();
    if (entry == "start on") abortAtEnd = view.stop.Aborted();
  };
  view.onPump = [&](int) { abortAtPumps.push_back(view.stop.Aborted()); };
  RunBuild(view);

  ASSERT_TRUE(clicked) << "the click never happened";
  EXPECT_FALSE(bspAtClick) << "QBSP had already finished at the click";
  EXPECT_FALSE(abortAfterClick) << "the click was handled while QBSP ran";
  EXPECT_FALSE(abortAtLoad);
  // The first pump handles the click: Light and VIS are skipped after it.
  EXPECT_EQ(abortAtPumps, std::vector<bool>{false});
  EXPECT_TRUE(abortAtEnd);
  EXPECT_EQ(view.loaded[0], "done\n");
  EXPECT_TRUE(view.views[0]);
  EXPECT_EQ(ToolCalls().size(), 1u);
  EXPECT_EQ(view.status, "Compilation aborted...");
  EXPECT_TRUE(view.startEnabled);
  EXPECT_FALSE(view.abortEnabled);
}

TEST_F(BuildRunTest, GameButtonDuringARunLeavesTheRunInTheProgramFolder) {
  Stages(true, true, true);
  Tools({{"qbsp.create", "bsp,prt"}});
  // Pressed at the run's first pumping point, while QBSP's log is loaded.
  bool pressed = false;
  view.onPump = [&](int) {
    if (pressed) return;
    pressed = true;
    GameButtonLaunch(view.map);
  };
  RunBuild(view);
  ASSERT_TRUE(pressed);

  const auto game = WaitForRecord(GameRecord());
  ASSERT_FALSE(game.empty());
  EXPECT_EQ(game[0] + "/", RealFolder(gameDir));
  // The run went on where its map, artefacts and logs are.
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{});
  const auto calls = ToolCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (const StandinCall& call : calls) {
    EXPECT_EQ(RealFolder(call.cwd), RealFolder(folder.Dir())) << call.name;
  }
  EXPECT_TRUE(Exists(folder.Path("VIS.txt")));
  EXPECT_FALSE(Exists(gameDir + "Light.txt"));
  EXPECT_TRUE(Exists(gameDir + "id1/maps/castle.bsp"));

  // Outside a run the game's folder stays the working directory.
  std::filesystem::remove(GameRecord());
  GameButtonLaunch(view.map);
  EXPECT_FALSE(WaitForRecord(GameRecord()).empty());
  EXPECT_EQ(RealFolder(std::filesystem::current_path().string()), RealFolder(gameDir));
}

}  // namespace
}  // namespace kiln::test
