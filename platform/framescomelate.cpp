// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framewatch.h"

namespace kiln {

bool FramesComeLate() {
  return PlatformFramesComeLate();
}

}  // namespace kiln
