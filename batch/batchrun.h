// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kilnmark-batch: the build run of each map named on the command line,
// one after the other, in the program folder of the kilnmark beside it.
namespace kiln {

// Exit statuses besides 0 and the signals' 128 + N.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotVised = 3;
inline constexpr int kExitBusy = 4;

// Returns the process's exit status.
int RunBatch(int argc, char** argv);

}  // namespace kiln
