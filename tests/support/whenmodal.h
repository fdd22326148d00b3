// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers a modal window from inside its own event loop, as a person would.
#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace kiln::test {

// Runs the action once, from inside the modal loop, as soon as a window that
// find() returns is visible. The action must close what it was given.
class WhenModal {
 public:
  WhenModal(std::function<QWidget*()> find, std::function<void(QWidget&)> action)
      : find_(std::move(find)), action_(std::move(action)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* window = find_();
      if (!window || !window->isVisible()) return;
      timer_.stop();
      ++runs;
      action_(*window);
    });
    timer_.start(0);
  }
  int runs = 0;

 private:
  std::function<QWidget*()> find_;
  std::function<void(QWidget&)> action_;
  QTimer timer_;
};

// The active modal window of type T (a message box, a chooser, a dialog).
template <class T>
WhenModal WhenShown(std::function<void(T&)> action) {
  return WhenModal(
      [] { return static_cast<QWidget*>(qobject_cast<T*>(QApplication::activeModalWidget())); },
      [action = std::move(action)](QWidget& window) { action(static_cast<T&>(window)); });
}

}  // namespace kiln::test
