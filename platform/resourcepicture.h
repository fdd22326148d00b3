// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures from the program's resources drawn for the screen's density.
#include <QPixmap>
#include <QString>

namespace kiln {

// The resource picture at path, or its "@2x" version (path with "@2x" before
// the suffix, or appended where there is none) where a screen is scaled
// beyond 1 and that version exists. QIcon finds an "@2x" file by itself; a
// plain QPixmap does not, and would be blown up from the design size.
QPixmap ResourcePicture(const QString& path);

}  // namespace kiln
