// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/resourcepicture.h"

#include <QFile>
#include <QGuiApplication>

namespace kiln {

namespace {
constexpr qreal kDenseRatio = 2.0;

QString DensePicturePath(const QString& path) {
  const qsizetype dot = path.lastIndexOf('.');
  // A last dot before the last slash belongs to a folder, and both are -1 when absent: "a.b/c"
  // becomes "a.b/c@2x".
  if (dot <= path.lastIndexOf('/')) return path + "@2x";
  return path.left(dot) + "@2x" + path.mid(dot);
}
}  // namespace

QPixmap ResourcePicture(const QString& path) {
  if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
    const QString dense = DensePicturePath(path);
    if (QFile::exists(dense)) {
      QPixmap picture(dense);
      // A 64-pixel file then lays out as 32 wide instead of at double size.
      picture.setDevicePixelRatio(kDenseRatio);
      return picture;
    }
  }
  return QPixmap(path);
}

}  // namespace kiln
