// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framewatch.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <utility>

namespace kiln {

namespace {
// Long enough for any window manager to frame a window; one that frames
// nothing (none running) leaves the window as it was.
constexpr int kGiveUpMs = 3000;
constexpr int kPollMs = 20;

class FrameWatch final : public QObject {
 public:
  FrameWatch(QWidget& window, FrameAct act)
      : QObject(&window), window_(window), act_(std::move(act)) {
    setObjectName(kFrameWatchName);
    window.installEventFilter(this);
    poll_.setInterval(kPollMs);
    QObject::connect(&poll_, &QTimer::timeout, this, [this] { Check(); });
    if (window.isVisible()) Start();
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        Start();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        Check();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Start() {
    if (shown_.isValid()) return;
    shown_.start();
    poll_.start();
    Check();
  }

  void Check() {
    if (done_ || busy_ || !shown_.isValid()) return;
    const bool over = shown_.hasExpired(kGiveUpMs);
    // Asked of the platform window each time: the widget's own idea of its
    // frame is refreshed only by a move or resize.
    QWindow* handle = window_.windowHandle();
    if (window_.isVisible() && handle && !handle->frameMargins().isNull()) {
      busy_ = true;  // what act moves and resizes comes back here as events
      const bool again = act_(*handle, handle->frameMargins());
      busy_ = false;
      if (!again) {
        Finish();
        return;
      }
    }
    if (over) Finish();
  }

  void Finish() {
    done_ = true;
    poll_.stop();
    window_.removeEventFilter(this);
    deleteLater();
  }

  QWidget& window_;
  FrameAct act_;
  QTimer poll_;
  QElapsedTimer shown_;
  bool busy_ = false;
  bool done_ = false;
};
}  // namespace

bool PlatformFramesComeLate() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

QObject* WatchFrame(QWidget& window, FrameAct act) {
  if (!FramesComeLate()) return nullptr;
  return new FrameWatch(window, std::move(act));
}

}  // namespace kiln
