// The notice when a run stops, against a session bus of the test's own with
// a small notification server on it.
#include "platform/desktopnotice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLineEdit>
#include <QTest>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>
#include <map>
#include <string>
#include <vector>

#include "app/mainunit.h"
#include "support/buildrunfixture.h"
#include "support/scopedenv.h"
#include "support/sessionbus.h"

namespace kiln::test {
namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr int kCapMs = 10000;

struct NotifyCall {
  QString app;
  uint replaces = 0;
  QString icon;
  QString summary;
  QString body;
  QStringList actions;
  QVariantMap hints;
  int timeout = 0;
};

// Answers Notify as a desktop's notification daemon would, and keeps the calls.
class NotificationServer final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  explicit NotificationServer(const std::string& address)
      : bus_(QDBusConnection::connectToBus(QString::fromStdString(address), "server")) {
    registered = bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                 bus_.registerService(kInterface);
  }
  ~NotificationServer() override { QDBusConnection::disconnectFromBus("server"); }

  // A click on the notice (its default action).
  void Click(uint id) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "ActionInvoked");
    signal << id << QString("default");
    bus_.send(signal);
  }

  bool registered = false;
  std::vector<NotifyCall> calls;

 public Q_SLOTS:
  uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints,
              int timeout) {
    calls.push_back({app, replaces, icon, summary, body, actions, hints, timeout});
    return kFirstId + static_cast<uint>(calls.size()) - 1;
  }
  QStringList GetCapabilities() { return {"actions", "body"}; }

 public:
  static constexpr uint kFirstId = 41;

 private:
  QDBusConnection bus_;
};

class DesktopNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus.Address().empty()) GTEST_SKIP() << bus.Problem();
  }
  // No window of ours active, as when the user works in another program:
  // a bare window, no widget of Kilnmark's, takes the focus.
  void NoneActive() {
    elsewhere.show();
    elsewhere.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &elsewhere; }));
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
  }
  QWindow elsewhere;
  SessionBus bus;
};

TEST_F(DesktopNoticeTest, ANoticeWhileNoWindowIsActiveCarriesTheRunsWords) {
  NotificationServer server(bus.Address());
  ASSERT_TRUE(server.registered);
  QWidget window;
  DesktopNotifier notifier(&window, QString::fromStdString(bus.Address()));
  NoneActive();
  EXPECT_TRUE(notifier.NoticeIfInactive("castle.map", "Compilation Complete - No errors"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls.empty(); }, kCapMs));

  ASSERT_EQ(server.calls.size(), 1u);
  const NotifyCall& call = server.calls[0];
  EXPECT_EQ(call.app, "Kilnmark");
  EXPECT_EQ(call.replaces, 0u);
  EXPECT_EQ(call.icon, "kilnmark");
  EXPECT_EQ(call.summary, "castle.map");
  EXPECT_EQ(call.body, "Compilation Complete - No errors");
  ASSERT_GE(call.actions.size(), 2);
  EXPECT_EQ(call.actions[0], "default");
  EXPECT_EQ(call.timeout, -1);
  EXPECT_EQ(call.hints.value("desktop-entry").toString(), "kilnmark");
  // The program icon itself, as pixels.
  ASSERT_TRUE(call.hints.contains("image-data"));
  const QDBusArgument pixels = call.hints.value("image-data").value<QDBusArgument>();
  int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
  bool alpha = false;
  QByteArray data;
  pixels.beginStructure();
  pixels >> width >> height >> stride >> alpha >> bits >> channels >> data;
  pixels.endStructure();
  EXPECT_EQ(width, 48);
  EXPECT_EQ(height, 48);
  EXPECT_TRUE(alpha);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(channels, 4);
  EXPECT_EQ(data.size(), stride * height);
}

TEST_F(DesktopNoticeTest, NoneIsSentWhileAWindowOfOursIsActive) {
  NotificationServer server(bus.Address());
  ASSERT_TRUE(server.registered);
  QWidget window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  DesktopNotifier notifier(&window, QString::fromStdString(bus.Address()));
  EXPECT_FALSE(notifier.NoticeIfInactive("castle.map", "while active"));
  // A later notice arrives after anything sent earlier: only it is there.
  NoneActive();
  EXPECT_TRUE(notifier.NoticeIfInactive("castle.map", "while inactive"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls.empty(); }, kCapMs));
  ASSERT_EQ(server.calls.size(), 1u);
  EXPECT_EQ(server.calls[0].body, "while inactive");
}

TEST_F(DesktopNoticeTest, TheDefaultActionRaisesAndActivatesTheWindow) {
  NotificationServer server(bus.Address());
  ASSERT_TRUE(server.registered);
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.showMinimized();
  DesktopNotifier notifier(&window, QString::fromStdString(bus.Address()));
  NoneActive();
  ASSERT_TRUE(notifier.NoticeIfInactive("castle.map", "Compilation aborted..."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls.empty(); }, kCapMs));
  ASSERT_EQ(QApplication::activeWindow(), nullptr);

  server.Click(NotificationServer::kFirstId);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }, kCapMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, kCapMs));
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());
}

TEST_F(DesktopNoticeTest, NoServiceOrNoBusChangesNothing) {
  QWidget window;
  NoneActive();
  ScriptedDialogs dialogs;
  {
    // A bus that nobody answers notices on: the call fails by itself later.
    DesktopNotifier notifier(&window, QString::fromStdString(bus.Address()));
    EXPECT_TRUE(notifier.NoticeIfInactive("castle.map", "nobody listens"));
    // Once a server is there the same notifier reaches it: the failure left
    // nothing behind that stands in the way.
    NotificationServer server(bus.Address());
    ASSERT_TRUE(server.registered);
    EXPECT_TRUE(notifier.NoticeIfInactive("castle.map", "now heard"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls.empty(); }, kCapMs));
    ASSERT_EQ(server.calls.size(), 1u);
    EXPECT_EQ(server.calls[0].body, "now heard");
  }
  // No bus at that address at all.
  DesktopNotifier nowhere(&window, "unix:path=/nonexistent/kilnmark-bus");
  EXPECT_FALSE(nowhere.NoticeIfInactive("castle.map", "no bus"));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(window.isVisible());
}

// Through the run: the main window sends the notice on the session bus when
// the run stops while no window of ours is active, at its end or at a box.
TEST_F(DesktopNoticeTest, ARunThatStopsWhileNoWindowIsActiveIsNoticed) {
  const struct {
    const char* what;
    std::map<std::string, std::string> tools;
    const char* body;
  } cases[] = {
      {"its end", {{"qbsp.create", "bsp,prt"}}, "Compilation Complete - No errors"},
      {"a box", {}, "Error - No BSP Created, no PTS file created..."},
  };
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.Address());
  NotificationServer server(bus.Address());
  ASSERT_TRUE(server.registered);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.calls.clear();
    BuildRunSetup setup;
    setup.Stages(true, false, false);
    setup.Tools(c.tools);
    Tmain w;
    w.findChild<QLineEdit*>("mapname")->setText("castle.map");
    NoneActive();
    w.startbtnClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls.empty(); }, kCapMs));
    // One notice per stop.
    EXPECT_EQ(server.calls.size(), 1u);
    EXPECT_EQ(server.calls[0].summary, "castle.map");
    EXPECT_EQ(server.calls[0].body, c.body);
  }
}

}  // namespace
}  // namespace kiln::test

#include "desktopnotice_test.moc"
