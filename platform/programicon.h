#pragma once
// Kilnmark's own icon, for every window that stands on its own.
#include <QIcon>

namespace kiln {

QIcon ProgramIcon();

}  // namespace kiln
