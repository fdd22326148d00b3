/*
 * Tries the action at once, and failing that polls from a timer until it has run or the tries are
 * used up.
 */
#include "platform/whenframed.h"

#include <QTimer>
#include <memory>
#include <utility>

namespace kiln {

namespace {
constexpr int kPollMs = 20;
constexpr int kTries = 50;

// True when it ran.
bool RunIfFramed(QWidget& window,
                 const std::function<void(QWindow& handle, const QMargins& frame)>& act) {
  QWindow* handle = window.windowHandle();
  if (!handle || !handle->isExposed() || handle->frameMargins().isNull()) return false;
  act(*handle, handle->frameMargins());
  return true;
}
}  // namespace

void WhenFramed(QWidget& window, std::function<void(QWindow& handle, const QMargins& frame)> act) {
  if (RunIfFramed(window, act)) return;
  auto* poll = new QTimer(&window);
  poll->setInterval(kPollMs);
  auto tries = std::make_shared<int>(0);
  // The window is the timer's parent and the connection's context, so the captured reference never
  // outlives it.
  QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, tries, act = std::move(act)] {
    if (RunIfFramed(window, act) || ++*tries >= kTries) {
      poll->stop();
      // Deleting the timer directly would destroy this lambda while it runs.
      poll->deleteLater();
    }
  });
  poll->start();
}

}  // namespace kiln
