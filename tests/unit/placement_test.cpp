// SPDX-License-Identifier: GPL-3.0-or-later
// Placement text both ways, and saving and restoring a window through it.
#include "util/settings/placement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/programfolder.h"
#include "util/base/errors.h"
#include "util/settings/settings.h"

namespace kiln::test {
namespace {

// Checks the one-line text form of a window placement in both directions, then saving and
// restoring through the settings file. The conversion tests work on plain values and also pin the
// messages for text that can't be read. The store tests use a fake window whose getters feed the
// save and whose setters log each call of the restore, so both the stored text and the order of
// property sets can be compared. Each store test has a temporary program folder of its own, while
// the rows within one test share its settings file.
TFormPlacement Placement(std::int32_t state, std::int32_t top, std::int32_t left,
                         std::int32_t width, std::int32_t height) {
  TFormPlacement p;
  p.StateCode = state;
  // Top comes before left, as in the text, so Placement(0, 120, 96, 640, 480) reads like its
  // string "0 120 96 640 480".
  p.Top = top;
  p.Left = left;
  p.Width = width;
  p.Height = height;
  return p;
}

// Placements are compared through this text, so a failed check shows all five numbers by name.
std::string Describe(const TFormPlacement& p) {
  return "state " + std::to_string(p.StateCode) + " top " + std::to_string(p.Top) + " left " +
         std::to_string(p.Left) + " width " + std::to_string(p.Width) + " height " +
         std::to_string(p.Height);
}

// Only state 2 drops the four numbers. Any other code, even one that names no window state such as
// 7, is written with all of them, and the 32-bit limits must come out unchanged.
TEST(PlacementTextTest, WritesStateTopLeftWidthHeightOrJustTwo) {
  struct Case {
    TFormPlacement placement;
    const char* text;
  };
  const Case cases[] = {
      {Placement(0, 120, 96, 640, 480), "0 120 96 640 480"},
      {Placement(1, 10, 20, 30, 40), "1 10 20 30 40"},
      {Placement(2, 10, 20, 30, 40), "2"},
      {Placement(0, -4, -4, 800, 600), "0 -4 -4 800 600"},
      {Placement(7, 0, 0, 0, 0), "7 0 0 0 0"},
      {Placement(0, INT32_MIN, INT32_MAX, 1, 2), "0 -2147483648 2147483647 1 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlacementToText(c.placement), c.text);
}

// The first character is the state, and the four numbers start after the first four blanks, the
// last running to the end of the text. In "01 2 3 4 5" the state is 0, the "1" is passed over and
// Top is 2. State 2 ends the reading at once, which is why "2garbage" is accepted and leaves the
// numbers at zero.
TEST(PlacementTextTest, ReadsNumbersBetweenTheFirstFourBlanks) {
  struct Case {
    const char* text;
    TFormPlacement placement;
  };
  const Case cases[] = {
      {"0 120 96 640 480", Placement(0, 120, 96, 640, 480)},
      {"1 10 20 30 40", Placement(1, 10, 20, 30, 40)},
      {"0 -4 -4 800 600", Placement(0, -4, -4, 800, 600)},
      {"7 10 20 30 40", Placement(7, 10, 20, 30, 40)},
      // A maximised placement is the first character alone.
      {"2", Placement(2, 0, 0, 0, 0)},
      {"2 10 20 30 40", Placement(2, 0, 0, 0, 0)},
      {"2garbage", Placement(2, 0, 0, 0, 0)},
      // The state is one character: what follows it up to the blank is passed over.
      {"01 2 3 4 5", Placement(0, 2, 3, 4, 5)},
      {"0 -2147483648 2147483647 0 0", Placement(0, INT32_MIN, INT32_MAX, 0, 0)},
      {"0 +5 007 30 40", Placement(0, 5, 7, 30, 40)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(TextToPlacement(c.text)), Describe(c.placement)) << c.text;
  }
}

TEST(PlacementTextTest, MalformedTextNamesTheOffendingNumber) {
  struct Case {
    const char* text;
    // The first piece that fails to convert, empty when it is missing. In "0  120 96 640 480" the
    // second blank directly follows the first, so Top is the empty piece between them.
    const char* offending;
  };
  const Case cases[] = {
      {"", ""},             // the state's own character is missing
      {"default", "d"},     // not the marker: its first character is no number
      {" 0 1 2 3 4", " "},  // a leading blank is the state character
      {"- 1 2 3 4", "-"},
      {"0", ""},  // one character other than "2"
      {"7", ""},
      {"0 120 96 640", ""},           // three numbers after the state
      {"0  120 96 640 480", ""},      // two blanks after the state
      {"0 1 2 3 ", ""},               // a last blank does not count, so the fourth is missing
      {"0 120 96 640 480 ", "480 "},  // Height runs to the end, trailing blank and all
      {"0 1 2 3 4 5", "4 5"},
      {"0\t1\t2\t3\t4", ""},  // only blanks separate
      {"0 a 2 3 4", "a"},
      {"0 1 b 3 4", "b"},
      {"0 1 2 c 4", "c"},
      {"0 1 2 3 d", "d"},
      {"0 99999999999 2 3 4", "99999999999"},
      {"0 1.5 2 3 4", "1.5"},
  };
  for (const auto& c : cases) {
    // ADD_FAILURE only records the failure and doesn't throw, so the loop goes on to the next row.
    // An exception of another type isn't caught here and fails the test.
    try {
      TextToPlacement(c.text);
      ADD_FAILURE() << "'" << c.text << "' was accepted";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("'") + c.offending + "' is not a valid integer value")
          << "text '" << c.text << "'";
    }
  }
}

// The way back is not one to one: codes above 2 all become Normal, so 7 read as a state and
// written again would be 0.
TEST(PlacementTextTest, StateCodesBothWays) {
  EXPECT_EQ(WindowStateToCode(WindowState::Normal), 0);
  EXPECT_EQ(WindowStateToCode(WindowState::Minimized), 1);
  EXPECT_EQ(WindowStateToCode(WindowState::Maximized), 2);
  struct Case {
    std::uint16_t code;
    WindowState state;
  };
  const Case cases[] = {{0, WindowState::Normal},    {1, WindowState::Minimized},
                        {2, WindowState::Maximized}, {3, WindowState::Normal},
                        {7, WindowState::Normal},    {65535, WindowState::Normal}};
  for (const auto& c : cases) EXPECT_EQ(CodeToWindowState(c.code), c.state) << c.code;
}

// Records every property set, in order, and answers reads from fixed values.
class FakeWindow final : public PlacedWindow {
 public:
  FakeWindow(WindowState state, int top, int left, int width, int height)
      : state_(state), top_(top), left_(left), width_(width), height_(height) {}
  FakeWindow() : FakeWindow(WindowState::Normal, 0, 0, 0, 0) {}
  // The getters answer with what the constructor was given, whatever has been set since, so a
  // saved window's text depends on its row alone.
  int Top() const override { return top_; }
  int Left() const override { return left_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  WindowState State() const override { return state_; }
  void SetTop(int v) override { calls.push_back("Top " + std::to_string(v)); }
  void SetLeft(int v) override { calls.push_back("Left " + std::to_string(v)); }
  void SetWidth(int v) override { calls.push_back("Width " + std::to_string(v)); }
  void SetHeight(int v) override { calls.push_back("Height " + std::to_string(v)); }
  // Logged in the same list as the position and size, which lets a test see whether the state was
  // set before them.
  void SetState(WindowState s) override {
    calls.push_back(s == WindowState::Normal      ? "Normal"
                    : s == WindowState::Minimized ? "Minimized"
                                                  : "Maximized");
  }
  std::vector<std::string> calls;

 private:
  WindowState state_;
  int top_, left_, width_, height_;
};

using Calls = std::vector<std::string>;

class PlacementStoreTest : public ::testing::Test {
 protected:
  // Saving and restoring are given no path, yet their text is expected in this folder's settings
  // file, so the folder has to exist before the first settings call. gtest builds a new fixture
  // for each test, hence a new folder too.
  TempProgramFolder folder_;
};

TEST_F(PlacementStoreTest, SavedWindowComesBackTheSame) {
  struct Case {
    FakeWindow window;
    const char* text;
    // The state is expected first, then top, left, width and height; a maximised window gets its
    // state and nothing more.
    Calls restored;
  };
  const Case cases[] = {
      {{WindowState::Normal, 120, 96, 640, 480},
       "0 120 96 640 480",
       {"Normal", "Top 120", "Left 96", "Width 640", "Height 480"}},
      {{WindowState::Minimized, 10, 20, 30, 40},
       "1 10 20 30 40",
       {"Minimized", "Top 10", "Left 20", "Width 30", "Height 40"}},
      // Only the state: the designed position and size stay underneath.
      {{WindowState::Maximized, 10, 20, 30, 40}, "2", {"Maximized"}},
      {{WindowState::Normal, -4, -4, 800, 600},
       "0 -4 -4 800 600",
       {"Normal", "Top -4", "Left -4", "Width 800", "Height 600"}},
  };
  for (const auto& c : cases) {
    SaveFormPlacement(c.window, "MainForm");
    // The fallback is empty and no row expects empty text, so an entry that was never written
    // can't pass.
    EXPECT_EQ(ReadSetting(kPositions, "MainForm", ""), c.text);
    // Starts as a normal window at zero with an empty call list, so only this row's restore shows
    // up in it.
    FakeWindow fresh;
    RestoreFormPlacement(fresh, "MainForm");
    EXPECT_EQ(fresh.calls, c.restored) << c.text;
  }
  // One entry per name, beside others.
  SaveFormPlacement(FakeWindow(WindowState::Maximized, 0, 0, 0, 0), "PrefsForm");
  // Every row above wrote to the same name, so just the last one's text is left. The whole file is
  // compared, which also pins the single section heading and the CRLF line ends.
  EXPECT_EQ(ReadFile(folder_.SettingsFile()),
            "[Positions]\r\nMainForm=0 -4 -4 800 600\r\nPrefsForm=2\r\n");
}

TEST_F(PlacementStoreTest, RestoreAppliesStoredTextOrLeavesTheWindowAlone) {
  struct Case {
    // No entry and an empty entry differ: the first leaves the window alone, the second is a
    // conversion error.
    std::optional<std::string> stored;  // nothing: no entry at all
    Calls calls;
    // Null means that the restore must return normally. The marker "Default" counts only in that
    // exact case, so "default" is read as a placement and fails on its "d".
    const char* error;  // the conversion failure, if any
  };
  const Case cases[] = {
      {std::nullopt, {}, nullptr},
      {"Default", {}, nullptr},
      {"\"Default\"", {}, nullptr},  // the reader drops the quotes
      {"2 10 20 30 40", {"Maximized"}, nullptr},
      {"7 10 20 30 40", {"Normal", "Top 10", "Left 20", "Width 30", "Height 40"}, nullptr},
      {"default", {}, "'d' is not a valid integer value"},
      {"DEFAULT", {}, "'D' is not a valid integer value"},
      {"", {}, "'' is not a valid integer value"},
      {"0 120 96 640", {}, "'' is not a valid integer value"},
      {"0  120 96 640 480", {}, "'' is not a valid integer value"},
      {"1", {}, "'' is not a valid integer value"},
      {"0 1 2 3 x", {}, "'x' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    const std::string label = c.stored ? "'" + *c.stored + "'" : "no entry";
    // Clears the entry of the row before; otherwise a row without one would restore old text.
    RemoveTree(folder_.SettingsFile());
    if (c.stored) WriteSetting(kPositions, "MainForm", *c.stored);
    FakeWindow window;
    try {
      RestoreFormPlacement(window, "MainForm");
      EXPECT_EQ(c.error, nullptr) << label << " was accepted";
    } catch (const ConvertError& e) {
      // Guards the comparison below, which would otherwise build a string from a null pointer.
      ASSERT_NE(c.error, nullptr) << label << ": " << e.what();
      EXPECT_EQ(std::string(e.what()), c.error) << label;
    }
    // Checked after a failure too. "0 1 2 3 x" breaks only at its last number and still no call
    // may be logged, so the whole text has to be converted before the first property is set.
    EXPECT_EQ(window.calls, c.calls) << label;
  }
}

// A directory in the place of the settings file makes the write fail whatever rights the user
// running the test has, root included.
TEST_F(PlacementStoreTest, SaveFailureReachesTheCaller) {
  std::filesystem::create_directory(folder_.SettingsFile());
  EXPECT_THROW(SaveFormPlacement(FakeWindow(), "MainForm"), InOutError);
}

}  // namespace
}  // namespace kiln::test
