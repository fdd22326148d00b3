// SPDX-License-Identifier: GPL-3.0-or-later
// kilnmark-leakview MAP PTS
//
// The leak view on its own, for a face that has no window of its own to
// open it in: kilnmark-batch starts it when a display is there.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>

#include "output/leakview/leakwindow.h"
#include "platform/librarystate.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kiln::KeepLibraryStateOffDisk();
  const QStringList args = QApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: kilnmark-leakview MAP PTS\n");
    return 2;
  }
  kiln::LeakWindow window;
  window.Load(QFileInfo(args[1]).fileName().toStdString(), args[1].toStdString(),
              args[2].toStdString());
  window.show();
  return QApplication::exec();
}
