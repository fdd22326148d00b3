// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kilnmark's own icon, for every window that stands on its own.
#include <QIcon>

namespace kiln {

// The sizes the icon is drawn at, in pixels.
inline constexpr int kProgramIconSizes[] = {16, 32, 48, 64, 128, 256};

QIcon ProgramIcon();

}  // namespace kiln
