#include "platform/application.h"

#include <exception>

#include "util/errorhook.h"

namespace kiln {

KilnApplication::KilnApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // No display name: the window system would append it to every title.
  setApplicationName("Kilnmark");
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
