// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/programicon.h"

#include <QString>

static void InitIconResources() {
  Q_INIT_RESOURCE(icon);
}

namespace kiln {

QIcon ProgramIcon() {
  InitIconResources();
  QIcon icon;
  // Every size the desktop asks for, so that Qt never has to blow a small
  // one up (a 32-pixel title-bar icon at scale 2 is drawn from the 64).
  for (int size : kProgramIconSizes) icon.addFile(QString(":/mainwindow/kilnmark%1.png").arg(size));
  return icon;
}

}  // namespace kiln
