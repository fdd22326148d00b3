#include "platform/widgetplacement.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <optional>

namespace kiln {

namespace {
// Frame margins are known only once the platform window exists. A window is
// placed while it is created, before it is shown; without this its client
// area would get the outer numbers and it would grow by the frame each run.
void Created(QWidget& window) {
  if (!window.testAttribute(Qt::WA_WState_Created)) (void)window.winId();
}

QSize FrameSize(const QWidget& window) {
  return window.frameGeometry().size() - window.size();
}

// A window whose border the user cannot drag is held at one size by its
// limits; the new size becomes that one size.
void SetClientWidth(QWidget& window, int client) {
  if (window.minimumWidth() == window.maximumWidth()) window.setFixedWidth(client);
  window.resize(client, window.height());
}

void SetClientHeight(QWidget& window, int client) {
  if (window.minimumHeight() == window.maximumHeight()) window.setFixedHeight(client);
  window.resize(window.width(), client);
}

// The outer numbers become a client size by taking off the frame.
void ApplyWidth(QWidget& window, int width) {
  SetClientWidth(window, width - FrameSize(window).width());
}

void ApplyHeight(QWidget& window, int height) {
  SetClientHeight(window, height - FrameSize(window).height());
}

// The watcher of its kind the window already has, or a new one. (The
// watchers have no meta-object of their own, so findChild could not tell
// them from other children.)
template <class Watcher>
Watcher& WatcherOf(QWidget& window) {
  for (QObject* child : window.children()) {
    if (auto* existing = dynamic_cast<Watcher*>(child)) return *existing;
  }
  return *new Watcher(window);
}

// An X11 window manager tells the frame only once the window is mapped, so a
// placement applied before that went to the client area whole. This watches
// the window once it is shown until its frame is known and then places it
// again, so its frame stands where stored and as large as stored, instead of
// creeping by the frame each run. The frame can arrive without any event
// reaching the widget, so it is also looked for on a short timer.
class FrameCatchUp final : public QObject {
 public:
  explicit FrameCatchUp(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
    poll_.setInterval(kPollMs);
    QObject::connect(&poll_, &QTimer::timeout, this, [this] { CatchUp(); });
  }
  void WantTop(int top) { top_ = top; }
  void WantLeft(int left) { left_ = left; }
  void WantWidth(int width) { width_ = width; }
  void WantHeight(int height) { height_ = height; }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        if (!shown_.isValid()) shown_.start();
        poll_.start();
        CatchUp();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        CatchUp();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Long enough for any window manager to frame a window; one that frames
  // nothing (none running, or decorations drawn by a Wayland compositor)
  // leaves the placement as it was applied.
  static constexpr int kGiveUpMs = 3000;
  static constexpr int kPollMs = 20;

  // Asked of the platform window each time: the widget's own idea of its
  // frame is refreshed only by a move or resize.
  QMargins Margins() const {
    const QWindow* handle = window_.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
  }

  void CatchUp() {
    if (done_) return;
    const bool over = shown_.isValid() && shown_.hasExpired(kGiveUpMs);
    if (!window_.isVisible()) {
      // Hidden again before its frame came: nothing to watch any more.
      if (over) Finish();
      return;
    }
    // A maximized or full-screen window takes the size it is given.
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
      Finish();
      return;
    }
    const QMargins margins = Margins();
    if (!margins.isNull() && !correcting_) {
      correcting_ = true;  // the moves and resizes below come back here as events
      Correct(margins);
      correcting_ = false;
      corrected_ = true;
    }
    if (over) Finish();
  }

  // The first time, the window is placed by its frame. Until the watch ends
  // it is placed again only if it still shows the one mistake this mends, a
  // client area holding the outer numbers, which a window manager that maps
  // the window late can bring back; anything else is the user's doing.
  void Correct(const QMargins& margins) {
    QWindow* handle = window_.windowHandle();
    if (width_) {
      const int client = *width_ - margins.left() - margins.right();
      if (!corrected_ || (window_.width() == *width_ && client != *width_)) {
        SetClientWidth(window_, client);
      }
    }
    if (height_) {
      const int client = *height_ - margins.top() - margins.bottom();
      if (!corrected_ || (window_.height() == *height_ && client != *height_)) {
        SetClientHeight(window_, client);
      }
    }
    if (top_ || left_) {
      const QRect frame = handle->frameGeometry();
      const QPoint wanted(left_.value_or(frame.left()), top_.value_or(frame.top()));
      const QPoint offByFrame = wanted - QPoint(margins.left(), margins.top());
      if (!corrected_ || (frame.topLeft() == offByFrame && offByFrame != wanted)) {
        // The client's own position, which the window manager takes as it
        // is (QWindow::setFramePosition leaves the gravity to the manager).
        handle->setPosition(wanted + QPoint(margins.left(), margins.top()));
      }
    }
  }

  void Finish() {
    done_ = true;
    poll_.stop();
    window_.removeEventFilter(this);
    deleteLater();
  }

  QWidget& window_;
  QTimer poll_;
  QElapsedTimer shown_;
  std::optional<int> top_;
  std::optional<int> left_;
  std::optional<int> width_;
  std::optional<int> height_;
  bool correcting_ = false;
  bool corrected_ = false;
  bool done_ = false;
};

// A window placed and then asked to start minimised is mapped normal by
// some X11 window managers (openbox among them): it is minimised once shown.
class MinimisedOnShow final : public QObject {
 public:
  explicit MinimisedOnShow(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      window_.removeEventFilter(this);
      QWidget* window = &window_;
      QTimer::singleShot(0, window, [window] {
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
      });
      deleteLater();
    }
    return false;
  }

 private:
  QWidget& window_;
};

// A top-level window whose frame may be still to come: not yet shown, and no
// margins known. (One that never gets a frame keeps an idle watcher.)
bool FrameStillToCome(const QWidget& window) {
  return window.isWindow() && !window.isVisible() && FrameSize(window).isNull();
}
}  // namespace

int WidgetPlacement::Top() const {
  return window_.frameGeometry().top();
}
int WidgetPlacement::Left() const {
  return window_.frameGeometry().left();
}
int WidgetPlacement::Width() const {
  return window_.frameGeometry().width();
}
int WidgetPlacement::Height() const {
  return window_.frameGeometry().height();
}

WindowState WidgetPlacement::State() const {
  if (window_.isMinimized()) return WindowState::Minimized;
  if (window_.isMaximized()) return WindowState::Maximized;
  return WindowState::Normal;
}

void WidgetPlacement::SetTop(int top) {
  Created(window_);
  window_.move(window_.frameGeometry().left(), top);
  if (FrameStillToCome(window_)) WatcherOf<FrameCatchUp>(window_).WantTop(top);
}

void WidgetPlacement::SetLeft(int left) {
  Created(window_);
  window_.move(left, window_.frameGeometry().top());
  if (FrameStillToCome(window_)) WatcherOf<FrameCatchUp>(window_).WantLeft(left);
}

// The numbers are the outer frame's; the client area is what Qt resizes.
void WidgetPlacement::SetWidth(int width) {
  Created(window_);
  ApplyWidth(window_, width);
  if (FrameStillToCome(window_)) WatcherOf<FrameCatchUp>(window_).WantWidth(width);
}

void WidgetPlacement::SetHeight(int height) {
  Created(window_);
  ApplyHeight(window_, height);
  if (FrameStillToCome(window_)) WatcherOf<FrameCatchUp>(window_).WantHeight(height);
}

void WidgetPlacement::SetState(WindowState state) {
  Qt::WindowStates states = window_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == WindowState::Maximized) states |= Qt::WindowMaximized;
  if (state == WindowState::Minimized) {
    if (window_.isVisible()) {
      states |= Qt::WindowMinimized;
    } else {
      WatcherOf<MinimisedOnShow>(window_);
    }
  }
  window_.setWindowState(states);
}

}  // namespace kiln
