// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A question of the run asked in a message box: the leak questions in an
// error box, going on without a portal file and making a mod's folder in a
// confirmation.
#include "app/run/buildview.h"

namespace kiln {

// Any answer but No goes on, a box closed some other way included.
Answer AskInBox(const Question& question);

}  // namespace kiln
