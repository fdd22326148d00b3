// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The block copy of the deployment.
#include <string>

namespace kiln {

// Copies in 2048-byte blocks, pumping events after every block, replacing
// the destination. A failure shows the "Unable to copy file! " error box.
void CopyFileBlocks(const std::string& source, const std::string& destination);

}  // namespace kiln
