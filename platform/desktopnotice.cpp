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
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include "platform/programicon.h"

namespace kiln {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kDefaultAction = "default";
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

int g_connections = 0;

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

DesktopNotifier::DesktopNotifier(QWidget* window, QString busAddress)
    : window_(window), address_(std::move(busAddress)) {}

DesktopNotifier::~DesktopNotifier() {
  if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

bool DesktopNotifier::Connect(QDBusConnection& bus) {
  if (!address_.isEmpty() && connectionName_.isEmpty()) {
    connectionName_ = QString("kilnmark-notices-%1").arg(++g_connections);
    bus = QDBusConnection::connectToBus(address_, connectionName_);
  }
  if (!bus.isConnected()) return false;
  if (!listening_) {
    // Any sender: naming the service would make Qt ask the bus for its
    // owner, and wait for the answer.
    bus.connect(QString(), kPath, kInterface, "ActionInvoked", this,
                SLOT(ActionInvoked(uint, QString)));
    bus.connect(QString(), kPath, kInterface, "NotificationClosed", this,
                SLOT(NotificationClosed(uint, uint)));
    listening_ = true;
  }
  return true;
}

bool DesktopNotifier::NoticeIfInactive(const QString& summary, const QString& body) {
  if (QApplication::activeWindow()) return false;
  if (window_) QApplication::alert(window_);
  if (address_.isEmpty() && !SessionBusNamed()) return false;
  QDBusConnection bus =
      address_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName_);
  if (!Connect(bus)) return false;

  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  QVariantMap hints;
  hints.insert("desktop-entry", QString("kilnmark"));
  hints.insert("image-data", IconPixels());
  call << QString("Kilnmark") << 0u << QString("kilnmark") << summary << body
       << QStringList{kDefaultAction, "Show Kilnmark"} << hints << kServerTimeout;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, &DesktopNotifier::Answered);
  return true;
}

void DesktopNotifier::Answered(QDBusPendingCallWatcher* call) {
  const QDBusPendingReply<uint> reply = *call;
  if (reply.isValid()) ours_.insert(reply.value());
  call->deleteLater();
}

void DesktopNotifier::ActionInvoked(uint id, const QString& actionKey) {
  if (!ours_.contains(id) || actionKey != kDefaultAction || !window_) return;
  window_->show();
  window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->raise();
  window_->activateWindow();
}

void DesktopNotifier::NotificationClosed(uint id, uint) {
  ours_.remove(id);
}

}  // namespace kiln
