// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program-wide cursor table: cursors registered under a number.
#include <QCursor>

namespace kiln {

// Replaces whatever was registered under the number before.
void RegisterCursor(int number, const QCursor& cursor);
// The registered cursor, or the arrow when the number holds none.
QCursor ProgramCursor(int number);
bool CursorRegistered(int number);

}  // namespace kiln
