// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/handler.h"

#include <exception>

#include "util/face/errorhook.h"

namespace kiln {

// Calls the handler in place; anything thrown that is not a std::exception passes on to the
// caller.
void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ReportError(error);
  }
}

}  // namespace kiln
