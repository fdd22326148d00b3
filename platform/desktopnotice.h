#pragma once
// Tells a user who is working elsewhere that a run has stopped: one desktop
// notification through the freedesktop Notifications service on the session
// bus, and a request for attention on the main window. Nothing here ever
// waits: with no bus, no service or an error nothing is shown or reported.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QDBusConnection;
class QDBusPendingCallWatcher;
class QWidget;

namespace kiln {

class DesktopNotifier final : public QObject {
  Q_OBJECT
 public:
  // window: the one the notice's default action raises and activates.
  // busAddress: where to send; empty for the session bus. Nothing connects
  // before the first notice.
  explicit DesktopNotifier(QWidget* window, QString busAddress = {});
  ~DesktopNotifier() override;
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Sends the notice, and asks for attention on the window, only when no
  // window of ours is active. True when a notice went out.
  bool NoticeIfInactive(const QString& summary, const QString& body);

 private Q_SLOTS:
  void ActionInvoked(uint id, const QString& actionKey);
  void NotificationClosed(uint id, uint reason);

 private:
  void Answered(QDBusPendingCallWatcher* call);
  // The bus, listening for our notices' actions; false when there is none.
  bool Connect(QDBusConnection& bus);

  QPointer<QWidget> window_;
  QString address_;
  QString connectionName_;
  bool listening_ = false;
  QSet<uint> ours_;  // the notices shown and not yet closed
};

}  // namespace kiln
