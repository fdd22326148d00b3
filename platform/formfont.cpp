#include "platform/formfont.h"

#include <QStringList>

namespace kiln {

QFont FormFont() {
  QFont font;
  font.setStyleHint(QFont::SansSerif);
  font.setFamilies(QStringList{font.defaultFamily()});
  font.setPointSize(7);
  return font;
}

}  // namespace kiln
