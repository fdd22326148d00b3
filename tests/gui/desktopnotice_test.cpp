// SPDX-License-Identifier: GPL-3.0-or-later
// The notice when a run stops, against a session bus of the test's own with
// a small notification server on it.
#include "platform/desktopnotice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLineEdit>
#include <QTest>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/mainunit.h"
#include "support/buildrunfixture.h"
#include "support/scopedenv.h"
#include "support/sessionbus.h"
#include "support/waituntil.h"

namespace kiln::test {
namespace {

// Calls seen() when the window is activated.
class WhenActivated final : public QObject {
 public:
  WhenActivated(QWidget& window, std::function<void()> seen) : seen_(std::move(seen)) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) seen_();
    return false;
  }

 private:
  std::function<void()> seen_;
};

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
  void Click(uint id, const QString& action = "default") {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "ActionInvoked");
    signal << id << action;
    bus_.send(signal);
  }
  // What a server on Wayland sends just before a click's ActionInvoked.
  void Token(uint id, const QString& token) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "ActivationToken");
    signal << id << token;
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
  void TearDown() override {
    for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
  }
  // Connections of the test's own, made as the session bus is: off the GUI
  // thread, by the notifier.
  BusOpener BusAt(const std::string& address) {
    const QString name = QString("notices-%1").arg(connections_.size());
    connections_.push_back(name);
    return [address = QString::fromStdString(address), name] {
      return QDBusConnection::connectToBus(address, name);
    };
  }
  QWindow elsewhere;
  SessionBus bus;

 private:
  std::vector<QString> connections_;
};

TEST_F(DesktopNoticeTest, ANoticeWhileNoWindowIsActiveCarriesTheRunsWords) {
  NotificationServer server(bus.Address());
  ASSERT_TRUE(server.registered);
  QWidget window;
  DesktopNotifier notifier(&window, BusAt(bus.Address()));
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
  DesktopNotifier notifier(&window, BusAt(bus.Address()));
  EXPECT_FALSE(notifier.NoticeIfInactive("castle.map", "while active"));
  // A later notice arrives after anything sent earlier: only it is there.
  NoneActive();
  EXPECT_TRUE(notifier.NoticeIfInactive("castle.map", "while inactive"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls.empty(); }, kCapMs));
  ASSERT_EQ(server.calls.size(), 1u);
  EXPECT_EQ(server.calls[0].body, "while inactive");
}

// The click on the notice. On Wayland the server hands the click's
// activation token over just before the action: the window is activated
// with it.
TEST_F(DesktopNoticeTest, TheDefaultActionRaisesAndActivatesTheWindowWithTheClicksToken) {
  ScopedEnv noToken("XDG_ACTIVATION_TOKEN", "");
  NotificationServer server(bus.Address());
  ASSERT_TRUE(server.registered);
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.showMinimized();
  // The environment as Qt finds it when the window is activated.
  QByteArray tokenAtActivation = "none seen";
  WhenActivated activated(window, [&] { tokenAtActivation = qgetenv("XDG_ACTIVATION_TOKEN"); });
  DesktopNotifier notifier(&window, BusAt(bus.Address()));
  NoneActive();
  ASSERT_TRUE(notifier.NoticeIfInactive("castle.map", "Compilation aborted..."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls.empty(); }, kCapMs));
  ASSERT_EQ(QApplication::activeWindow(), nullptr);

  // Another program's notice and its token are not ours.
  server.Token(NotificationServer::kFirstId + 7, "someone-elses");
  server.Token(NotificationServer::kFirstId, "kilnmark-click");
  server.Click(NotificationServer::kFirstId);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }, kCapMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, kCapMs));
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(tokenAtActivation, "kilnmark-click");
}

// A run that found no errors offers "Play" beside the default action; only
// its own notice's Play starts the game, once.
TEST_F(DesktopNoticeTest, PlayIsOfferedWhenAskedForAndStartsTheGameOnce) {
  NotificationServer server(bus.Address());
  ASSERT_TRUE(server.registered);
  QWidget window;
  DesktopNotifier notifier(&window, BusAt(bus.Address()));
  NoneActive();
  int plays = 0;
  ASSERT_TRUE(notifier.NoticeIfInactive("castle.map", "Compilation aborted..."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 1; }, kCapMs));
  ASSERT_TRUE(notifier.NoticeIfInactive("castle.map", "Compilation Complete - No errors",
                                        [&] { ++plays; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 2; }, kCapMs));
  EXPECT_FALSE(server.calls[0].actions.contains("play"));
  EXPECT_EQ(server.calls[1].actions, (QStringList{"default", "Show Kilnmark", "play", "Play"}));

  // Play on the notice that offers none, and on another program's notice.
  server.Click(NotificationServer::kFirstId, "play");
  server.Click(NotificationServer::kFirstId + 7, "play");
  server.Click(NotificationServer::kFirstId + 1, "play");
  EXPECT_TRUE(QTest::qWaitFor([&] { return plays == 1; }, kCapMs));
  server.Click(NotificationServer::kFirstId + 1, "play");
  QTest::qWait(200);
  EXPECT_EQ(plays, 1);
  EXPECT_TRUE(window.isHidden()) << "Play must not raise the window";
}

TEST_F(DesktopNoticeTest, NoServiceOrNoBusChangesNothing) {
  QWidget window;
  NoneActive();
  ScriptedDialogs dialogs;
  {
    // A bus that nobody answers notices on: the notice fails by itself
    // later, or gives way to the next one while the connection is made.
    DesktopNotifier notifier(&window, BusAt(bus.Address()));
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
  DesktopNotifier nowhere(&window, BusAt("unix:path=/nonexistent/kilnmark-bus"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !nowhere.NoticeIfInactive("castle.map", "no bus"); }, kCapMs))
      << "the failed connection was not seen";
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(window.isVisible());
}

// Through the run: the main window sends the notice on the session bus when
// the run stops while no window of ours is active, at its end or at a box.
// The notice of a run that found no errors offers Play, which starts the game
// on the map as the game button does; no other notice offers it.
TEST_F(DesktopNoticeTest, ARunThatStopsWhileNoWindowIsActiveIsNoticed) {
  const struct {
    const char* what;
    std::map<std::string, std::string> tools;
    const char* body;
    bool play;
  } cases[] = {
      {"its end", {{"qbsp.create", "bsp,prt"}}, "Compilation Complete - No errors", true},
      {"a box", {}, "Error - No BSP Created, no PTS file created...", false},
      {"its end, with the warnings and errors the log held",
       {{"qbsp.create", "bsp,prt"},
        {"qbsp.warnings", "30"},
        {"qbsp.pieces", "ERROR: e1.wad not found\\n"}},
       "Compilation Complete - No errors (30 warnings, 1 error)",
       true},
      {"a failed tool",
       {{"qbsp.create", "bsp,prt"}, {"qbsp.exit", "2"}},
       "Compilation Failed - QBSP exited with code 2",
       false},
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
    // One notice per stop: a marker sent after the run on the same
    // connection arrives after anything the run sent.
    QDBusMessage marker = QDBusMessage::createMethodCall(kInterface, kPath, kInterface, "Notify");
    marker << QString("test") << 0u << QString() << QString("marker") << QString() << QStringList()
           << QVariantMap() << -1;
    QDBusConnection::sessionBus().asyncCall(marker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.back().summary == "marker"; }, kCapMs));
    ASSERT_EQ(server.calls.size(), 2u);
    EXPECT_EQ(server.calls[0].summary, "castle.map");
    EXPECT_EQ(server.calls[0].body, c.body);
    EXPECT_EQ(server.calls[0].actions.contains("play"), c.play);
    EXPECT_FALSE(Exists(setup.GameRecord()));
    if (!c.play) continue;

    // The map field as it is when Play is clicked.
    w.findChild<QLineEdit*>("mapname")->setText("keep.map");
    server.Click(NotificationServer::kFirstId, "play");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Exists(setup.GameRecord()); }, kCapMs))
        << "Play started no game";
    std::vector<std::string> game = WaitForRecord(setup.GameRecord());
    ASSERT_FALSE(game.empty());
    game.erase(game.begin());  // its working directory
    EXPECT_EQ(game, (std::vector<std::string>{"-nojoy", "+map", "keep"}));
  }
}

// The session bus as a desktop names it, and the places where none is named:
// there the notifier sends nothing and starts no bus of its own.
TEST_F(DesktopNoticeTest, TheSessionBusIsTheOneTheDesktopNames) {
  // The daemon listens on "bus" in a folder of its own: a runtime folder.
  const std::string prefix = "unix:path=";
  const std::string& address = bus.Address();
  ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
  const std::string busFolder =
      address.substr(prefix.size(), address.find("/bus,") - prefix.size());
  ScopedTempDir empty;
  NotificationServer server(bus.Address());
  ASSERT_TRUE(server.registered);
  const struct {
    const char* what;
    const char* address;  // nullptr: not set
    const char* runtime;  // nullptr: not set
    bool noticed;
  } cases[] = {
      {"nothing set", nullptr, nullptr, false},
      {"a runtime folder without a bus", nullptr, "empty", false},
      {"autolaunch", "autolaunch:", "bus", false},
      // Last: the session bus is one connection for the whole process.
      {"the bus in the runtime folder", nullptr, "bus", true},
  };
  QWidget window;
  NoneActive();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv named("DBUS_SESSION_BUS_ADDRESS", c.address ? c.address : "");
    if (!c.address) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string runtime = !c.runtime                        ? ""
                                : std::string(c.runtime) == "bus" ? busFolder
                                                                  : empty.Path();
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime);
    if (!c.runtime) unsetenv("XDG_RUNTIME_DIR");
    server.calls.clear();
    DesktopNotifier notifier(&window);
    if (c.noticed) {
      EXPECT_TRUE(notifier.NoticeIfInactive("castle.map", c.what));
      ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls.empty(); }, kCapMs));
      EXPECT_EQ(server.calls[0].body, c.what);
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier.NoticeIfInactive("castle.map", c.what); },
                                  kCapMs));
      EXPECT_TRUE(server.calls.empty());
    }
  }
}

// A bus that takes the connection and never answers: the notice waits for
// it off the GUI thread, and nothing else does.
TEST_F(DesktopNoticeTest, ABusThatNeverAnswersHoldsNothingUp) {
  SilentBus silent;
  QWidget window;
  DesktopNotifier notifier(&window, BusAt(silent.Address()));
  NoneActive();
  EXPECT_TRUE(notifier.NoticeIfInactive("castle.map", "first"));
  ASSERT_TRUE(WaitUntil([&] { return silent.Accept(); })) << "no connection was tried";
  EXPECT_TRUE(notifier.NoticeIfInactive("castle.map", "second"));
  // The connection still waits for the bus's answer: neither call waited.
  EXPECT_TRUE(silent.ClientWaits());
  // Once the bus goes, the connection fails and the notices are given up.
  silent.Close();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !notifier.NoticeIfInactive("castle.map", "third"); }, kCapMs));
}

}  // namespace
}  // namespace kiln::test

#include "desktopnotice_test.moc"
