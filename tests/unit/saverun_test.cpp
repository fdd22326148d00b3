// SPDX-License-Identifier: GPL-3.0-or-later
// Compile on save: which saves start a run, and what a map that cannot be
// compiled says in the status line.
#include "app/loop/saverun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/map_fixture.h"
#include "support/programfolder.h"

namespace kiln::test {
namespace {

// Checks the two parts of compile on save: SavedMapProblem, which gives an empty text for a map
// that may be compiled and a status text otherwise, and SaveRuns, which decides at each save, loss
// of the map or end of a run whether to start one. Both are tried on a real file in a temporary
// folder, rewritten before each check. SaveRuns keeps requests between calls, so its cases are
// sequences of events played on one object.
const std::string kRoom = RoomMap();
const std::string kValveRoom = "// Format: Valve\n{\n\"classname\" \"worldspawn\"\n" +
                               BoxBrush({-64, -64, -16}, {64, 64, 0}, true) + "}\n";
// Saved halfway: the worldspawn's brush is cut short.
const std::string kCutShort =
    "{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1\n";

std::string Unreadable(const std::string& why) {
  // The expected texts are the common opening and the reader's reason, which names a line where
  // there is one.
  return kSavedMapUnreadable + why;
}

class SavedMap : public ::testing::Test {
 protected:
  void TearDown() override { RemoveTree(dir_); }
  // Writes the map (nullptr: none there).
  std::string Map(const char* text) {
    // Does nothing when the path is absent, and also clears a folder that an earlier row put in
    // the map's place, which would block writing the file.
    std::filesystem::remove_all(path);
    // An empty string is not nullptr: it leaves a file of no bytes, a case of its own beside the
    // missing file.
    if (text) WriteFile(path, text);
    return path;
  }

  // Must stay declared before path, because members are initialised in that order and path is
  // built from it.
  std::string dir_ = MakeTempDir();
  std::string path = dir_ + "/castle.map";
};

TEST_F(SavedMap, OnlyAMapThatIsThereAndReadsWholeMayBeCompiled) {
  const struct {
    const char* what;
    const char* text;  // nullptr: no file
    bool folder;       // a folder in the map's place
    std::string problem;
  } rows[] = {
      {"a room in the Quake form", kRoom.c_str(), false, ""},
      {"a room in the Valve 220 form", kValveRoom.c_str(), false, ""},
      {"no file", nullptr, false, kSavedMapMissing},
      {"a folder of that name", nullptr, true, kSavedMapMissing},
      {"saved halfway", kCutShort.c_str(), false,
       Unreadable("line 4: the file ends inside a brush")},
      {"text outside an entity", "worldspawn\n", false,
       Unreadable("line 1: an entity should start with \"{\"")},
      {"an empty file", "", false, Unreadable("it holds no entity")},
      {"comments alone", "// nothing yet\n\n", false, Unreadable("it holds no entity")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Map(row.text);
    // Comes after Map has cleared the path, so the folder takes the place of the file.
    if (row.folder) std::filesystem::create_directory(path);
    EXPECT_EQ(SavedMapProblem(path), row.problem);
  }
}

// The events of a watched map in turn, each with what it must lead to.
enum class Event { SavedIdle, SavedRunning, GoneIdle, GoneRunning, RunEnded, Forget };
// The file is put into the mapBefore state first, then the event is sent, and the step returned is
// compared with the expected one.
struct Turn {
  Event event;
  const char* mapBefore;  // what the file holds just before the event; nullptr: deleted
  SaveStep expected;
};

// Neither a run nor a message. It is also what Forget is compared with, as that call returns no
// step.
const SaveStep kNothing{};
const SaveStep kStart{true, ""};
const SaveStep kMissing{false, kSavedMapMissing};

TEST_F(SavedMap, ASaveDuringARunQueuesOneMoreAndTheMapIsCheckedWhenItWouldStart) {
  const char* room = kRoom.c_str();
  const char* cut = kCutShort.c_str();
  const SaveStep cutShort{false, Unreadable("line 4: the file ends inside a brush")};
  // A request is a flag, not a count: after three saves during a run, the first RunEnded starts
  // one run and the next RunEnded starts none.
  const struct {
    const char* what;
    std::vector<Turn> turns;
  } rows[] = {
      {"a save with no run under way starts one",
       {{Event::SavedIdle, room, kStart}, {Event::RunEnded, room, kNothing}}},
      {"saves during a run ask for one more run, however many",
       {{Event::SavedRunning, room, kNothing},
        {Event::SavedRunning, room, kNothing},
        {Event::SavedRunning, room, kNothing},
        {Event::RunEnded, room, kStart},
        {Event::RunEnded, room, kNothing}}},
      {"a run with no save during it asks for none", {{Event::RunEnded, room, kNothing}}},
      {"the queued run reads the map as it is when it would start",
       {{Event::SavedRunning, room, kNothing}, {Event::RunEnded, cut, cutShort}}},
      {"a broken save starts nothing, and the next good one does",
       {{Event::SavedIdle, cut, cutShort}, {Event::SavedIdle, room, kStart}}},
      {"a map gone with no run under way is told at once", {{Event::GoneIdle, nullptr, kMissing}}},
      {"a map gone during a run is told once the run has ended",
       {{Event::GoneRunning, nullptr, kNothing},
        {Event::RunEnded, nullptr, kMissing},
        {Event::RunEnded, nullptr, kNothing}}},
      {"a map gone during a run after a save starts nothing",
       {{Event::SavedRunning, room, kNothing},
        {Event::GoneRunning, nullptr, kNothing},
        {Event::RunEnded, nullptr, kMissing}}},
      {"a map gone and saved again during a run gives one more run",
       {{Event::GoneRunning, nullptr, kNothing},
        {Event::SavedRunning, room, kNothing},
        {Event::RunEnded, room, kStart}}},
      {"a map gone and back without a save is nobody's news",
       {{Event::GoneRunning, nullptr, kNothing}, {Event::RunEnded, room, kNothing}}},
      {"a forgotten save starts nothing",
       {{Event::SavedRunning, room, kNothing},
        {Event::Forget, room, kNothing},
        {Event::RunEnded, room, kNothing}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Lives for the whole row, so what one turn leaves pending reaches the next, and rows cannot
    // affect each other.
    SaveRuns runs;
    int turn = 0;
    for (const Turn& t : row.turns) {
      SCOPED_TRACE("turn " + std::to_string(++turn));
      // Has to come before the event, because Saved and RunEnded look at the file at the moment
      // they are called.
      Map(t.mapBefore);
      SaveStep step;
      switch (t.event) {
        case Event::SavedIdle:
          // The second argument tells whether a run is under way: false allows a start at once,
          // true only notes the request.
          step = runs.Saved(path, false);
          break;
        case Event::SavedRunning:
          step = runs.Saved(path, true);
          break;
        case Event::GoneIdle:
          // Takes no path, only whether a run is under way. When idle the loss is reported now;
          // otherwise it waits for RunEnded.
          step = runs.Gone(false);
          break;
        case Event::GoneRunning:
          step = runs.Gone(true);
          break;
        case Event::RunEnded:
          // The map is looked at again here, so a map that went missing and came back without a
          // save gives neither a run nor a message.
          step = runs.RunEnded(path);
          break;
        case Event::Forget:
          runs.Forget();
          break;
      }
      // The fields are compared one by one, so a failure shows whether the start or the status
      // text was wrong.
      EXPECT_EQ(step.startRun, t.expected.startRun);
      EXPECT_EQ(step.status, t.expected.status);
    }
  }
}

}  // namespace
}  // namespace kiln::test
