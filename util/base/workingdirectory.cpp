// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/base/workingdirectory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/base/errors.h"

namespace kiln {

void SetWorkingDirectory(const std::string& folder) {
  if (chdir(folder.c_str()) != 0) {
    // Saved at once: building the message allocates, which may change errno.
    const int error = errno;
    throw InOutError("Cannot make " + folder + " the working directory: " + std::strerror(error));
  }
}

}  // namespace kiln
