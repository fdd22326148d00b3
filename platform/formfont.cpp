// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formfont.h"

#include <QStringList>

namespace kiln {

namespace {
constexpr int kEmPixels = 9;
}

QFont FormFont() {
  QFont font;
  // The hint must come before defaultFamily(), which picks the family that matches it.
  font.setStyleHint(QFont::SansSerif);
  font.setFamilies(QStringList{font.defaultFamily()});
  font.setPixelSize(kEmPixels);
  return font;
}

}  // namespace kiln
