// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fittotext.h"

#include <QStyle>
#include <algorithm>

namespace kiln {

// Half the growth goes above: a box 17 high at y 10 with a 21-pixel mark becomes 21 high at y 8.
void FitCheckBoxToText(QCheckBox& box) {
  const int mark = box.style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &box);
  const int width = std::max(box.width(), box.sizeHint().width());
  const int height = std::max({box.height(), mark, box.fontMetrics().height()});
  box.setGeometry(box.x(), box.y() - (height - box.height()) / 2, width, height);
}

}  // namespace kiln
