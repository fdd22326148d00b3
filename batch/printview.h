#pragma once
// The terminal face of a build run: each status the run sets becomes a line
// on standard output, prefixed with the map, and with --verbose each tool's
// output follows as it comes. It also keeps what the exit status needs.
#include <sys/types.h>

#include <optional>
#include <string>

#include "app/buildview.h"

namespace kiln {

enum class MapOutcome { Complete, NotVised, Failed, Aborted };

class PrintView final : public BuildView {
 public:
  explicit PrintView(bool verbose) : verbose_(verbose) {}

  // The next map: its name, and nothing of the last map's outcome.
  void BeginMap(const std::string& map);
  // A line of the current map on standard output: "castle.map: text".
  void PrintLine(const std::string& text);
  // Something went wrong that the final status does not tell (a failed copy).
  void MarkFailed() { failed_ = true; }
  // By the last status the run set and what was marked.
  MapOutcome Outcome() const;

  std::string MapName() const override { return map_; }
  void SetStatus(const std::string& text) override;
  void SetProgress(int position) override;
  void SetStageProgress(int position, const std::string& text) override;
  void SetMark(Stage stage, MarkKind kind) override;
  void SetStartEnabled(bool enabled) override;
  void SetAbortEnabled(bool enabled) override;
  void SetViewEnabled(Stage stage, bool enabled) override;
  void RepaintNow() override;
  void NewOutputWindow(Stage stage) override;
  void SetOutputTitle(Stage stage, const std::string& title) override;
  bool LoadOutput(Stage stage, const std::string& logPath) override;
  void CloseMainWindow() override;
  void FollowTool(Stage stage) override;

 private:
  // Copies what the stage's log gained since the last look (--verbose only).
  void FollowLog(Stage stage);

  bool verbose_;
  std::string map_;
  std::string status_;
  bool failed_ = false;
  std::optional<Stage> followed_;
  off_t followedUpTo_ = 0;
};

}  // namespace kiln
