// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames that come late (X11) played on the offscreen platform, and the
// frame watches a window has running.
#include <QObject>

#include "platform/framewatch.h"
#include "seams/framesseam.h"

namespace kiln::test {

// The watches running on a window (one that has finished stays a child
// until its deletion is served).
inline int FrameWatches(const QObject& window) {
  return static_cast<int>(
      window.findChildren<QObject*>(kFrameWatchName, Qt::FindDirectChildrenOnly).size());
}

}  // namespace kiln::test
