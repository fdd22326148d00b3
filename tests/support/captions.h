// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds the captions of a form that do not fit the place they were designed
// for: a button or check box narrower than its text, a label or check box
// running out of its container or into a neighbouring control.
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace kiln::test {

namespace captions_detail {
inline std::string Name(const QWidget* w) {
  return w->objectName().toStdString();
}

// What a caption of the given place must stay clear of: its container's
// edges and the controls beside it.
inline void CheckPlace(const QWidget& captioned, const QRect& place,
                       std::vector<std::string>& clipped) {
  const QWidget* parent = captioned.parentWidget();
  if (!parent->rect().contains(place)) {
    clipped.push_back(Name(&captioned) + " runs out of " + Name(parent));
  }
  for (const QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const bool control = qobject_cast<const QLineEdit*>(sibling) ||
                         qobject_cast<const QAbstractSpinBox*>(sibling) ||
                         qobject_cast<const QAbstractButton*>(sibling);
    if (control && sibling != &captioned && sibling->isVisibleTo(parent) &&
        sibling->geometry().intersects(place)) {
      clipped.push_back(Name(&captioned) + " runs into " + Name(sibling));
    }
  }
}
}  // namespace captions_detail

inline std::vector<std::string> ClippedCaptions(const QWidget& form) {
  using captions_detail::CheckPlace;
  using captions_detail::Name;
  std::vector<std::string> clipped;
  for (const QCheckBox* box : form.findChildren<QCheckBox*>()) {
    if (box->sizeHint().width() > box->width()) {
      clipped.push_back(Name(box) + " is narrower than its text");
    }
    const int mark = box->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, box);
    if (std::max(mark, box->fontMetrics().height()) > box->height()) {
      clipped.push_back(Name(box) + " is lower than its text");
    }
    CheckPlace(*box, box->geometry(), clipped);
  }
  // A push button's size hint holds the style's minimum width; what must fit
  // is its picture and its text.
  for (const QPushButton* button : form.findChildren<QPushButton*>()) {
    QString text = button->text();
    text.remove('&');
    const int picture = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    if (button->fontMetrics().horizontalAdvance(text) + picture + 8 > button->width()) {
      clipped.push_back(Name(button) + " is narrower than its text");
    }
    if (button->fontMetrics().height() + 4 > button->height()) {
      clipped.push_back(Name(button) + " is lower than its text");
    }
  }
  for (const QLabel* label : form.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || label->wordWrap() || !label->parentWidget()) continue;
    CheckPlace(*label, QRect(label->pos(), label->sizeHint()), clipped);
  }
  return clipped;
}

}  // namespace kiln::test
