// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/application.h"

#include <exception>

#include "platform/heldinput.h"
#include "platform/librarystate.h"
#include "platform/programicon.h"
#include "util/face/errorhook.h"

namespace kiln {

KilnApplication::KilnApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // No display name: the window system would append it to every title.
  setApplicationName("Kilnmark");
  // Names kilnmark.desktop, so a Wayland dock shows the entry's icon and name.
  setDesktopFileName("kilnmark");
  // Every window without an icon of its own (the main window, output
  // windows, dialogs, message boxes) shows the program's.
  setWindowIcon(ProgramIcon());
  InstallInputHolder();
  KeepLibraryStateOffDisk();
}

bool KilnApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ReportError(error);
  }
  return true;
}

}  // namespace kiln
