// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the build run needs of the main window. Tmain implements it; tests
// drive the whole run through a recording implementation.
#include <array>
#include <string>

namespace kiln {

class LogFollower;
struct StageReport;

enum class Stage { QBSP = 0, Light = 1, VIS = 2 };
// A stage's mark: none, the tick of a tool that has ended, or the cross of a
// tool that exited with a code other than 0 or was ended by a signal.
enum class MarkKind { Hidden, Done, Failed };
// The stages in the order a run takes them.
inline constexpr std::array<Stage, 3> kStageOrder = {Stage::QBSP, Stage::Light, Stage::VIS};

class BuildView {
 public:
  virtual ~BuildView() = default;
  // The current text of the map field, read anew at every use.
  virtual std::string MapName() const = 0;
  virtual void SetStatus(const std::string& text) = 0;
  // The bar at a stage's designed value, with no text on it.
  virtual void SetProgress(int position) = 0;
  // While a tool runs: the bar inside the stage's share, with text such as
  // "VIS 45%".
  virtual void SetStageProgress(int position, const std::string& text) = 0;
  virtual void SetMark(Stage stage, MarkKind kind) = 0;
  virtual void SetStartEnabled(bool enabled) = 0;
  virtual void SetAbortEnabled(bool enabled) = 0;
  virtual void SetViewEnabled(Stage stage, bool enabled) = 0;
  // Paints the window now, so the latest status shows while a tool runs.
  virtual void RepaintNow() = 0;
  // Creates the stage's new hidden output window and makes it the stage's
  // current one; the previous window stays as it is.
  virtual void NewOutputWindow(Stage stage) = 0;
  virtual void SetOutputTitle(Stage stage, const std::string& title) = 0;
  // Loads the log into the stage's current output window; false when it failed.
  virtual bool LoadOutput(Stage stage, const std::string& logPath) = 0;
  // Closes the main window, which ends the program.
  virtual void CloseMainWindow() = 0;
  // From just before a stage's tool starts until it has ended: the stage's
  // View Output button is enabled and opens a live window, captioned title,
  // that shows the log as the follower reads it (which it joins only then).
  virtual void OfferLiveOutput(Stage /*stage*/, const std::string& /*title*/,
                               LogFollower& /*follower*/) {}
  // The tool has ended: a live window takes title, and the button is
  // disabled until the stage's new window has loaded. logLoads: that window
  // will load the log and take the live window's place on the screen;
  // otherwise (Abort, a log too big to load) the live window stays, showing
  // the whole log itself.
  virtual void EndLiveOutput(Stage /*stage*/, const std::string& /*title*/, bool /*logLoads*/) {}
  // True once the program is ending (its main window closed, a termination
  // signal): the run then stops as if Abort had been pressed.
  virtual bool Ending() const { return false; }
  // The run has ended (its final status is set) or waits at a box for the
  // user: the moment to tell a user who is elsewhere.
  virtual void RunStopped() {}
  // Called at each look at the log while the stage's tool runs and once more
  // when it has ended, so a face can follow its log to the last byte; the
  // window needs nothing here.
  virtual void FollowTool(Stage /*stage*/) {}
  // A stage's tool is about to start with this command line (just before
  // its live output is offered).
  virtual void ToolStarting(Stage /*stage*/, const std::string& /*commandLine*/) {}
  // A stage's tool has ended and its mark is shown: what ran, how it ended,
  // how long it took, what its log says was wrong.
  virtual void StageReported(const StageReport& /*report*/) {}
};

}  // namespace kiln
