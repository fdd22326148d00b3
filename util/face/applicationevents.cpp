// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "util/face/eventpump.h"

namespace kiln {

void ServeApplicationEvents(int waitMs) {
  if (!QCoreApplication::instance()) return;
  if (waitMs <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  // A timer guarantees the wake-up when nothing else arrives in time.
  QObject wakeUp;
  QTimer::singleShot(waitMs, &wakeUp, [] {});
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace kiln
