#pragma once
// The one place where long operations (the build run, the block copy) let the
// user interface handle its waiting events, so tests can count or drive them.
#include <functional>

namespace kiln {

// Handles every queued event, then returns.
void PumpEvents();
// Handles events, waiting up to waitMs for the first one when none is queued.
void PumpEventsFor(int waitMs);

// Replaces the pump (argument: the wait in ms, 0 for none); an empty function
// restores the default, which serves the running Qt application if any.
void SetEventPump(std::function<void(int waitMs)> pump);

}  // namespace kiln
