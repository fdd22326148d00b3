// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/heldinput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <utility>
#include <vector>

#include "util/face/eventpump.h"

namespace kiln {

namespace {

constexpr const char* kActsDuringWait = "kilnActsDuringWait";
constexpr const char* kWindowActsDuringWait = "kilnWindowActsDuringWait";

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::NativeGesture:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// A drag that leaves is let through: it changes nothing, and a field a drag
// crossed before the wait must hear that it has gone.
bool IsDragAndDrop(QEvent::Type type) {
  return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

bool IsMouseButton(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// The keys that press a focused button.
bool PressesButton(const QEvent* event) {
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
         key == Qt::Key_Select;
}

bool ActsDuringWait(const QWidget* widget) {
  return widget && widget->isEnabled() && widget->property(kActsDuringWait).toBool();
}

// The widget of ours an input event for a window is about: the window's
// own widget (a popup's chain of parents leads back to its opener).
QWidget* WidgetOf(QObject* receiver) {
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget;
  const auto* window = qobject_cast<QWindow*>(receiver);
  if (!window) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->windowHandle() == window) return top;
  }
  return nullptr;
}

// The widget a mouse event for a window will be handed to.
QWidget* WidgetUnder(QObject* receiver, const QMouseEvent* event) {
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget;
  QWidget* top = WidgetOf(receiver);
  if (!top) return nullptr;
  QWidget* child = top->childAt(event->position().toPoint());
  return child ? child : top;
}

// Inside a window marked to act during the wait, popups it opened included.
bool InActingWindow(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    if (widget->property(kWindowActsDuringWait).toBool()) return true;
  }
  return false;
}

// The window system's input reaches this filter first as an event for the
// window, then for the widget it is handed to; input tests make reaches
// the widget alone. While it lives, this holds all input back but that for
// the controls and windows marked to act during the wait, and posts it again when it
// goes, in its order, so the caller's next pump handles it as if the thread
// had blocked.
class HeldUserInput final : public QObject, public InputHold {
 public:
  HeldUserInput() { QCoreApplication::instance()->installEventFilter(this); }
  ~HeldUserInput() override {
    QCoreApplication::instance()->removeEventFilter(this);
    for (auto& [receiver, event] : held_) {
      if (receiver) QCoreApplication::postEvent(receiver, event.release());
    }
  }
  HeldUserInput(const HeldUserInput&) = delete;
  HeldUserInput& operator=(const HeldUserInput&) = delete;

  bool SortsInput() const override { return true; }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (IsDragAndDrop(event->type())) {
      // A drop cannot wait for the pump: its drag is over by then. It is
      // refused, as a window that is not answering would refuse it.
      event->ignore();
      return true;
    }
    if (!IsUserInput(event->type())) return false;
    if (LetThrough(receiver, event)) return false;
    if (LetGo(receiver, event)) return true;
    held_.emplace_back(QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone()));
    return true;
  }

 private:
  bool LetThrough(QObject* receiver, QEvent* event) {
    if (InActingWindow(WidgetOf(receiver))) return true;
    const QEvent::Type type = event->type();
    if (type == QEvent::Shortcut) return receiver->property(kActsDuringWait).toBool();
    if (IsMouseButton(type)) {
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      // A press on a marked control is followed through to its release,
      // wherever the pointer goes meanwhile, as the button's own grab is.
      const bool through =
          pressing_ || (type != QEvent::MouseMove && ActsDuringWait(WidgetUnder(receiver, mouse)));
      if (through) pressing_ = mouse->buttons() != Qt::NoButton;
      return through;
    }
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease ||
        type == QEvent::ShortcutOverride) {
      QWidget* target = qobject_cast<QWidget*>(receiver);
      if (!target) target = QApplication::focusWidget();
      return PressesButton(event) && ActsDuringWait(target);
    }
    return false;
  }

  // A press on a control that cannot act now (Start during the run) is let
  // go with all up to its release: held, it would act once the run had
  // enabled the control again, and start what the user had just aborted.
  bool LetGo(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!IsMouseButton(type)) return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const bool pressesDisabled =
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        !IsEnabled(WidgetUnder(receiver, mouse));
    if (!lettingGo_ && !pressesDisabled) return false;
    lettingGo_ = mouse->buttons() != Qt::NoButton;
    return true;
  }

  static bool IsEnabled(const QWidget* widget) { return !widget || widget->isEnabled(); }

  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
  bool pressing_ = false;
  bool lettingGo_ = false;
};

}  // namespace

void MarkActsDuringWait(QObject* control, bool acts) {
  control->setProperty(kActsDuringWait, acts);
}

void MarkWindowActsDuringWait(QWidget* window, bool acts) {
  window->setProperty(kWindowActsDuringWait, acts);
}

void InstallInputHolder() {
  SetInputHolder([]() -> std::unique_ptr<InputHold> {
    if (!QCoreApplication::instance()) return nullptr;
    return std::make_unique<HeldUserInput>();
  });
}

}  // namespace kiln
