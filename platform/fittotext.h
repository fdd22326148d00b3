// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Controls that take the room their caption needs, as a label sizes itself.
#include <QCheckBox>

namespace kiln {

// Widens the box to its text and grows it to the style's check mark, which
// grows with the font DPI even where the form's pixel-sized text does not. It
// grows about its designed middle line, so its text stays in line; it never
// shrinks below its designed size.
void FitCheckBoxToText(QCheckBox& box);

}  // namespace kiln
