// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog's drifting background and its exception notice.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>
#include <stdexcept>

#include "prefs/prefsunit.h"
#include "support/findcontrol.h"
#include "support/prefsprobe.h"
#include "support/programfolder.h"
#include "support/scripteddialogs.h"
#include "util/face/errorhook.h"

namespace kiln {
namespace {

using test::ScriptedDialogs;
using test::TempProgramFolder;

// The timer that drifts the background.
QTimer& BackTimer(const Tprefs& dialog) {
  return *test::Find<QTimer>(dialog, "backtimer");
}

// The client area's pixel at (x, y) must be the back buffer's pixel at
// (x + ScrollX, y + ScrollY). Checked over a strip between the panels and the
// buttons and the strip above the first panel, where nothing covers the background.
// What is read is the window's backing store as it stands, not a fresh
// rendering: a tick that left its paint for later shows the old offsets.
void ExpectClientShowsShiftedBuffer(Tprefs& dialog) {
  const QImage shown =
      dialog.screen()->grabWindow(dialog.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage& buffer = Background(dialog).Buffer();
  ASSERT_EQ(shown.size(), QSize(627, 678));
  int differing = 0;
  int compared = 0;
  auto check = [&](int x, int y) {
    ++compared;
    if (shown.pixel(x, y) !=
        buffer.pixel(x + Background(dialog).ScrollX(), y + Background(dialog).ScrollY()))
      ++differing;
  };
  for (int y = 0; y < 292; ++y) {
    for (int x = 506; x < 530; ++x) check(x, y);
  }
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 627; ++x) check(x, y);
  }
  EXPECT_EQ(differing, 0) << "of " << compared << " pixels, at offsets ("
                          << Background(dialog).ScrollX() << ", " << Background(dialog).ScrollY()
                          << ")";
}

TEST(PrefsBackground, TileIsTheDesignedSixtyFourSquareEmblem) {
  TempProgramFolder folder;
  Tprefs dialog;
  const QImage tile = Background(dialog).Tile().toImage();
  ASSERT_EQ(tile.size(), QSize(64, 64));
  EXPECT_EQ(tile.pixelColor(0, 0), QColor(Qt::black));
  const QColor centre = tile.pixelColor(32, 34);
  EXPECT_GT(centre.red(), 0);
  EXPECT_GT(centre.red(), 2 * centre.green());
  // Stored with a 16-colour palette, and not a flat picture: a wrong offset
  // shows in the picture comparisons.
  const QImage stored(":/BITMAP_20");
  EXPECT_EQ(stored.colorCount(), 16);
  std::set<QRgb> used;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) used.insert(tile.pixel(x, y));
  }
  EXPECT_GT(used.size(), 4u);
}

TEST(PrefsBackground, CreationStartsTimerAtZeroWithBufferOneTileLargerThanTheFrame) {
  TempProgramFolder folder;
  Tprefs dialog;
  EXPECT_EQ(Background(dialog).ScrollX(), 0);
  EXPECT_EQ(Background(dialog).ScrollY(), 0);
  EXPECT_TRUE(BackTimer(dialog).isActive());
  EXPECT_EQ(BackTimer(dialog).interval(), 100);
  EXPECT_EQ(Background(dialog).Buffer().size(), dialog.frameGeometry().size() + QSize(64, 64));
  EXPECT_TRUE(ErrorHookOwnedBy(&dialog));
  EXPECT_EQ(Tprefs::Current(), &dialog);
}

TEST(PrefsBackground, ClientAreaShowsTheBufferAtTheOffsets) {
  TempProgramFolder folder;
  Tprefs dialog;
  BackTimer(dialog).stop();  // ticks are driven here, not by the clock
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  {
    SCOPED_TRACE("before the first tick");
    ExpectClientShowsShiftedBuffer(dialog);
  }
  for (int ticks : {1, 10, 62}) {  // 1, 11 and 73 ticks: past a wrap of both offsets
    for (int i = 0; i < ticks; ++i) Tick(dialog);
    SCOPED_TRACE(testing::Message() << "after more ticks: " << ticks);
    ExpectClientShowsShiftedBuffer(dialog);
  }
  EXPECT_EQ(Background(dialog).ScrollX(), 73 % 64);
  EXPECT_EQ(Background(dialog).ScrollY(), 64 - (73 - 1) % 64);
}

TEST(PrefsBackground, FormPaintDrawsTheBufferAtMinusTheOffsetsIntoTheArea) {
  TempProgramFolder folder;
  Tprefs dialog;
  const QImage& buffer = Background(dialog).Buffer();
  for (int ticks : {0, 5, 64}) {
    for (int i = 0; i < ticks; ++i) Tick(dialog);
    QImage target(200, 150, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    dialog.FormPaint(painter, target.rect());
    painter.end();
    EXPECT_EQ(target,
              buffer.copy(Background(dialog).ScrollX(), Background(dialog).ScrollY(), 200, 150))
        << "at offsets (" << Background(dialog).ScrollX() << ", " << Background(dialog).ScrollY()
        << ")";
  }
}

TEST(PrefsBackground, BufferIsTiledFromTheOriginAcrossItsWholeSize) {
  TempProgramFolder folder;
  Tprefs dialog;
  Background(dialog).Resize(640, 434);  // 704x498: the twelfth column is clipped away
  const QImage& buffer = Background(dialog).Buffer();
  const QImage tile = Background(dialog).Tile().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(buffer.size(), QSize(704, 498));
  int differing = 0;
  for (int y = 0; y < buffer.height(); ++y) {
    for (int x = 0; x < buffer.width(); ++x) {
      if (buffer.pixel(x, y) != tile.pixel(x % 64, y % 64)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(PrefsBackground, FailedSizingIsQuietKeepsTheBufferAndALaterResizeRetiles) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  Tprefs dialog;
  const QImage before = Background(dialog).Buffer();
  // Far beyond what an image can hold: the sizing fails before anything is allocated.
  Background(dialog).Resize(100'000'000, 10);
  EXPECT_TRUE(Background(dialog).Buffer() == before);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(BackTimer(dialog).isActive());

  Background(dialog).Resize(700, 500);
  EXPECT_EQ(Background(dialog).Buffer().size(), QSize(764, 564));
  const QImage tile = Background(dialog).Tile().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage& after = Background(dialog).Buffer();
  EXPECT_EQ(after.copy(640, 512, 64, 52), tile.copy(0, 0, 64, 52));
}

TEST(PrefsBackground, MissingTileLeavesABlackBufferAndStillTicks) {
  TempProgramFolder folder;
  Tprefs dialog;
  Background(dialog).LoadTile("NO_SUCH_TILE");
  EXPECT_TRUE(Background(dialog).Tile().isNull());
  const QImage& buffer = Background(dialog).Buffer();
  ASSERT_EQ(buffer.size(), dialog.frameGeometry().size());
  EXPECT_EQ(buffer.pixelColor(10, 10), QColor(Qt::black));
  Tick(dialog);
  EXPECT_EQ(Background(dialog).ScrollX(), 0);
  EXPECT_EQ(Background(dialog).ScrollY(), 0);
}

// ---------------------------------------------------------------- the exception notice

struct Offsets {
  int x = 0;
  int y = 0;
  bool operator==(const Offsets&) const = default;
};
Offsets OffsetsOf(const Tprefs& d) {
  return {Background(d).ScrollX(), Background(d).ScrollY()};
}

// Another window whose own event handler fails. (Raised straight from its
// handler: Qt's button and mouse code do not clean up what they hold when an
// error passes through them.)
class FailingWindow : public QWidget {
 public:
  static constexpr QEvent::Type kFail = QEvent::User;
  bool event(QEvent* e) override {
    if (e->type() == kFail) throw std::runtime_error("disk on fire");
    return QWidget::event(e);
  }
};

TEST(PrefsExceptionNotice, ErrorInAnyHandlerShowsOneNoticeAndFreezesTheBackground) {
  const struct {
    const char* source;
    std::function<void(Tprefs&, QWidget&)> raise;
  } cases[] = {
      {"a timer's handler",
       [](Tprefs& d, QWidget&) {
         QTimer::singleShot(0, &d, [] { throw std::runtime_error("disk on fire"); });
       }},
      {"another window's handler",
       [](Tprefs&, QWidget& other) {
         QCoreApplication::postEvent(&other, new QEvent(FailingWindow::kFail));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    FailingWindow other;
    other.show();
    Tprefs dialog;
    Offsets atNotice;
    bool timerStoppedFirst = false;
    dialogs.onMessage = [&](const MessageRequest&) {
      atNotice = OffsetsOf(dialog);
      timerStoppedFirst = !BackTimer(dialog).isActive();
    };
    Offsets later;
    // Once the background has drifted, raise the error; look again after
    // what would be several more ticks, then close.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
      if (Background(dialog).ScrollX() < 2) return;
      watch.stop();
      c.raise(dialog, other);
      QTimer::singleShot(450, &dialog, [&] {
        later = OffsetsOf(dialog);
        dialog.reject();
      });
    });
    watch.start();
    dialog.exec();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (MessageRequest{"Error", "Oops... An exception: disk on fire",
                                                   MsgIcon::Error, MsgButtons::Ok}));
    EXPECT_TRUE(timerStoppedFirst);
    EXPECT_GE(atNotice.x, 2) << "the background was drifting before the error";
    EXPECT_EQ(later, atNotice);
    EXPECT_FALSE(BackTimer(dialog).isActive());
  }
}

TEST(PrefsExceptionNotice, AfterTheDialogIsGoneTheDefaultReportAppliesAndANewDialogDriftsFromZero) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  {
    Tprefs dialog;
    ReportErrorMessage("first");
    EXPECT_FALSE(BackTimer(dialog).isActive());
  }
  EXPECT_EQ(Tprefs::Current(), nullptr);
  QTimer::singleShot(0, [] { throw std::runtime_error("disk on fire"); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.messages.size() >= 2; }));
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].text, "Oops... An exception: first");
  EXPECT_EQ(dialogs.messages[1],
            (MessageRequest{"Kilnmark", "disk on fire.", MsgIcon::Stop, MsgButtons::Ok}));

  Tprefs next;
  EXPECT_EQ(OffsetsOf(next), Offsets{});
  EXPECT_TRUE(BackTimer(next).isActive());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Background(next).ScrollX() >= 2; }));
  EXPECT_EQ(Background(next).ScrollY(), 65 - Background(next).ScrollX());
  ReportErrorMessage("second");
  EXPECT_EQ(dialogs.messages.back().text, "Oops... An exception: second");
}

}  // namespace
}  // namespace kiln
