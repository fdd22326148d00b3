// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stage's output window while its tool runs: the stage log as the tool
// writes it, shown as every output window shows a log. It reads the log only
// while it is on screen: it joins the log's follower when the user opens it
// and leaves it, dropping its text, when the user closes it, so a run in
// which nobody looks reads no more of the log than the progress needs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/base/uniquefd.h"
#include "util/logtext/growinglog.h"
#include "util/logtext/logfollower.h"
#include "util/logtext/logtext.h"

class QTimer;
class QWidget;

namespace kiln {

class Toutputform;

class LiveOutput final : public LogReader {
 public:
  // title: the caption while the tool runs. log: the file the follower reads.
  // loadLimit: the largest log the window loads whole once the tool has ended.
  LiveOutput(LogFollower& follower, std::string title, std::string log,
             std::int64_t loadLimit = kMaxLogBytes);
  ~LiveOutput() override;
  LiveOutput(const LiveOutput&) = delete;
  LiveOutput& operator=(const LiveOutput&) = delete;

  // Shows the window and brings it to the front. While the tool runs, a
  // window not yet reading joins the log and is handed it from the start.
  void Show();
  // The tool has ended: the log is left, and the window, editable again,
  // takes the stage's title. replaced: the stage's new window will load the
  // log and take this one's place, so nothing more is read here; otherwise
  // a window on screen shows the whole log: loaded whole, or, too big to
  // load, read on to the end it had when the tool ended, a look at a time
  // while the program goes on ("  (reading the rest of the log)" after the
  // title until then). A log that cannot be read to that end leaves the
  // window saying that it shows part of it.
  void End(const std::string& title, bool replaced);
  // The stage's new window, loaded, takes this one's place and size on the
  // screen, and this one closes; the focus goes with it only when this one
  // had it. Nothing when this one is not on screen.
  void HandOver(QWidget& next);

  // Null until the first Show.
  Toutputform* Window() const { return window_.get(); }
  bool OnScreen() const;
  // Reading the log as the tool writes it, or its rest once the tool has ended.
  bool Reading() const { return text_.has_value(); }

  void Read(std::string_view bytes) override;
  void Restart() override;
  void Looked() override;

 private:
  void Closed();
  void ReadToTheEnd(const std::string& title);
  void ReadMoreOfTheRest();
  // Stops reading the rest; the window is editable again, with its caption.
  void EndTheRest(const std::string& caption);
  // Leaves the follower, dropping the text read.
  void Leave();

  LogFollower* follower_;  // null once the tool has ended
  std::string title_;
  std::string log_;
  std::int64_t loadLimit_;
  std::unique_ptr<Toutputform> window_;
  std::optional<GrowingLogText> text_;  // while it follows the log
  std::int64_t read_ = 0;               // the bytes of the log the text holds
  // Once the tool has ended, of a log too big to load: the log, the end it
  // is read to, the title the window takes then, and the looks, one at a time.
  UniqueFd restFd_;
  std::int64_t restEnd_ = 0;
  std::string restTitle_;
  QTimer* restLooks_ = nullptr;
};

}  // namespace kiln
