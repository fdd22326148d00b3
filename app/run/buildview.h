// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A face of the build run: the events of a run and the questions it asks.
// The main window (Tmain), the terminal (PrintView) and the tests' recorder
// each turn them into what they show, in their own order.
#include <string>

#include "app/run/stage.h"
#include "util/process/stoptoken.h"

namespace kiln {

class LogFollower;
struct StageReport;

// How a run ended.
enum class RunOutcome {
  Complete,       // "Compilation Complete - No errors"
  NotVised,       // "Compilation Complete but level not VISed"
  ToolFailed,     // a tool failed or could not be started
  CopyFailed,     // the level could not be copied into the game
  Aborted,        // Abort, or the program ending
  LogNotCreated,  // a stage's log could not be created
  Leak,           // QBSP left a leak trace; the user declined to view it
  LeakViewed,     // QBSP left a leak trace; the viewer was started
  NoLevel,        // QBSP wrote no level and no trace
  NoPortal,       // QBSP wrote no portal file; the user chose to stop
  HandedOff,      // VIS runs on alone; the program closes
};

// A stage's tool is about to start.
struct StageStart {
  Stage stage;
  // The caption of the live output while the tool runs.
  std::string title;
  // Follows the log while the tool runs, until the stage has ended: a face
  // may join it as a reader. Null when the tool is not waited for (VIS
  // handed off), so there is nothing to follow.
  LogFollower* follower = nullptr;
  // The command line that starts it.
  std::string commandLine;
};

// A stage's tool has ended.
struct StageEnd {
  Stage stage = Stage::QBSP;
  // An error left the stage under way: nothing below is set but the title,
  // and no output window follows.
  bool interrupted = false;
  MarkKind mark = MarkKind::Done;
  std::string status;  // the stage's status after its tool
  int progress = 0;    // the bar's designed value after the stage
  std::string title;   // the caption of the stage's output window
  // The stage's new window will load the log. Otherwise (Abort, a log too
  // big for any window, an error) a live output on screen stays and shows
  // the whole log itself.
  bool logLoads = false;
};

enum class QuestionKind {
  Leak,           // view the leak trace? (no level written)
  LeakWithLevel,  // view the leak trace? (an unsealed level written)
  NoPortal,       // go on without a portal file?
  MakeModFolder,  // make the mod's missing folder for the level?
};
struct Question {
  QuestionKind kind;
  std::string text;
};
enum class Answer { Yes, No };

struct RunEnd {
  RunOutcome outcome;
  std::string status;  // the status the run leaves on show
  bool startEnabled = true;
};

// What every face must answer is pure; an event a face has nothing to show
// for (a terminal has no marks, no bar, no buttons) may be left as it is.
class BuildView {
 public:
  virtual ~BuildView() = default;

  // The current text of the map field, read anew at every use.
  virtual std::string MapName() const = 0;
  // What stops this face's runs.
  virtual StopToken& Stop() = 0;

  // A run is under way: no output to view, no marks, the bar at 0; Start
  // disabled and Abort enabled.
  virtual void RunStarted() {}
  virtual void StatusChanged(const std::string& text) = 0;
  // The bar's position (0 to 100) and its text: empty at a stage's designed
  // value, "VIS 45%" and such while a tool runs.
  virtual void ProgressChanged(int /*position*/, const std::string& /*text*/) {}
  virtual void StageStarted(const StageStart& /*start*/) {}
  virtual void StageEnded(const StageEnd& /*end*/) {}
  // A check after the tool found that the stage failed (a leak).
  virtual void StageFailed(Stage /*stage*/) {}
  // A waited-for tool has ended, after its StageEnded: what ran, how it
  // ended, how long it took, what its log says was wrong.
  virtual void StageReported(const StageReport& /*report*/) {}
  // Loads the stage's log into the output window its end made, and offers
  // it; false when that failed (the run tries again). A face without output
  // windows has nothing to load.
  virtual bool LoadLog(Stage /*stage*/, const std::string& /*logPath*/) { return true; }
  virtual Answer Ask(const Question& question) = 0;
  // No stage runs any more: Start enabled, Abort disabled, the bar at 0.
  // Comes before the level is copied into the game, or "aborted" shown.
  virtual void StagesEnded() {}
  // The run has ended. Abort is disabled at every end; Start as the end says.
  virtual void RunEnded(const RunEnd& end) = 0;
  // The run stops for the user: it has ended, or waits at a box. Once per
  // stop, and never for a program that is ending.
  virtual void RunStopped() {}
  // The user asked to see a leak: shows the level from mapPath with the
  // trail from tracePath. False when this face has no leak view to show, so
  // the trace goes to the text viewer instead.
  virtual bool OpenLeakView(const std::string& /*mapPath*/, const std::string& /*tracePath*/) {
    return false;
  }
};

}  // namespace kiln
