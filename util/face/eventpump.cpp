// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/face/eventpump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace kiln {

namespace {
void DefaultPump(int waitMs) {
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

std::function<void(int)>& Pump() {
  static std::function<void(int)> pump;
  return pump;
}

std::function<std::unique_ptr<InputHold>()>& Holder() {
  static std::function<std::unique_ptr<InputHold>()> holder;
  return holder;
}
}  // namespace

void PumpEvents() {
  PumpEventsFor(0);
}

void PumpEventsFor(int waitMs) {
  if (Pump()) {
    Pump()(waitMs);
  } else {
    DefaultPump(waitMs);
  }
}

void SetEventPump(std::function<void(int waitMs)> pump) {
  Pump() = std::move(pump);
}

void SetInputHolder(std::function<std::unique_ptr<InputHold>()> holder) {
  Holder() = std::move(holder);
}

std::unique_ptr<InputHold> HoldInput() {
  return Holder() ? Holder()() : nullptr;
}

}  // namespace kiln
