// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one text face of Kilnmark's forms.
#include <QFont>

namespace kiln {

// The platform's own sans-serif face with a 9-pixel em. The forms are laid
// out in pixels for a face with 11-pixel character cells; Debian's default
// sans-serif runs about 15% wider than that face, and a 9-pixel em (what 7
// points give at 96 dots per inch) keeps every caption inside the place it
// was designed for. The size is in pixels, as the layout is: sized in points,
// a larger font DPI would grow the text and not the layout, and clip it.
// Larger forms as a whole come from the screen's scale factor, which grows
// text, layout and pictures together.
QFont FormFont();

}  // namespace kiln
