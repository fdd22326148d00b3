// SPDX-License-Identifier: GPL-3.0-or-later
#include "seams/eventpumpseam.h"

#include <utility>

#include "util/face/eventpump.h"

namespace kiln {

namespace {
// PumpEvents is PumpEventsFor with no wait, and that one passes the wait to the installed
// function, or to ServeApplicationEvents while the holder is empty.
std::function<void(int)>& Installed() {
  static std::function<void(int)> pump;
  return pump;
}
}  // namespace

void PumpEvents() {
  PumpEventsFor(0);
}

void PumpEventsFor(int waitMs) {
  if (Installed()) {
    Installed()(waitMs);
  } else {
    ServeApplicationEvents(waitMs);
  }
}

void test::UseEventPump(std::function<void(int)> pump) {
  Installed() = std::move(pump);
}

}  // namespace kiln
