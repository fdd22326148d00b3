// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place where long operations (the build run, the block copy) let the
// user interface handle its waiting events. The pump is alone in its file, so
// a test build can link a pump of its own in its place.
#include <functional>
#include <memory>

namespace kiln {

// Handles every queued event, then returns.
void PumpEvents();
// Handles events, waiting up to waitMs for the first one when none is queued.
void PumpEventsFor(int waitMs);

// What the pump does: serves the running Qt application's events, if there
// is one; waitMs as for PumpEventsFor.
void ServeApplicationEvents(int waitMs);

// While a tool runs, the thread serves the windows but not the user. Which
// events are the user's is the window side's business: it installs a holder
// here, and the wait keeps what HoldInput() returns alive for as long as it
// waits. With none installed nothing more is held than the event loop's own
// ExcludeUserInputEvents keeps queued.
class InputHold {
 public:
  virtual ~InputHold() = default;
  // True when the holder sorts the user's input itself (letting through the
  // few controls that act during the wait): the wait then handles input
  // events too, instead of leaving them queued.
  virtual bool SortsInput() const { return false; }
};
void SetInputHolder(std::function<std::unique_ptr<InputHold>()> holder);
std::unique_ptr<InputHold> HoldInput();

}  // namespace kiln
