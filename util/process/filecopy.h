// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The block copy of the deployment.
#include <string>

namespace kiln {

struct CopyResult {
  bool copied = false;
  int error = 0;  // the system's error code of the step that failed
};

// Copies in 2048-byte blocks, pumping events after every block, into a new
// file beside the destination, which is then renamed over the destination:
// whatever stands at that name (a link included) is replaced, never written
// through, and a reader of the destination sees the old file or the whole
// new one. A failure leaves the destination as it was and no new file.
CopyResult CopyFileBlocks(const std::string& source, const std::string& destination);
// The error box's text for a failed copy.
std::string CopyErrorText(const std::string& source, const std::string& destination);

}  // namespace kiln
