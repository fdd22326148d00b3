// SPDX-License-Identifier: GPL-3.0-or-later
#include "seams/registryseam.h"

#include <utility>

#include "util/desktop/association.h"
#include "util/desktop/freedesktopregistry.h"

namespace kiln {

namespace {
// OpenDesktopRegistry asks the installed factory for a view at each call, or makes a new
// FreedesktopRegistry while the holder is empty.
test::RegistryFactory& Installed() {
  static test::RegistryFactory factory;
  return factory;
}
}  // namespace

std::unique_ptr<RegistryView> OpenDesktopRegistry() {
  if (Installed()) return Installed()();
  return std::make_unique<FreedesktopRegistry>();
}

void test::UseRegistry(RegistryFactory factory) {
  Installed() = std::move(factory);
}

}  // namespace kiln
