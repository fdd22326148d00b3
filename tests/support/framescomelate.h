// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames that come late (X11) played on the offscreen platform, and the
// frame watches a window has running.
#include <QObject>

#include "platform/framewatch.h"

namespace kiln::test {

// While it lives, FramesComeLate() answers late.
class FramesComeLateHere {
 public:
  explicit FramesComeLateHere(bool late) {
    SetFramesComeLate([late] { return late; });
  }
  ~FramesComeLateHere() { SetFramesComeLate({}); }
  FramesComeLateHere(const FramesComeLateHere&) = delete;
  FramesComeLateHere& operator=(const FramesComeLateHere&) = delete;
};

// The watches running on a window (one that has finished stays a child
// until its deletion is served).
inline int FrameWatches(const QObject& window) {
  return static_cast<int>(
      window.findChildren<QObject*>(kFrameWatchName, Qt::FindDirectChildrenOnly).size());
}

}  // namespace kiln::test
