// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/vishandoff.h"

#include "util/face/dialogs.h"
#include "util/process/launchnotice.h"
#include "util/process/process.h"

namespace kiln {

// A launch code of 32 or more becomes a RunEnd with the VIS stage's running status; a lower one
// brings two notices and an empty verdict.
Verdict VisHandOff(const std::string& commandLine) {
  const std::uint16_t code = LaunchProgram(commandLine, SW_HIDE);
  if (code >= 32) return RunEnd{RunOutcome::HandedOff, StageOf(Stage::VIS).runningStatus};
  ShowLaunchNotice(code, commandLine);
  ShowNotice("Unable to run VIS!");
  return std::nullopt;
}

}  // namespace kiln
