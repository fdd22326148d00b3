// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgetplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/framewatch.h"
#include "util/settings/onscreen.h"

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

constexpr const char* kDesignedClient = "kilnDesignedClientSize";

bool HasFixedSize(const QWidget& window) {
  return window.minimumSize() == window.maximumSize();
}

void NoteDesignedClient(QWidget& window) {
  if (HasFixedSize(window) && !window.property(kDesignedClient).isValid()) {
    window.setProperty(kDesignedClient, window.size());
  }
}

QSize DesignedClient(const QWidget& window) {
  return window.property(kDesignedClient).toSize();
}

// A window whose border the user cannot drag is held at one size by its
// limits; the new size becomes that one size. Its controls were laid out for
// its designed client area, so it never gets less: numbers stored without a
// frame (no window manager) would otherwise lose the frame's width here and
// cut off the controls along its edges.
void SetClientWidth(QWidget& window, int client) {
  if (window.minimumWidth() == window.maximumWidth()) {
    client = std::max(client, DesignedClient(window).width());
    window.setFixedWidth(client);
  }
  window.resize(client, window.height());
}

void SetClientHeight(QWidget& window, int client) {
  if (window.minimumHeight() == window.maximumHeight()) {
    client = std::max(client, DesignedClient(window).height());
    window.setFixedHeight(client);
  }
  window.resize(window.width(), client);
}

// The outer numbers become a client size by taking off the frame.
void ApplyWidth(QWidget& window, int width) {
  SetClientWidth(window, width - FrameSize(window).width());
}

void ApplyHeight(QWidget& window, int height) {
  SetClientHeight(window, height - FrameSize(window).height());
}

// The first of the window's children, grandchildren included, of a kind
// that has no meta-object of its own (so findChild could not tell it).
template <class Kind>
Kind* FindOfKind(QObject& root) {
  for (QObject* child : root.findChildren<QObject*>()) {
    if (auto* found = dynamic_cast<Kind*>(child)) return found;
  }
  return nullptr;
}

// An X11 window manager tells the frame only once the window is mapped, so a
// placement applied before that went to the client area whole. This places
// the window again once its frame is known, so its frame stands where stored
// and as large as stored, instead of creeping by the frame each run. It
// lives under the frame watch and ends with it.
class PendingPlacement final : public QObject {
 public:
  explicit PendingPlacement(QWidget& window) : window_(window) {}
  void WantTop(int top) { top_ = top; }
  void WantLeft(int left) { left_ = left; }
  void WantWidth(int width) { width_ = width; }
  void WantHeight(int height) { height_ = height; }

  // True while there may be more to mend.
  bool CatchUp(QWindow& handle, const QMargins& margins) {
    // A maximized or full-screen window takes the size it is given.
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return false;
    Correct(handle, margins);
    corrected_ = true;
    return true;
  }

 private:
  // The first time, the window is placed by its frame. Until the watch ends
  // it is placed again only if it still shows the one mistake this mends, a
  // client area holding the outer numbers, which a window manager that maps
  // the window late can bring back; anything else is the user's doing.
  void Correct(QWindow& handle, const QMargins& margins) {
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
      const QRect frame = handle.frameGeometry();
      const QPoint wanted(left_.value_or(frame.left()), top_.value_or(frame.top()));
      const QPoint offByFrame = wanted - QPoint(margins.left(), margins.top());
      if (!corrected_ || (frame.topLeft() == offByFrame && offByFrame != wanted)) {
        // The client's own position, which the window manager takes as it
        // is (QWindow::setFramePosition leaves the gravity to the manager).
        handle.setPosition(wanted + QPoint(margins.left(), margins.top()));
      }
    }
  }

  QWidget& window_;
  std::optional<int> top_;
  std::optional<int> left_;
  std::optional<int> width_;
  std::optional<int> height_;
  bool corrected_ = false;
};

// The window's placement still to be mended once its frame comes, or
// nullptr where no frame is still to come: the window is shown already or
// its frame is known, or the platform tells frames at once or never.
PendingPlacement* PendingOf(QWidget& window) {
  if (!window.isWindow() || window.isVisible() || !FrameSize(window).isNull() ||
      !FramesComeLate()) {
    return nullptr;
  }
  if (auto* pending = FindOfKind<PendingPlacement>(window)) return pending;
  auto* pending = new PendingPlacement(window);
  // Held by the watch, so it lives as long as the watch calls it.
  QObject* watch = WatchFrame(window, [pending](QWindow& handle, const QMargins& margins) {
    return pending->CatchUp(handle, margins);
  });
  pending->setParent(watch);
  return pending;
}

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

}  // namespace

WidgetPlacement::WidgetPlacement(QWidget& window)
    : window_(window), wanted_(window.frameGeometry()) {
  NoteDesignedClient(window);
}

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
  wanted_.moveTop(top);
  if (PendingPlacement* pending = PendingOf(window_)) pending->WantTop(top);
}

void WidgetPlacement::SetLeft(int left) {
  Created(window_);
  window_.move(left, window_.frameGeometry().top());
  wanted_.moveLeft(left);
  if (PendingPlacement* pending = PendingOf(window_)) pending->WantLeft(left);
}

// The numbers are the outer frame's; the client area is what Qt resizes.
void WidgetPlacement::SetWidth(int width) {
  Created(window_);
  ApplyWidth(window_, width);
  wanted_.setWidth(width);
  if (PendingPlacement* pending = PendingOf(window_)) pending->WantWidth(width);
}

void WidgetPlacement::SetHeight(int height) {
  Created(window_);
  ApplyHeight(window_, height);
  wanted_.setHeight(height);
  if (PendingPlacement* pending = PendingOf(window_)) pending->WantHeight(height);
}

void WidgetPlacement::SetState(WindowState state) {
  Qt::WindowStates states = window_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == WindowState::Maximized) states |= Qt::WindowMaximized;
  if (state == WindowState::Minimized) {
    if (window_.isVisible()) {
      states |= Qt::WindowMinimized;
    } else {
      if (!FindOfKind<MinimisedOnShow>(window_)) new MinimisedOnShow(window_);
    }
  }
  window_.setWindowState(states);
}

// The frame the restore asked for, not the one shown: on X11 that is known
// only once the window is mapped.
void WidgetPlacement::KeepOnScreen() {
  std::vector<ScreenArea> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    screens.push_back({screen->geometry(), screen->availableGeometry()});
  }
  const QRect onScreen = KeepOnScreens(wanted_, screens);
  if (onScreen.top() != wanted_.top()) SetTop(onScreen.top());
  if (onScreen.left() != wanted_.left()) SetLeft(onScreen.left());
}

}  // namespace kiln
