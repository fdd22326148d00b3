// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terminal face of a build run: each status the run sets becomes a line
// on standard output, prefixed with the map; with --verbose each tool's
// output follows as it comes, and otherwise on a terminal one rewritten line
// shows the tool's percent marks. It also keeps what the exit status needs.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run/buildview.h"
#include "app/run/stagereport.h"
#include "util/logtext/logfollower.h"

namespace kiln {

enum class MapOutcome { Complete, NotVised, Failed, Aborted };

class PrintView final : public BuildView {
 public:
  explicit PrintView(bool verbose);
  ~PrintView() override;
  PrintView(const PrintView&) = delete;
  PrintView& operator=(const PrintView&) = delete;

  // The next map: its name, and nothing of the last map's outcome.
  void BeginMap(const std::string& map);
  // A line of the current map on standard output: "castle.map: text".
  void PrintLine(const std::string& text);
  // Takes the percent line off the terminal, so other output starts afresh.
  void ClearPercentLine();
  // Something went wrong that the final status does not tell (a failed copy).
  void MarkFailed() { failed_ = true; }
  // By the last status the run set and what was marked.
  MapOutcome Outcome() const;
  // The last status the run set, as it set it.
  const std::string& Status() const { return status_; }
  // The stages of the current map whose tool ran, in order.
  const std::vector<StageReport>& Reports() const { return reports_; }

  std::string MapName() const override { return map_; }
  void SetStatus(const std::string& text) override;
  void SetProgress(int) override {}
  void SetStageProgress(int position, const std::string& text) override;
  void SetMark(Stage, MarkKind) override {}
  void SetStartEnabled(bool) override {}
  void SetAbortEnabled(bool) override {}
  void SetViewEnabled(Stage, bool) override {}
  void RepaintNow() override {}
  void NewOutputWindow(Stage stage) override;
  void SetOutputTitle(Stage, const std::string&) override {}
  bool LoadOutput(Stage stage, const std::string& logPath) override;
  // There is no window to close: the terminal run never hands VIS off.
  void CloseMainWindow() override {}
  // A stop signal ends the run as Abort does.
  bool Ending() const override;
  void FollowTool(Stage stage) override;
  void StageReported(const StageReport& report) override;

 private:
  // Hands what a followed log gained to standard output.
  class Copy final : public LogReader {
   public:
    void Read(std::string_view bytes) override;
    void Restart() override {}
  };

  bool verbose_;
  bool terminal_;  // standard output is a terminal
  std::string map_;
  std::string status_;
  bool failed_ = false;
  bool percentShown_ = false;
  std::optional<Stage> followed_;
  std::unique_ptr<LogFollower> follower_;
  Copy copy_;
  std::vector<StageReport> reports_;
};

}  // namespace kiln
