// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/face/eventpump.h"

namespace kiln {

void PumpEvents() {
  // Zero means serving what is queued without waiting for more.
  PumpEventsFor(0);
}

void PumpEventsFor(int waitMs) {
  ServeApplicationEvents(waitMs);
}

}  // namespace kiln
