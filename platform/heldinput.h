#pragma once
// What the user may not do while a tool runs: the windows keep painting and
// answering the window manager, but the user's input waits for the run's
// next event pump, as if the thread were blocked.
namespace kiln {

// Installs the holder the wait for a tool uses (see HoldInput in eventpump.h).
void InstallInputHolder();

}  // namespace kiln
