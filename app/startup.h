// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

namespace kiln {

// What a build of the program for tests adds to its start-up; the shipped
// program passes none of it.
struct StartupHooks {
  // Once the application object and the dialogs exist, before anything is shown.
  std::function<void()> applicationMade;
  // The main window has been shown.
  std::function<void()> mainShown;
  // Start-up is over and the event loop begins.
  std::function<void()> eventLoop;
};

// Start-up, the event loop and shutdown; returns the process's exit code.
int RunKilnmark(int argc, char** argv, const StartupHooks& hooks = {});

}  // namespace kiln
