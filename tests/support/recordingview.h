// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A BuildView that records every call in order and keeps the state the calls
// leave, so tests can follow a whole build run without widgets.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/run/buildview.h"

namespace kiln::test {

// "QBSP", "Light", "VIS".
const char* StageName(Stage stage);

class RecordingView final : public BuildView {
 public:
  // Installs itself as the event pump (recorded as "pump" or "pump 30ms")
  // for as long as it lives.
  RecordingView();
  ~RecordingView() override;
  RecordingView(const RecordingView&) = delete;
  RecordingView& operator=(const RecordingView&) = delete;

  std::string MapName() const override { return map; }
  void SetStatus(const std::string& text) override;
  void SetProgress(int position) override;
  // Recorded as "stage progress 81 VIS 45%".
  void SetStageProgress(int position, const std::string& text) override;
  void SetMark(Stage stage, MarkKind kind) override;
  void SetStartEnabled(bool enabled) override;
  void SetAbortEnabled(bool enabled) override;
  void SetViewEnabled(Stage stage, bool enabled) override;
  void RepaintNow() override;
  void NewOutputWindow(Stage stage) override;
  void SetOutputTitle(Stage stage, const std::string& title) override;
  // Really reads the file (relative to the working directory); fails when
  // it cannot be opened or read, or is bigger than an output window takes.
  bool LoadOutput(Stage stage, const std::string& logPath) override;
  void CloseMainWindow() override;
  // Ending once closed (by the VIS hand-off, or by a test as a user would).
  bool Ending() const override { return closed; }
  // Recorded as "stopped".
  void RunStopped() override;
  // Recorded as "live QBSP <title>", then "live end QBSP <title>" when the
  // log loads after it and "live kept QBSP <title>" when it does not.
  void OfferLiveOutput(Stage stage, const std::string& title, LogFollower& follower) override;
  void EndLiveOutput(Stage stage, const std::string& title, bool logLoads) override;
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
  // A face with a leak view, as the window is; the terminal's has none
  // without a display.
  bool hasLeakView = true;

  // The state the calls have left.
  std::string status;
  int progress = -1;
  std::string progressText;  // the bar's text; empty at a designed value
  bool startEnabled = true;
  bool abortEnabled = false;
  bool closed = false;
  std::array<bool, 3> marks{};    // shown
  std::array<bool, 3> crosses{};  // shown as the failure mark
  std::array<bool, 3> views{};
  std::array<int, 3> windows{};         // output windows made per stage
  std::array<std::string, 3> titles{};  // of each stage's current window
  std::array<std::string, 3> loaded{};  // the text in each stage's current window
  LogFollower* liveFollower = nullptr;  // while a live output is on offer

 private:
  void Record(const std::string& entry);
};

}  // namespace kiln::test
