// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/desktop/association.h"
#include "util/desktop/freedesktopregistry.h"

namespace kiln {

// Gives each caller a new view, so no walk inherits another's open key.
std::unique_ptr<RegistryView> OpenDesktopRegistry() {
  return std::make_unique<FreedesktopRegistry>();
}

}  // namespace kiln
