// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A mouse moved over a widget, with no button held, as the window system sends it.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kiln::test {

inline void MoveOver(QWidget* widget) {
  const QPointF at = widget->rect().center();
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

}  // namespace kiln::test
