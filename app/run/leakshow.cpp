// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/leakshow.h"

#include <filesystem>

#include "app/run/qbspchecks.h"
#include "util/face/dialogs.h"
#include "util/process/launchnotice.h"
#include "util/process/process.h"
#include "util/settings/keys.h"

namespace kiln {

// Shows a leak in the face's own view, falling back to the text viewer when the setting asks for
// it or the face declines.
std::string LeakMapPath(const std::string& map) {
  std::error_code ignored;
  const auto path = std::filesystem::absolute(map, ignored);
  return path.empty() ? map : path.string();
}

void ShowLeak(BuildView& view) {
  const std::string map = view.MapName();
  // The setting is tested first, so a user who prefers text never has the leak view opened.
  if (!ReadFlag(keys::kLeakInTextViewer) &&
      view.OpenLeakView(LeakMapPath(map), LeakTracePath(map))) {
    return;
  }
  ShowTraceInTextViewer(map);
}

ViewerStart LeakViewerStart(const std::string& map) {
  return TextViewerStart("txt", LeakTracePath(map));
}

void ShowTraceInTextViewer(const std::string& map) {
  const ViewerStart start = LeakViewerStart(map);
  // An empty command means there is no terminal to run the viewer in, so nothing is launched.
  if (start.command.empty()) {
    ShowErrorBox(NoTerminalText(start.viewer));
    return;
  }
  ShowLaunchNotice(LaunchProgram(start.command, SW_SHOWNORMAL), start.command);
}

}  // namespace kiln
