// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktopnotice.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMetaObject>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>
#include <QWidget>
#include <utility>

#include "platform/programicon.h"

namespace kiln {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kDefaultAction = "default";
constexpr const char* kPlayAction = "play";
constexpr int kIconSize = 48;
// -1: the server's own time-out for a notice.
constexpr int kServerTimeout = -1;

// The program icon as pixels (the "image-data" hint, iiibiiay): the notice
// shows Kilnmark's own icon whether or not any icon theme knows it.
QVariant IconPixels() {
  const QImage image =
      ProgramIcon().pixmap(kIconSize, kIconSize).toImage().convertToFormat(QImage::Format_RGBA8888);
  QDBusArgument pixels;
  pixels.beginStructure();
  pixels << image.width() << image.height() << static_cast<int>(image.bytesPerLine()) << true << 8
         << 4
         << QByteArray(reinterpret_cast<const char*>(image.constBits()),
                       static_cast<int>(image.sizeInBytes()));
  pixels.endStructure();
  return QVariant::fromValue(pixels);
}

// A session bus is named by the environment or lies at the usual place in
// the runtime folder. Without either the bus library would start one of its
// own (autolaunch), forking and waiting: a desktop without a bus gets no
// notice instead.
bool SessionBusNamed() {
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return !address.startsWith("autolaunch:");
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime) + "/bus").exists();
}

}  // namespace

QDBusConnection OpenSessionBus() {
  if (!SessionBusNamed()) return QDBusConnection(QString());
  return QDBusConnection::sessionBus();
}

// Shared with the thread that makes the connection, which may outlive the
// notifier; the pointer is read on the GUI thread only.
struct DesktopNotifier::Opening {
  QPointer<DesktopNotifier> notifier;
};

DesktopNotifier::DesktopNotifier(QWidget* window, BusOpener open)
    : window_(window), open_(std::move(open)) {}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::StartOpening() {
  opening_ = std::make_shared<Opening>();
  opening_->notifier = this;
  // Connecting registers with the bus and waits for its answer, up to the
  // bus library's time-out of about 25 s on a bus that hangs.
  QThreadPool::globalInstance()->start([opening = opening_, open = open_] {
    const QDBusConnection bus = open();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [opening, bus] {
          if (opening->notifier) opening->notifier->Opened(bus);
        },
        Qt::QueuedConnection);
  });
}

void DesktopNotifier::Opened(const QDBusConnection& bus) {
  opening_.reset();
  if (!bus.isConnected()) {
    noBus_ = true;
    waiting_.reset();
    return;
  }
  bus_ = bus;
  // Any sender: naming the service would make Qt ask the bus for its
  // owner, and wait for the answer.
  bus_->connect(QString(), kPath, kInterface, "ActionInvoked", this,
                SLOT(ActionInvoked(uint, QString)));
  bus_->connect(QString(), kPath, kInterface, "ActivationToken", this,
                SLOT(ActivationToken(uint, QString)));
  bus_->connect(QString(), kPath, kInterface, "NotificationClosed", this,
                SLOT(NotificationClosed(uint, uint)));
  if (waiting_) Send(*std::exchange(waiting_, std::nullopt));
}

bool DesktopNotifier::NoticeIfInactive(const QString& summary, const QString& body,
                                       std::function<void()> play) {
  if (QApplication::activeWindow()) return false;
  if (window_) QApplication::alert(window_);
  if (noBus_) return false;
  if (bus_) {
    Send({summary, body, std::move(play)});
    return true;
  }
  waiting_ = Notice{summary, body, std::move(play)};
  if (!opening_) StartOpening();
  return true;
}

void DesktopNotifier::Send(const Notice& notice) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  QVariantMap hints;
  hints.insert("desktop-entry", QString("kilnmark"));
  hints.insert("image-data", IconPixels());
  QStringList actions{kDefaultAction, "Show Kilnmark"};
  if (notice.play) actions << kPlayAction << "Play";
  call << QString("Kilnmark") << 0u << QString("kilnmark") << notice.summary << notice.body
       << actions << hints << kServerTimeout;
  auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call), this);
  connect(
      watcher, &QDBusPendingCallWatcher::finished, this,
      [this, play = notice.play](QDBusPendingCallWatcher* answered) { Answered(answered, play); });
}

void DesktopNotifier::Answered(QDBusPendingCallWatcher* call, const std::function<void()>& play) {
  const QDBusPendingReply<uint> reply = *call;
  if (reply.isValid()) {
    ours_.insert(reply.value());
    if (play) plays_.insert(reply.value(), play);
  }
  call->deleteLater();
}

void DesktopNotifier::ActivationToken(uint id, const QString& token) {
  if (ours_.contains(id)) tokens_.insert(id, token);
}

void DesktopNotifier::ActionInvoked(uint id, const QString& actionKey) {
  if (!ours_.contains(id)) return;
  if (actionKey == kPlayAction) {
    // Taken first: what Play does may start a run that sends a notice.
    if (const std::function<void()> play = plays_.take(id)) play();
    return;
  }
  if (actionKey != kDefaultAction || !window_) return;
  // On Wayland a window is raised only with the token the server got for
  // the click; Qt takes it from the environment when it activates.
  const QString token = tokens_.take(id);
  if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
  window_->show();
  window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->raise();
  window_->activateWindow();
}

void DesktopNotifier::NotificationClosed(uint id, uint) {
  ours_.remove(id);
  tokens_.remove(id);
  plays_.remove(id);
}

}  // namespace kiln
