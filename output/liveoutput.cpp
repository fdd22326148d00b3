#include "output/liveoutput.h"

#include <QString>
#include <utility>

#include "output/outform.h"
#include "platform/heldinput.h"
#include "platform/widgetplacement.h"

namespace kiln {

namespace {
// What the tool wrote last is read once it has ended, in at most this many
// looks: a log something still writes to cannot keep the run here.
constexpr int kEndLooks = 64;
}  // namespace

LiveOutput::LiveOutput(LogFollower& follower, std::string title)
    : follower_(&follower), title_(std::move(title)) {}

LiveOutput::~LiveOutput() {
  if (follower_ && window_) follower_->Remove(*this);
}

void LiveOutput::Show() {
  if (!window_) {
    window_ = std::make_unique<Toutputform>();
    window_->setWindowTitle(QString::fromStdString(title_));
    if (follower_) {
      window_->SetGrowing(true);
      // Scrolled, resized and closed while the rest of the program waits.
      MarkWindowActsDuringWait(window_.get());
      text_.emplace(window_->TextBackground());
      follower_->AddFromStart(*this);
    }
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void LiveOutput::End(const std::string& title) {
  if (!follower_) return;
  if (window_) {
    for (int look = 0; look < kEndLooks && follower_->Follow(); ++look) {
    }
    follower_->Remove(*this);
    MarkWindowActsDuringWait(window_.get(), false);
    window_->SetGrowing(false);
    window_->setWindowTitle(QString::fromStdString(title));
  }
  follower_ = nullptr;
}

bool LiveOutput::OnScreen() const {
  return window_ && window_->isVisible();
}

void LiveOutput::HandOver(QWidget& next) {
  if (!OnScreen()) return;
  const WidgetPlacement from(*window_);
  WidgetPlacement to(next);
  to.SetLeft(from.Left());
  to.SetTop(from.Top());
  to.SetWidth(from.Width());
  to.SetHeight(from.Height());
  to.SetState(from.State());
  next.show();
  next.raise();
  next.activateWindow();
  window_->hide();
}

void LiveOutput::Read(std::string_view bytes) {
  if (text_) text_->Read(bytes);
}

void LiveOutput::Restart() {
  if (text_) text_->Restart();
}

void LiveOutput::Looked() {
  if (!text_ || !window_) return;
  const GrowingLogText::Shown shown = text_->Take();
  window_->ShowGrowth(shown.restarted, shown.lines, shown.openLine);
}

}  // namespace kiln
