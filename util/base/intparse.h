// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace kiln {

// The integer parser used for VISLevel and placement numbers: an optional sign
// and decimal digits, fitting 32 bits. Anything else throws ConvertError
// "'<text>' is not a valid integer value".
int StrToInt(const std::string& text);

}  // namespace kiln
