// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/liveoutput.h"

#include <QScrollBar>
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

LiveOutput::LiveOutput(LogFollower& follower, std::string title, std::string log)
    : follower_(&follower), title_(std::move(title)), log_(std::move(log)) {}

LiveOutput::~LiveOutput() {
  Leave();
}

void LiveOutput::Show() {
  if (!window_) {
    window_ = std::make_unique<Toutputform>();
    window_->setWindowTitle(QString::fromStdString(title_));
    if (follower_) {
      window_->SetGrowing(true);
      // Scrolled, resized and closed while the rest of the program waits.
      MarkWindowActsDuringWait(window_.get());
    }
    QObject::connect(window_.get(), &Toutputform::closedByUser, window_.get(),
                     [this] { Closed(); });
  }
  if (follower_ && !text_) {
    text_.emplace(window_->TextBackground());
    follower_->AddFromStart(*this);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void LiveOutput::Closed() {
  // Out of sight it would read and decode the whole log for nobody.
  if (!follower_ || !text_) return;
  Leave();
  window_->ShowGrowth(true, {}, {});
}

void LiveOutput::Leave() {
  if (follower_ && text_) follower_->Remove(*this);
  text_.reset();
}

void LiveOutput::End(const std::string& title, bool replaced) {
  if (!follower_) return;
  if (window_) {
    if (!replaced && text_ && OnScreen()) ReadToTheEnd();
    Leave();
    MarkWindowActsDuringWait(window_.get(), false);
    window_->SetGrowing(false);
    window_->setWindowTitle(QString::fromStdString(title));
  }
  follower_ = nullptr;
}

// Loaded whole, as the stage's window would load it, where the user was in
// the text; a log too big for that is read on from where the view stands.
void LiveOutput::ReadToTheEnd() {
  QScrollBar* bar = window_->outbox()->verticalScrollBar();
  const bool following = bar->value() >= bar->maximum();
  const int at = bar->value();
  if (window_->LoadLog(log_)) {
    bar->setValue(following ? bar->maximum() : at);
    return;
  }
  for (int look = 0; look < kEndLooks && follower_->Follow(); ++look) {
  }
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
  // The focus goes with the window only when the user was in it: one who has
  // gone elsewhere keeps working there, and is told when the run stops.
  if (window_->isActiveWindow()) {
    next.show();
    next.raise();
    next.activateWindow();
  } else {
    const bool quiet = next.testAttribute(Qt::WA_ShowWithoutActivating);
    next.setAttribute(Qt::WA_ShowWithoutActivating);
    next.show();
    next.setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  }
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
