// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preferences dialog's background state, for tests and benchmarks only:
// the shipped dialog has no accessors for it.
#include <QImage>
#include <QPixmap>

#include "prefs/prefsunit.h"

namespace kiln {

class TprefsProbe {
 public:
  static int ScrollX(const Tprefs& dialog) { return dialog.scrollX_; }
  static int ScrollY(const Tprefs& dialog) { return dialog.scrollY_; }
  static bool Resizing(const Tprefs& dialog) { return dialog.resizing_; }
  static const QPixmap& TileBitmap(const Tprefs& dialog) { return dialog.tileBitmap_; }
  static const QImage& BackBuffer(const Tprefs& dialog) { return dialog.backBuffer_; }
};

}  // namespace kiln
