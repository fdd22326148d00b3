#pragma once
// The one text face of Kilnmark's forms.
#include <QFont>

namespace kiln {

// The platform's own sans-serif face at 7 points. The forms were laid out for
// a face with 11-pixel character cells; Debian's default sans-serif at 8
// points runs about 15% wider and clips the designed captions, while at 7
// points (10-pixel cells) every caption fits the place it was designed for.
QFont FormFont();

}  // namespace kiln
