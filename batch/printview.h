// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terminal face of a build run: each status the run sets becomes a line
// on standard output, prefixed with the map; with --verbose each tool's
// output follows as it comes, and otherwise on a terminal one rewritten line
// shows the tool's percent marks. The questions get their fixed answers, and
// the outcome is kept for the exit status.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run/buildview.h"
#include "app/run/stagereport.h"
#include "util/logtext/logfollower.h"

namespace kiln {

enum class MapOutcome { Complete, NotVised, Failed, Aborted };

struct FixedAnswerChoices {
  bool viewLeak = false;        // Yes to the leak question (opens the viewer)
  bool stopWithoutPrt = false;  // No to going on without a portal file
};

class PrintView final : public BuildView {
 public:
  PrintView(bool verbose, FixedAnswerChoices choices);
  PrintView(const PrintView&) = delete;
  PrintView& operator=(const PrintView&) = delete;

  // The next map: its name, and nothing of the last map's outcome.
  void BeginMap(const std::string& map);
  // A line of the current map on standard output: "castle.map: text".
  void PrintLine(const std::string& text);
  // A box's text on standard error, after the map and the box's title
  // (none for the program's own): "castle.map: Error: text".
  void PrintBox(const std::string& title, const std::string& text);
  // Takes the percent line off the terminal, so other output starts afresh.
  void ClearPercentLine();
  // By how the run ended; a run that ended in an error failed.
  MapOutcome Outcome() const;
  // The last status the run set, as it set it.
  const std::string& Status() const { return status_; }
  // The stages of the current map whose tool ran, in order.
  const std::vector<StageReport>& Reports() const { return reports_; }

  std::string MapName() const override { return map_; }
  // A stop signal ends the run as Abort does.
  StopToken& Stop() override { return stop_; }
  void StatusChanged(const std::string& text) override;
  void ProgressChanged(int position, const std::string& text) override;
  void StageStarted(const StageStart& start) override;
  void StageEnded(const StageEnd& end) override;
  Answer Ask(const Question& question) override;
  void RunEnded(const RunEnd& end) override;
  void StageReported(const StageReport& report) override;
  // With a display there, the leak view program beside kilnmark-batch,
  // started on its own; without one the trace goes to the text viewer.
  bool OpenLeakView(const std::string& mapPath, const std::string& tracePath) override;

 private:
  // Hands what the followed log gained to standard output.
  class Copy final : public LogReader {
   public:
    void Read(std::string_view bytes) override;
    void Restart() override {}
  };

  bool verbose_;
  bool terminal_;  // standard output is a terminal
  FixedAnswerChoices choices_;
  StopToken stop_;
  std::string map_;
  std::string status_;  // the last status printed
  std::optional<RunOutcome> outcome_;
  bool percentShown_ = false;
  LogFollower* follower_ = nullptr;  // the running tool's log, with --verbose
  Copy copy_;
  std::vector<StageReport> reports_;
};

}  // namespace kiln
