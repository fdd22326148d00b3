// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test build's event pump, linked in place of the shipped one: it serves
// the application as the shipped one does unless a test installs its own.
#include <functional>

namespace kiln::test {

// From now on every pump calls pump(waitMs) instead (waitMs: the wait the
// caller allows, 0 for none); an empty function puts the shipped pump back.
void UseEventPump(std::function<void(int waitMs)> pump);

}  // namespace kiln::test
