// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells a user who is working elsewhere that a run has stopped: one desktop
// notification through the freedesktop Notifications service on the session
// bus, and a request for attention on the main window. Nothing here ever
// waits: the bus is reached off the GUI thread, and with no bus, no service
// or an error nothing is shown or reported.
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QDBusPendingCallWatcher;
class QWidget;

namespace kiln {

// Makes the connection the notices go through. It runs on a thread of its
// own and may block there; a connection that is not connected means no bus.
using BusOpener = std::function<QDBusConnection()>;

// The desktop's session bus, or none when no session bus is named (see
// desktopnotice.cpp): connecting would then start a bus of its own.
QDBusConnection OpenSessionBus();

class DesktopNotifier final : public QObject {
  Q_OBJECT
 public:
  // window: the one the notice's default action raises and activates.
  // Nothing connects before the first notice.
  explicit DesktopNotifier(QWidget* window, BusOpener open = OpenSessionBus);
  ~DesktopNotifier() override;
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Sends the notice, and asks for attention on the window, only when no
  // window of ours is active. While the connection is still being made the
  // latest notice waits for it and goes out once it is up. False when a
  // window of ours is active or there is no bus to send on. With play the
  // notice also offers "Play", which calls it.
  bool NoticeIfInactive(const QString& summary, const QString& body,
                        std::function<void()> play = {});

 private Q_SLOTS:
  void ActionInvoked(uint id, const QString& actionKey);
  void ActivationToken(uint id, const QString& token);
  void NotificationClosed(uint id, uint reason);

 private:
  struct Notice {
    QString summary;
    QString body;
    std::function<void()> play;
  };
  struct Opening;

  void StartOpening();
  void Opened(const QDBusConnection& bus);
  void Send(const Notice& notice);
  void Answered(QDBusPendingCallWatcher* call, const std::function<void()>& play);

  QPointer<QWidget> window_;
  BusOpener open_;
  std::shared_ptr<Opening> opening_;          // while the connection is being made
  std::optional<QDBusConnection> bus_;        // once it is up
  bool noBus_ = false;                        // once it failed
  std::optional<Notice> waiting_;             // asked for before the bus was up
  QSet<uint> ours_;                           // the notices shown and not yet closed
  QHash<uint, QString> tokens_;               // the activation tokens for our notices
  QHash<uint, std::function<void()>> plays_;  // what "Play" does, for notices offering it
};

}  // namespace kiln
