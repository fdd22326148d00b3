#include "platform/programicon.h"

#include <QString>

static void InitIconResources() {
  Q_INIT_RESOURCE(icon);
}

namespace kiln {

QIcon ProgramIcon() {
  InitIconResources();
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addFile(QString(":/mainwindow/kilnmark%1.png").arg(size));
  return icon;
}

}  // namespace kiln
