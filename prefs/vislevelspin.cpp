// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/vislevelspin.h"

#include <algorithm>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "util/base/errors.h"
#include "util/base/intparse.h"

namespace kiln {

VisLevelSpin::VisLevelSpin(QWidget* parent) : QSpinBox(parent) {
  setRange(0, 4);
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  lineEdit()->setMaxLength(1);
}

int VisLevelSpin::ReadValue() const {
  try {
    return StrToInt(text().toStdString());
  } catch (const ConvertError&) {
    return minimum();
  }
}

// Any digit or a lone sign may be typed; only an in-range digit is a value.
QValidator::State VisLevelSpin::validate(QString& input, int&) const {
  if (input.isEmpty()) return QValidator::Intermediate;
  if (input.size() > 1) return QValidator::Invalid;
  const QChar c = input.front();
  if (c == '+' || c == '-') return QValidator::Intermediate;
  if (!c.isDigit() || c.unicode() > '9') return QValidator::Invalid;
  const int digit = c.unicode() - '0';
  return digit >= minimum() && digit <= maximum() ? QValidator::Acceptable
                                                  : QValidator::Intermediate;
}

void VisLevelSpin::fixup(QString& input) const {
  if (input.size() == 1 && input.front().isDigit() && input.front().unicode() <= '9') {
    const int digit = input.front().unicode() - '0';
    input = QString::number(std::clamp(digit, minimum(), maximum()));
  }
}

int VisLevelSpin::valueFromText(const QString& text) const {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? value : minimum();
}

void VisLevelSpin::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // The dialog's default button takes it; the text stays as typed.
    event->ignore();
    return;
  }
  QSpinBox::keyPressEvent(event);
}

// Qt's spin box settles a pending text whenever it loses the focus, is hidden
// or its window loses activation. Only a move of the focus inside the window
// may pull a typed value into range; otherwise the text is put back as typed,
// as when the dialog closes on Enter.
template <typename Settle>
void VisLevelSpin::KeepingTypedText(Settle&& settle) {
  const QString typed = lineEdit()->text();
  settle();
  if (lineEdit()->text() != typed) lineEdit()->setText(typed);
}

void VisLevelSpin::focusOutEvent(QFocusEvent* event) {
  const bool insideWindow = event->reason() != Qt::ActiveWindowFocusReason &&
                            event->reason() != Qt::PopupFocusReason && window()->isVisible();
  if (insideWindow) {
    QSpinBox::focusOutEvent(event);
  } else {
    KeepingTypedText([&] { QSpinBox::focusOutEvent(event); });
  }
}

void VisLevelSpin::hideEvent(QHideEvent* event) {
  KeepingTypedText([&] { QSpinBox::hideEvent(event); });
}

void VisLevelSpin::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    KeepingTypedText([&] { QSpinBox::changeEvent(event); });
  } else {
    QSpinBox::changeEvent(event);
  }
}

}  // namespace kiln
