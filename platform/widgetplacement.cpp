#include "platform/widgetplacement.h"

#include <QEvent>
#include <QRect>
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

// The outer numbers become a client size by taking off the frame.
void ApplyWidth(QWidget& window, int width) {
  const int client = width - FrameSize(window).width();
  if (window.minimumWidth() == window.maximumWidth()) window.setFixedWidth(client);
  window.resize(client, window.height());
}

void ApplyHeight(QWidget& window, int height) {
  const int client = height - FrameSize(window).height();
  if (window.minimumHeight() == window.maximumHeight()) window.setFixedHeight(client);
  window.resize(window.width(), client);
}

// An X11 window manager tells the frame only once the window is mapped, so a
// size applied before that went to the client area whole. This watches the
// window until its frame is known and then gives the frame its share back,
// so the window opens at the stored outer size and does not grow each run.
class FrameCatchUp final : public QObject {
 public:
  static FrameCatchUp& For(QWidget& window) {
    // No meta-object of its own, so findChild could not tell it from others.
    for (QObject* child : window.children()) {
      if (auto* existing = dynamic_cast<FrameCatchUp*>(child)) return *existing;
    }
    return *new FrameCatchUp(window);
  }
  void WantTop(int top) { top_ = top; }
  void WantLeft(int left) { left_ = left; }
  void WantWidth(int width) { width_ = width; }
  void WantHeight(int height) { height_ = height; }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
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
  explicit FrameCatchUp(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }

  void CatchUp() {
    if (done_ || !window_.isVisible()) return;
    // A maximized or full-screen window takes the size it is given.
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
      Finish();
      return;
    }
    if (FrameSize(window_).isNull()) return;
    done_ = true;  // the moves and resizes below come back here as events
    if (width_) ApplyWidth(window_, *width_);
    if (height_) ApplyHeight(window_, *height_);
    // Placed by its client area while the frame was unknown, the window
    // stands off by the frame; placed again, its frame stands where stored.
    if (top_ || left_) {
      const QRect frame = window_.frameGeometry();
      window_.move(left_.value_or(frame.left()), top_.value_or(frame.top()));
    }
    Finish();
  }

  void Finish() {
    done_ = true;
    window_.removeEventFilter(this);
    deleteLater();
  }

  QWidget& window_;
  std::optional<int> top_;
  std::optional<int> left_;
  std::optional<int> width_;
  std::optional<int> height_;
  bool done_ = false;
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
  if (FrameStillToCome(window_)) FrameCatchUp::For(window_).WantTop(top);
}

void WidgetPlacement::SetLeft(int left) {
  Created(window_);
  window_.move(left, window_.frameGeometry().top());
  if (FrameStillToCome(window_)) FrameCatchUp::For(window_).WantLeft(left);
}

// The numbers are the outer frame's; the client area is what Qt resizes. A
// window whose border the user cannot drag is held at one size by its
// limits; the stored size becomes that one size.
void WidgetPlacement::SetWidth(int width) {
  Created(window_);
  ApplyWidth(window_, width);
  if (FrameStillToCome(window_)) FrameCatchUp::For(window_).WantWidth(width);
}

void WidgetPlacement::SetHeight(int height) {
  Created(window_);
  ApplyHeight(window_, height);
  if (FrameStillToCome(window_)) FrameCatchUp::For(window_).WantHeight(height);
}

void WidgetPlacement::SetState(WindowState state) {
  Qt::WindowStates states = window_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == WindowState::Minimized) states |= Qt::WindowMinimized;
  if (state == WindowState::Maximized) states |= Qt::WindowMaximized;
  window_.setWindowState(states);
}

}  // namespace kiln
