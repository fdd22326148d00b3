// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A face of the build run that records what it is told and keeps the state
// it leaves, so tests can follow a whole build run without widgets.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/run/buildview.h"

namespace kiln::test {

// "QBSP", "Light", "VIS".
const char* StageName(Stage stage);
// "Complete", "CopyFailed", ...
const char* OutcomeName(RunOutcome outcome);

// Records what a user of the window would see, in the window's own order:
// "status ...", "progress 33", "mark QBSP on", "window QBSP", "title QBSP
// ...", "live QBSP ...", "load QBSP QBSP.txt ok", "view QBSP on", "start on",
// "abort off", "stopped", "close" and the like. Event pumps are kept apart
// (pumps), since the user sees nothing of them.
class RecordingView final : public BuildView {
 public:
  // Installs itself as the event pump (recorded in pumps as "pump" or
  // "pump 30ms") for as long as it lives.
  RecordingView();
  ~RecordingView() override;
  RecordingView(const RecordingView&) = delete;
  RecordingView& operator=(const RecordingView&) = delete;

  std::string MapName() const override { return map; }
  StopToken& Stop() override { return stop; }
  void RunStarted() override;
  void StatusChanged(const std::string& text) override;
  // Recorded as "progress 33", or "stage progress 81 VIS 45%" with a text.
  void ProgressChanged(int position, const std::string& text) override;
  // Recorded as "live QBSP <title>" when the log can be followed; the end
  // then as "live end QBSP <title>" when the log loads after it and "live
  // kept QBSP <title>" when it does not.
  void StageStarted(const StageStart& start) override;
  void StageEnded(const StageEnd& end) override;
  void StageFailed(Stage stage) override;
  // Really reads the file (relative to the working directory); fails when
  // it cannot be opened or read, or is bigger than an output window takes.
  bool LoadLog(Stage stage, const std::string& logPath) override;
  // In the window's boxes, through the installed dialogs.
  Answer Ask(const Question& question) override;
  void StagesEnded() override;
  // Recorded as the controls and the status that changed, then "end
  // <outcome>"; a hand-off closes the window ("close").
  void RunEnded(const RunEnd& end) override;
  // Recorded as "stopped".
  void RunStopped() override;
  // Recorded as "leak view <map path> <trace path>"; answers hasLeakView.
  bool OpenLeakView(const std::string& mapPath, const std::string& tracePath) override;

  // Adds an entry from outside, e.g. a message box in its place in the order.
  void Note(const std::string& entry);
  // The recorded entries that start with prefix, in order.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

  // What MapName answers; tests may change it at any time.
  std::string map;
  // Runs after every recorded entry (pumps included), with the entry.
  std::function<void(const std::string& entry)> onCall;
  // Runs at every event pump, with the wait asked for.
  std::function<void(int waitMs)> onPump;

  std::vector<std::string> calls;
  std::vector<std::string> pumps;
  // Abort (Abort()) and a close (End()) as the window's buttons set them.
  StopToken stop;
  // A face with a leak view, as the window is; the terminal's has none
  // without a display.
  bool hasLeakView = true;

  // The state the calls have left.
  std::string status;
  int progress = -1;
  std::string progressText;  // the bar's text; empty at a designed value
  bool startEnabled = true;
  bool abortEnabled = false;
  bool closed = false;            // by the VIS hand-off
  std::array<bool, 3> marks{};    // shown
  std::array<bool, 3> crosses{};  // shown as the failure mark
  std::array<bool, 3> views{};
  std::array<int, 3> windows{};         // output windows made per stage
  std::array<std::string, 3> titles{};  // of each stage's current window
  std::array<std::string, 3> loaded{};  // the text in each stage's current window
  LogFollower* liveFollower = nullptr;  // while a live output is on offer
  std::vector<RunOutcome> outcomes;     // of the runs so far

 private:
  void Record(const std::string& entry);
  void SetStart(bool enabled);
  void SetAbort(bool enabled);
  void SetView(Stage stage, bool enabled);
  void SetMark(Stage stage, MarkKind kind);
  void SetProgress(int position, const std::string& text);
};

}  // namespace kiln::test
