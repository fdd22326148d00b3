#include "platform/heldinput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "util/eventpump.h"

namespace kiln {

namespace {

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

// ExcludeUserInputEvents keeps the window system's input queued, but input
// that reaches us as a posted or sent event would still be handled. While it
// lives, this holds such input back and posts it again when it goes, in its
// order, so the caller's next pump handles it as if the thread had blocked.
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

  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (IsDragAndDrop(event->type())) {
      // A drop cannot wait for the pump: its drag is over by then. It is
      // refused, as a window that is not answering would refuse it.
      event->ignore();
      return true;
    }
    if (!IsUserInput(event->type())) return false;
    held_.emplace_back(QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone()));
    return true;
  }

 private:
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

}  // namespace

void InstallInputHolder() {
  SetInputHolder([]() -> std::unique_ptr<InputHold> {
    if (!QCoreApplication::instance()) return nullptr;
    return std::make_unique<HeldUserInput>();
  });
}

}  // namespace kiln
