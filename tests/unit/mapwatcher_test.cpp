// SPDX-License-Identifier: GPL-3.0-or-later
// Compile on save: a saved map is told once it has been quiet, however the
// editor wrote it.
#include "app/loop/mapwatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "support/programfolder.h"

namespace kiln::test {
namespace {

// Runs a MapWatcher on real files: the tests write, rename or delete, serve Qt's events by hand,
// and count the Saved and Gone signals. The quiet time is short, and the waits are fractions or
// multiples of it, so a test can stay inside it or go well past it.
constexpr int kQuietMs = 150;

class MapWatcherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) {
      // QCoreApplication keeps references to argc and argv, so both must live as long as it does.
      // A process may hold only one application, hence the check for an existing one.
      static int argc = 1;
      static char name[] = "mapwatcher_test";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }

  void SetUp() override {
    dir_ = MakeTempDir();
    map_ = dir_ + "/castle.map";
    // Written before the watch begins, so making the map does not count as a save.
    WriteFile(map_, "{\n\"classname\" \"worldspawn\"\n}\n");
    watcher_ = std::make_unique<MapWatcher>(nullptr, kQuietMs);
    QObject::connect(watcher_.get(), &MapWatcher::Saved, [this] { ++saved_; });
    QObject::connect(watcher_.get(), &MapWatcher::Gone, [this] { ++gone_; });
    watcher_->Watch(QString::fromStdString(map_));
  }
  void TearDown() override {
    // The watcher goes first, so it is not watching a folder while that is removed.
    watcher_.reset();
    RemoveTree(dir_);
  }

  // Serves events for ms, so every quiet time that can end has ended.
  static void Serve(int ms) {
    // processEvents returns early when nothing is pending, so the clock ends the loop, not the
    // number of calls.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Returns as soon as the condition holds. A slow machine merely waits longer, while a signal
  // that never comes gives false after capMs instead of hanging.
  static bool ServeUntil(const std::function<bool()>& done, int capMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > capMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }

  std::string dir_;
  std::string map_;
  std::unique_ptr<MapWatcher> watcher_;
  int saved_ = 0;
  int gone_ = 0;
};

TEST_F(MapWatcherTest, ASaveIsToldOnceWhetherWrittenInPlaceOrRenamedOver) {
  const struct {
    const char* what;
    std::function<void(const std::string& map)> save;
  } cases[] = {
      {"written in place", [](const std::string& map) { WriteFile(map, "{\n}\n// moved\n"); }},
      {"a new file renamed over the map",
       [](const std::string& map) {
         // The temporary file lies beside the map, so writing it must not count as a save of its
         // own.
         WriteFile(map + ".tmp", "{\n}\n// renamed\n");
         ASSERT_EQ(std::rename((map + ".tmp").c_str(), map.c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    saved_ = 0;
    // Twice: the watch must survive the first save (a rename drops it).
    for (int round = 1; round <= 2; ++round) {
      c.save(map_);
      EXPECT_TRUE(ServeUntil([&] { return saved_ == round; })) << "round " << round;
      // Two more quiet times, in which a second signal for the same save would arrive.
      Serve(kQuietMs * 2);
      EXPECT_EQ(saved_, round);
    }
  }
  EXPECT_EQ(gone_, 0);
}

TEST_F(MapWatcherTest, SavesCloserThanTheQuietTimeAreOneSave) {
  for (int i = 0; i < 4; ++i) {
    WriteFile(map_, "{\n}\n// save " + std::to_string(i) + "\n");
    // The four saves are 50 ms apart and take about 200 ms together. A quiet time of 150 ms
    // counted from the first save would have ended already, so each save has to start it anew.
    Serve(kQuietMs / 3);
  }
  EXPECT_EQ(saved_, 0) << "told before the map was quiet";
  EXPECT_TRUE(ServeUntil([&] { return saved_ == 1; }));
  Serve(kQuietMs * 2);
  EXPECT_EQ(saved_, 1);
}

TEST_F(MapWatcherTest, OnlyTheMapCountsAndAMapThatGoesIsToldAsGone) {
  WriteFile(dir_ + "/castle.bsp", "level");
  WriteFile(dir_ + "/other.map", "{\n}\n");
  Serve(kQuietMs * 3);
  EXPECT_EQ(saved_, 0) << "another file of the folder counted as a save";

  ASSERT_EQ(std::remove(map_.c_str()), 0);
  EXPECT_TRUE(ServeUntil([&] { return gone_ == 1; }));
  EXPECT_EQ(saved_, 0);

  // Written again later: a save once more.
  WriteFile(map_, "{\n}\n");
  EXPECT_TRUE(ServeUntil([&] { return saved_ == 1; }));
}

TEST_F(MapWatcherTest, WatchingNothingOrAnotherMapStopsTheOldOne) {
  watcher_->Watch({});
  WriteFile(map_, "{\n}\n// after\n");
  Serve(kQuietMs * 3);
  EXPECT_EQ(saved_, 0);

  const std::string other = dir_ + "/other.map";
  // Created before it is watched, so only the later write to it counts.
  WriteFile(other, "{\n}\n");
  watcher_->Watch(QString::fromStdString(other));
  WriteFile(map_, "{\n}\n// old map\n");
  Serve(kQuietMs * 3);
  EXPECT_EQ(saved_, 0) << "the map watched before still counted";
  WriteFile(other, "{\n}\n// saved\n");
  EXPECT_TRUE(ServeUntil([&] { return saved_ == 1; }));
}

}  // namespace
}  // namespace kiln::test
