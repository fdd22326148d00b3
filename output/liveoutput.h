#pragma once
// A stage's output window while its tool runs: the stage log as the tool
// writes it, shown as every output window shows a log. It is made, and
// joins the log's follower, only when the user first asks for it, so a run
// in which nobody looks reads no more of the log than the progress needs.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/growinglog.h"
#include "util/logfollower.h"

class QWidget;

namespace kiln {

class Toutputform;

class LiveOutput final : public LogReader {
 public:
  // title: the caption while the tool runs.
  LiveOutput(LogFollower& follower, std::string title);
  ~LiveOutput() override;
  LiveOutput(const LiveOutput&) = delete;
  LiveOutput& operator=(const LiveOutput&) = delete;

  // Shows the window and brings it to the front; the first time it is made
  // and joins the log, whose text it is handed from the start.
  void Show();
  // The tool has ended: the rest of the log is shown, the log left, and the
  // window, editable again, takes the stage's title.
  void End(const std::string& title);
  // The stage's new window, loaded, takes this one's place and size on the
  // screen, and this one closes. Nothing when this one is not on screen.
  void HandOver(QWidget& next);

  // Null until the first Show.
  Toutputform* Window() const { return window_.get(); }
  bool OnScreen() const;

  void Read(std::string_view bytes) override;
  void Restart() override;
  void Looked() override;

 private:
  LogFollower* follower_;  // null once the tool has ended
  std::string title_;
  std::unique_ptr<Toutputform> window_;
  std::optional<GrowingLogText> text_;
};

}  // namespace kiln
