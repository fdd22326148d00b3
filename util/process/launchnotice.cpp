// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/launchnotice.h"

#include "util/face/dialogs.h"
#include "util/process/process.h"

namespace kiln {

// The two not-found notices quote commandLine whole, arguments included, not the program path that
// LaunchProgram resolves from its first word.
std::string LaunchNotice(std::uint16_t result, const std::string& commandLine) {
  switch (result) {
    case kLaunchOutOfMemory:
      return "The system is out of memory or resources.";
    case kLaunchFileNotFound:
      return "The file (" + commandLine + ") was not found.";
    case kLaunchPathNotFound:
      return "The path (" + commandLine + ") was not found.";
    case kLaunchBadFormat:
      return "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    // Both kLaunchOtherFailure (31) and kLaunchStarted (33) end up here, so an empty text does not
    // tell a failure from a start; the result does.
    default:
      break;
  }
  return {};
}

void ShowLaunchNotice(std::uint16_t result, const std::string& commandLine) {
  const std::string notice = LaunchNotice(result, commandLine);
  if (!notice.empty()) ShowNotice(notice);
}

}  // namespace kiln
