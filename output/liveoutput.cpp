// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/liveoutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <string>
#include <utility>

#include "output/outform.h"
#include "platform/heldinput.h"
#include "platform/widgetplacement.h"

namespace kiln {

namespace {
const char* const kReadingTheRest = "  (reading the rest of the log)";
const char* const kPartOfTheLog = "  (part of the log: the rest could not be read)";
}  // namespace

LiveOutput::LiveOutput(LogFollower& follower, std::string title, std::string log,
                       std::int64_t loadLimit)
    : follower_(&follower), title_(std::move(title)), log_(std::move(log)), loadLimit_(loadLimit) {}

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
    read_ = 0;
    follower_->AddFromStart(*this);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void LiveOutput::Closed() {
  // Out of sight it would read and decode the whole log for nobody.
  if (restFd_) {
    EndTheRest(restTitle_ + kPartOfTheLog);
    return;
  }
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
  const bool showTheRest = window_ && !replaced && text_ && OnScreen();
  if (text_) follower_->Remove(*this);
  follower_ = nullptr;
  if (!window_) return;
  MarkWindowActsDuringWait(window_.get(), false);
  window_->setWindowTitle(QString::fromStdString(title));
  if (showTheRest) {
    ReadToTheEnd(title);
  } else {
    text_.reset();
    window_->SetGrowing(false);
  }
}

// Loaded whole, as the stage's window would load it, where the user was in
// the text; a log too big for that is read on from where the view stands.
void LiveOutput::ReadToTheEnd(const std::string& title) {
  QScrollBar* bar = window_->outbox()->verticalScrollBar();
  const bool following = bar->value() >= bar->maximum();
  const int at = bar->value();
  if (window_->LoadLog(log_, loadLimit_)) {
    bar->setValue(following ? bar->maximum() : at);
    EndTheRest(title);
    return;
  }
  restTitle_ = title;
  restFd_.Reset(::open(log_.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!restFd_ || ::fstat(restFd_.Get(), &info) != 0 || info.st_size < read_) {
    EndTheRest(title + kPartOfTheLog);
    return;
  }
  restEnd_ = info.st_size;
  if (read_ == restEnd_) {
    EndTheRest(title);
    return;
  }
  window_->setWindowTitle(QString::fromStdString(title + kReadingTheRest));
  // One look at each turn of the event loop: the program goes on meanwhile.
  restLooks_ = new QTimer(window_.get());
  QObject::connect(restLooks_, &QTimer::timeout, window_.get(), [this] { ReadMoreOfTheRest(); });
  restLooks_->start(0);
}

void LiveOutput::ReadMoreOfTheRest() {
  std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(
                        restEnd_ - read_, static_cast<std::int64_t>(LogFollower::kLookBytes))),
                    '\0');
  const ssize_t got = ::pread(restFd_.Get(), bytes.data(), bytes.size(), read_);
  if (got <= 0) {
    // Cut shorter, or unreadable, since the tool ended.
    EndTheRest(restTitle_ + kPartOfTheLog);
    return;
  }
  Read(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
  Looked();
  if (read_ >= restEnd_) EndTheRest(restTitle_);
}

void LiveOutput::EndTheRest(const std::string& caption) {
  if (restLooks_) {
    restLooks_->stop();
    restLooks_->deleteLater();
    restLooks_ = nullptr;
  }
  restFd_.Reset();
  text_.reset();
  window_->SetGrowing(false);
  window_->setWindowTitle(QString::fromStdString(caption));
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
  if (!text_) return;
  text_->Read(bytes);
  read_ += static_cast<std::int64_t>(bytes.size());
}

void LiveOutput::Restart() {
  if (!text_) return;
  text_->Restart();
  read_ = 0;
}

void LiveOutput::Looked() {
  if (!text_ || !window_) return;
  const GrowingLogText::Shown shown = text_->Take();
  window_->ShowGrowth(shown.restarted, shown.lines, shown.openLine);
}

}  // namespace kiln
