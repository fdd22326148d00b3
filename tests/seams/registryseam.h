// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test build's desktop registry, linked in place of the shipped one: the
// freedesktop backend unless a test installs a registry of its own.
#include <functional>
#include <memory>

#include "util/desktop/registryview.h"

namespace kiln::test {

using RegistryFactory = std::function<std::unique_ptr<RegistryView>()>;

// From now on every association walk reads a view the factory makes; an
// empty factory puts the freedesktop backend back.
void UseRegistry(RegistryFactory factory);

}  // namespace kiln::test
