#pragma once
// Finds the captions of a form that do not fit the place they were designed
// for: a button or check box narrower than its text, a label running out of
// its container or into a neighbouring control.
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

namespace kiln::test {

inline std::vector<std::string> ClippedCaptions(const QWidget& form) {
  std::vector<std::string> clipped;
  const auto name = [](const QWidget* w) { return w->objectName().toStdString(); };
  for (const QCheckBox* box : form.findChildren<QCheckBox*>()) {
    if (box->sizeHint().width() > box->width()) {
      clipped.push_back(name(box) + " is narrower than its text");
    }
  }
  // A push button's size hint holds the style's minimum width; what must fit
  // is its picture and its text.
  for (const QPushButton* button : form.findChildren<QPushButton*>()) {
    QString text = button->text();
    text.remove('&');
    const int picture = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    if (button->fontMetrics().horizontalAdvance(text) + picture + 8 > button->width()) {
      clipped.push_back(name(button) + " is narrower than its text");
    }
  }
  for (const QLabel* label : form.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || label->wordWrap() || !label->parentWidget()) continue;
    const QRect place(label->pos(), label->sizeHint());
    if (!label->parentWidget()->rect().contains(place)) {
      clipped.push_back(name(label) + " runs out of " + name(label->parentWidget()));
    }
    for (const QWidget* sibling :
         label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      const bool control = qobject_cast<const QLineEdit*>(sibling) ||
                           qobject_cast<const QAbstractSpinBox*>(sibling) ||
                           qobject_cast<const QAbstractButton*>(sibling);
      if (control && sibling->geometry().intersects(place)) {
        clipped.push_back(name(label) + " runs into " + name(sibling));
      }
    }
  }
  return clipped;
}

}  // namespace kiln::test
