// SPDX-License-Identifier: GPL-3.0-or-later
// RunAndWait inside a running application: windows keep painting while a
// tool runs, but user input waits for the caller's next event pump.

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>

#include "fixtures/standin_fixture.h"
#include "platform/heldinput.h"
#include "support/programfolder.h"
#include "util/base/files.h"
#include "util/face/eventpump.h"
#include "util/process/process.h"

namespace kiln::test {
namespace {

// A window whose paints are seen by the test; holds one button to click.
class ProbeWindow : public QWidget {
 public:
  ProbeWindow() {
    button = new QPushButton("Abort", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    resize(240, 120);
  }
  std::function<void()> onPaint;
  QPushButton* button;
  int clicks = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (onPaint) onPaint();
    QPainter(this).fillRect(rect(), Qt::white);
  }
};

void PostClick(QWidget* target) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  const QPointF global = target->mapToGlobal(at);
  QCoreApplication::postEvent(
      target, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier));
  QCoreApplication::postEvent(
      target, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier));
}

void PostSpaceKey(QWidget* target) {
  QCoreApplication::postEvent(target,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
  QCoreApplication::postEvent(
      target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
}

class RunAndWaitGui : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallStandin(folder.Dir());
    // The tool runs until the test lets it go by writing "go"; its artefact
    // appears only as it ends, so a check that finds none ran while it ran.
    WriteStandinControl(folder.Dir(), {{"qbsp.wait_for", "go"}, {"qbsp.create", "bsp"}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.button->setFocus();
    PumpEvents();
  }

  bool ToolStillRunning() const { return !FileExists(folder.Path("castle.bsp")); }

  TempProgramFolder folder;
  ProbeWindow window;
};

TEST_F(RunAndWaitGui, PaintsAreServedWhileQueuedInputWaitsForThePump) {
  const struct {
    const char* how;
    std::function<void(QPushButton*)> queue;
  } inputs[] = {
      {"posted mouse click", [](QPushButton* b) { PostClick(b); }},
      {"posted key press", [](QPushButton* b) { PostSpaceKey(b); }},
      {"QTest click sent during the wait",
       [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
  };
  // The tool is let go once a paint has been served.
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.how);
    DeleteFile(folder.Path("castle.bsp"));
    DeleteFile(folder.Path("go"));
    window.clicks = 0;
    int paintsWhileRunning = 0;
    window.onPaint = [&] {
      if (!ToolStillRunning()) return;
      ++paintsWhileRunning;
      WriteFile(folder.Path("go"), "");
    };
    bool inputQueuedWhileRunning = false;
    QTimer::singleShot(0, &window, [&] {
      inputQueuedWhileRunning = ToolStillRunning();
      input.queue(window.button);
      window.update();  // a repaint request, as an expose would bring
    });

    ASSERT_TRUE(RunAndWait("qbsp castle.map"));
    EXPECT_FALSE(ToolStillRunning());
    EXPECT_TRUE(inputQueuedWhileRunning) << "the timer did not run during the wait";
    EXPECT_GE(paintsWhileRunning, 1);
    EXPECT_EQ(window.clicks, 0) << "input was handled during the wait";

    PumpEvents();
    EXPECT_EQ(window.clicks, 1) << "input queued during the wait was lost";
    window.onPaint = nullptr;
  }
}

TEST_F(RunAndWaitGui, AMarkedControlActsDuringTheWaitWhileOtherInputWaits) {
  auto* other = new QPushButton("other", &window);
  other->show();
  int otherClicks = 0;
  QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
  MarkActsDuringWait(window.button);
  const struct {
    const char* how;
    std::function<void(QPushButton*)> press;
  } presses[] = {
      {"posted click", [](QPushButton* b) { PostClick(b); }},
      {"posted Space", [](QPushButton* b) { PostSpaceKey(b); }},
      {"QTest click", [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
      // A press on it let go elsewhere is the button's own business: no click.
      {"pressed, released outside",
       [](QPushButton* b) {
         QTest::mousePress(b, Qt::LeftButton);
         QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
       }},
  };
  const int expected[] = {1, 1, 1, 0};
  for (std::size_t i = 0; i < std::size(presses); ++i) {
    SCOPED_TRACE(presses[i].how);
    DeleteFile(folder.Path("castle.bsp"));
    DeleteFile(folder.Path("go"));
    window.clicks = 0;
    otherClicks = 0;
    int clicksDuringWait = -1;
    QTimer::singleShot(0, &window, [&] {
      PostClick(other);
      QTest::mouseClick(other, Qt::LeftButton);
      presses[i].press(window.button);
      // Queued behind the posted input, so it runs once that was handled.
      QTimer::singleShot(0, &window, [&] {
        clicksDuringWait = window.clicks;
        WriteFile(folder.Path("go"), "");
      });
    });
    ASSERT_TRUE(RunAndWait("qbsp castle.map"));
    EXPECT_EQ(clicksDuringWait, expected[i]);
    EXPECT_EQ(otherClicks, 0) << "an unmarked control acted during the wait";
    PumpEvents();
    EXPECT_EQ(window.clicks, expected[i]) << "a marked control's input came back at the pump";
    EXPECT_EQ(otherClicks, 2) << "held input was lost";
  }
}

// A window marked to act during the wait takes all its input at once, typing
// and clicks, in its children and in the windows it opened (a popup's);
// unmarked again, its input waits like the rest.
TEST_F(RunAndWaitGui, AMarkedWindowTakesAllItsInputDuringTheWait) {
  QWidget acting;
  auto* field = new QLineEdit(&acting);
  acting.show();
  // A window of its own that the marked one opened.
  QWidget opened(&acting, Qt::Tool);
  auto* button = new QPushButton("Copy", &opened);
  int buttonClicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++buttonClicks; });
  opened.show();
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "marked" : "unmarked again");
    MarkWindowActsDuringWait(&acting, marked);
    DeleteFile(folder.Path("castle.bsp"));
    DeleteFile(folder.Path("go"));
    field->clear();
    buttonClicks = 0;
    window.clicks = 0;
    QString typedDuringWait;
    int clicksDuringWait = -1;
    QTimer::singleShot(0, &window, [&] {
      QTest::keyClicks(field, "ab");
      PostSpaceKey(field);
      PostClick(button);
      QTest::mouseClick(window.button, Qt::LeftButton);
      QTimer::singleShot(0, &window, [&] {
        typedDuringWait = field->text();
        clicksDuringWait = buttonClicks;
        WriteFile(folder.Path("go"), "");
      });
    });
    ASSERT_TRUE(RunAndWait("qbsp castle.map"));
    EXPECT_EQ(typedDuringWait, marked ? "ab " : "");
    EXPECT_EQ(clicksDuringWait, marked ? 1 : 0);
    PumpEvents();
    EXPECT_EQ(field->text(), "ab ") << "input was lost";
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(window.clicks, 1) << "the other window's input was lost";
  }
}

TEST_F(RunAndWaitGui, InputForAWindowGoneDuringTheWaitIsDropped) {
  auto* doomed = new QPushButton("doomed", &window);
  doomed->show();
  int doomedClicks = 0;
  QObject::connect(doomed, &QPushButton::clicked, [&] { ++doomedClicks; });
  bool goneWhileRunning = false;
  QTimer::singleShot(0, &window, [&] {
    PostClick(doomed);
    QTest::mouseClick(doomed, Qt::LeftButton);
    // Later, in a pass of its own, as a user closing a window would.
    QTimer::singleShot(0, &window, [&] {
      goneWhileRunning = ToolStillRunning();
      delete doomed;
      WriteFile(folder.Path("go"), "");
    });
  });
  ASSERT_TRUE(RunAndWait("qbsp castle.map"));
  EXPECT_TRUE(goneWhileRunning);
  PumpEvents();
  EXPECT_EQ(doomedClicks, 0);
  // The rest of the window still takes input normally.
  QTest::mouseClick(window.button, Qt::LeftButton);
  EXPECT_EQ(window.clicks, 1);
}

// Drags text onto the field by the events a drag brings; true when the
// field took the drag.
bool DropText(QLineEdit* field, const QString& text) {
  QMimeData data;
  data.setText(text);
  const QPointF at(field->width() - 2, field->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(field, &enter);
  QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(field, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(field, &drop);
  return enter.isAccepted() && drop.isAccepted();
}

TEST_F(RunAndWaitGui, ADropDuringTheWaitIsRefusedAndChangesNothing) {
  // The map field is read again by later stages: a drop while a tool runs
  // must not change the map they compile.
  auto* field = new QLineEdit("castle.map", &window);
  field->setAcceptDrops(true);
  field->show();
  bool droppedWhileRunning = true;
  bool tookTheDrag = true;
  QTimer::singleShot(0, &window, [&] {
    droppedWhileRunning = ToolStillRunning();
    tookTheDrag = DropText(field, "tower.map");
    WriteFile(folder.Path("go"), "");
  });
  ASSERT_TRUE(RunAndWait("qbsp castle.map"));
  EXPECT_TRUE(droppedWhileRunning);
  EXPECT_FALSE(tookTheDrag) << "the drag was accepted during the wait";
  PumpEvents();
  EXPECT_EQ(field->text(), "castle.map");

  // Outside a wait the same drop lands, so the one above was really refused.
  EXPECT_TRUE(DropText(field, "tower.map"));
  EXPECT_NE(field->text(), "castle.map");
}

TEST_F(RunAndWaitGui, TheWaitSleepsUntilTheToolEnds) {
  // A polling loop wakes the event loop over and over; waiting on the tool
  // wakes it a handful of times in a whole second. (What the wait costs in
  // processor time is measured by bench/process_bench.)
  WriteStandinControl(folder.Dir(), {{"qbsp.sleep_ms", "1000"}, {"qbsp.create", "bsp"}});
  auto* dispatcher = QAbstractEventDispatcher::instance();
  ASSERT_NE(dispatcher, nullptr);
  int wakeUps = 0;
  const QMetaObject::Connection counting =
      QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
  const ToolEnd ran = RunAndWait("qbsp castle.map");
  QObject::disconnect(counting);
  ASSERT_TRUE(ran);
  EXPECT_FALSE(ToolStillRunning());
  EXPECT_LT(wakeUps, 20) << "event-loop wake-ups during a 1 s wait";
}

TEST_F(RunAndWaitGui, ToolsThatEndAtOnceDoNotHangTheWait) {
  // The tool may be gone before the wait starts watching it.
  WriteStandinControl(folder.Dir(), {});
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(RunAndWait("qbsp castle.map")) << i;
  EXPECT_EQ(ReadStandinCalls(folder.Dir()).size(), 30u);
  EXPECT_FALSE(RunAndWait("nosuchtool castle.map"));
}

}  // namespace
}  // namespace kiln::test
