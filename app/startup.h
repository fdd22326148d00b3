#pragma once

namespace kiln {

// Start-up, the event loop and shutdown; returns the process's exit code.
int RunKilnmark(int argc, char** argv);

}  // namespace kiln
