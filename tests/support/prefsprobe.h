// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preferences dialog's background as tests and benchmarks reach it: a
// named child of the dialog, and ticks of the dialog's own timer.
#include <QMetaObject>
#include <QTimer>

#include "prefs/driftingbackground.h"
#include "prefs/prefsunit.h"

namespace kiln {

inline DriftingBackground& Background(const Tprefs& dialog) {
  return *dialog.findChild<DriftingBackground*>(kBackgroundName, Qt::FindDirectChildrenOnly);
}

// One tick, as the clock gives it: the dialog's timer fires.
inline void Tick(Tprefs& dialog) {
  QMetaObject::invokeMethod(dialog.findChild<QTimer*>("backtimer"), "timeout",
                            Qt::DirectConnection);
}

}  // namespace kiln
