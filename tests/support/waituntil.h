// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waits for what a test checks instead of for a fixed time.
#include <chrono>
#include <functional>
#include <thread>

namespace kiln::test {

// Looks every 10 ms until done() holds; false when that takes longer than capMs.
inline bool WaitUntil(const std::function<bool()>& done, int capMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kiln::test
