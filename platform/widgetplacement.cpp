#include "platform/widgetplacement.h"

namespace kiln {

namespace {
// Frame margins are known only once the platform window exists. A window is
// placed while it is created, before it is shown; without this its client
// area would get the outer numbers and it would grow by the frame each run.
void Created(QWidget& window) {
  if (!window.testAttribute(Qt::WA_WState_Created)) (void)window.winId();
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
}

void WidgetPlacement::SetLeft(int left) {
  Created(window_);
  window_.move(left, window_.frameGeometry().top());
}

// The numbers are the outer frame's; the client area is what Qt resizes. A
// window whose border the user cannot drag is held at one size by its
// limits; the stored size becomes that one size.
void WidgetPlacement::SetWidth(int width) {
  Created(window_);
  const int client = width - (window_.frameGeometry().width() - window_.width());
  if (window_.minimumWidth() == window_.maximumWidth()) window_.setFixedWidth(client);
  window_.resize(client, window_.height());
}

void WidgetPlacement::SetHeight(int height) {
  Created(window_);
  const int client = height - (window_.frameGeometry().height() - window_.height());
  if (window_.minimumHeight() == window_.maximumHeight()) window_.setFixedHeight(client);
  window_.resize(window_.width(), client);
}

void WidgetPlacement::SetState(WindowState state) {
  Qt::WindowStates states = window_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == WindowState::Minimized) states |= Qt::WindowMinimized;
  if (state == WindowState::Maximized) states |= Qt::WindowMaximized;
  window_.setWindowState(states);
}

}  // namespace kiln
