// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cursors.h"

#include <map>

namespace kiln {

namespace {
// Never destroyed: cursors must not outlive the application object.
std::map<int, QCursor>& Table() {
  static auto* table = new std::map<int, QCursor>;
  return *table;
}
}  // namespace

void RegisterCursor(int number, const QCursor& cursor) {
  Table()[number] = cursor;
}

QCursor ProgramCursor(int number) {
  const auto it = Table().find(number);
  return it == Table().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

bool CursorRegistered(int number) {
  return Table().count(number) != 0;
}

}  // namespace kiln
