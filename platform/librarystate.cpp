// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/librarystate.h"

#include <QCoreApplication>
#include <QSettings>

namespace kiln {

void KeepLibraryStateOffDisk() {
  // A character device is no folder, and none can be made in its place:
  // reading finds nothing, and a write ends in an access error before any
  // lock or temporary file is made. Kilnmark's own settings do not go
  // through QSettings.
  const QString nowhere = QStringLiteral("/dev/null");
  for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const auto scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, nowhere);
    }
  }
  // Shaders are compiled again at each start: a few milliseconds for the
  // leak view's two. Mesa reads its switch when the first context is made.
  QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
  qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

}  // namespace kiln
