// SPDX-License-Identifier: GPL-3.0-or-later
// On a screen scaled by 2 every picture of the forms is drawn from its
// version made for that density, never blown up from the design size, and
// every window keeps its designed look at twice the size.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <string>

#include "about/about.h"
#include "app/mainunit.h"
#include "output/outform.h"
#include "platform/cursors.h"
#include "prefs/prefsunit.h"
#include "support/findcontrol.h"
#include "support/prefsprobe.h"
#include "support/programfolder.h"

namespace kiln::test {
namespace {

// The whole program at scale 2, set before the application starts.
const bool kScaledByTwo = qputenv("QT_SCALE_FACTOR", "2");

using MakeWindow = std::function<std::unique_ptr<QWidget>()>;

const MakeWindow kMain = [] { return std::make_unique<Tmain>(); };
const MakeWindow kPrefs = [] { return std::make_unique<Tprefs>(); };
const MakeWindow kOutput = [] { return std::make_unique<Toutputform>(); };

// Compared pixel for pixel, whatever format each was loaded in. (Premultiplied,
// as a pixmap holds it: a round trip to plain alpha would shift faint pixels.)
QImage Pixels(const QPixmap& picture) {
  return picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Pixels(const char* resource) {
  return QImage(QString::fromLatin1(resource)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Empty when both hold the same pixels; otherwise what differs, readably.
std::string PixelDifference(const QImage& shown, const QImage& expected) {
  if (shown.size() != expected.size()) {
    return "size " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) +
           ", expected " + std::to_string(expected.width()) + "x" +
           std::to_string(expected.height());
  }
  int differing = 0;
  std::string first;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      if (shown.pixel(x, y) == expected.pixel(x, y)) continue;
      if (differing++ == 0) {
        first = std::to_string(x) + "," + std::to_string(y) + " (" +
                QString::number(shown.pixel(x, y), 16).toStdString() + ", expected " +
                QString::number(expected.pixel(x, y), 16).toStdString() + ")";
      }
    }
  }
  return differing ? std::to_string(differing) + " pixels differ, the first at " + first : "";
}

void ExpectDense(const QPixmap& shown, const char* resource) {
  SCOPED_TRACE(resource);
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.devicePixelRatio(), 2.0);
  const QImage expected = Pixels(resource);
  ASSERT_FALSE(expected.isNull()) << "no such picture";
  EXPECT_EQ(PixelDifference(Pixels(shown), expected), "");
}

class HighDensity : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kScaledByTwo);
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0) << "the scale factor did not reach Qt";
  }
  TempProgramFolder folder_;
};

TEST_F(HighDensity, EveryButtonPictureIsItsDenseVersionInEachState) {
  struct Case {
    const char* window;
    MakeWindow make;
    const char* button;
    QIcon::Mode mode;
    const char* picture;
  };
  const Case cases[] = {
      {"main", kMain, "browsebtn", QIcon::Normal, ":/mainwindow/folder@2x.png"},
      {"main", kMain, "browsebtn", QIcon::Disabled, ":/mainwindow/folder_grey@2x.png"},
      {"main", kMain, "Quakerunbtn", QIcon::Normal, ":/mainwindow/emblem@2x.png"},
      {"main", kMain, "Quakerunbtn", QIcon::Disabled, ":/mainwindow/emblem_grey@2x.png"},
      {"main", kMain, "viewqbsp", QIcon::Normal, ":/mainwindow/stage_qbsp@2x.png"},
      {"main", kMain, "viewqbsp", QIcon::Disabled, ":/mainwindow/stage_qbsp_grey@2x.png"},
      {"main", kMain, "viewlight", QIcon::Normal, ":/mainwindow/stage_light@2x.png"},
      {"main", kMain, "viewlight", QIcon::Disabled, ":/mainwindow/stage_light_grey@2x.png"},
      {"main", kMain, "viewvis", QIcon::Normal, ":/mainwindow/stage_vis@2x.png"},
      {"main", kMain, "viewvis", QIcon::Disabled, ":/mainwindow/stage_vis_grey@2x.png"},
      {"main", kMain, "startbtn", QIcon::Normal, ":/mainwindow/sunburst@2x.png"},
      {"main", kMain, "startbtn", QIcon::Disabled, ":/mainwindow/sunburst_grey@2x.png"},
      {"main", kMain, "prefbtn", QIcon::Normal, ":/mainwindow/wand@2x.png"},
      {"main", kMain, "prefbtn", QIcon::Disabled, ":/mainwindow/wand_grey@2x.png"},
      {"main", kMain, "abortbtn", QIcon::Normal, ":/mainwindow/abort@2x.png"},
      {"main", kMain, "abortbtn", QIcon::Disabled, ":/mainwindow/abort_grey@2x.png"},
      {"preferences", kPrefs, "qbspbrowse", QIcon::Normal, ":/prefs/browse@2x.png"},
      {"preferences", kPrefs, "qbspbrowse", QIcon::Disabled, ":/prefs/browse_disabled@2x.png"},
      {"preferences", kPrefs, "quakebrwsbtn", QIcon::Normal, ":/prefs/browse@2x.png"},
      {"preferences", kPrefs, "quakebrwsbtn", QIcon::Disabled, ":/prefs/browse_disabled@2x.png"},
      {"output", kOutput, "BitBtn2", QIcon::Normal, ":/outform/diskette@2x.xpm"},
      {"output", kOutput, "BitBtn2", QIcon::Disabled, ":/outform/diskette_grey@2x.xpm"},
      {"output", kOutput, "BitBtn1", QIcon::Normal, ":/outform/close@2x.xpm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.button +
                 (c.mode == QIcon::Disabled ? ", disabled" : ""));
    const std::unique_ptr<QWidget> window = c.make();
    const auto* button = Find<QAbstractButton>(*window, c.button);
    // What the style asks for when it paints the button on this window.
    ExpectDense(button->icon().pixmap(button->iconSize(), button->devicePixelRatioF(), c.mode),
                c.picture);
  }
}

// The OK, Cancel and Help glyphs are the style's own, which carries them at
// 16 and 32 pixels: the 32-pixel drawing, not the 16 blown up.
TEST_F(HighDensity, TheDialogButtonsCarryTheStylesDenseGlyphs) {
  Tprefs dialog;
  for (const QPushButton* button :
       FindAll<QPushButton>(dialog, {"BitBtn3", "BitBtn4", "BitBtn5"})) {
    SCOPED_TRACE(button->objectName().toStdString());
    ASSERT_EQ(button->iconSize(), QSize(16, 16));
    const QPixmap shown = button->icon().pixmap(button->iconSize(), button->devicePixelRatioF());
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    const QImage drawnAt32 = Pixels(button->icon().pixmap(QSize(32, 32), 1.0));
    EXPECT_EQ(PixelDifference(Pixels(shown), drawnAt32), "");
  }
}

TEST_F(HighDensity, TheCompletionMarksAreTheDenseTick) {
  Tmain window;
  for (const QLabel* mark : FindAll<QLabel>(window, {"qcheck", "lcheck", "vcheck"})) {
    SCOPED_TRACE(mark->objectName().toStdString());
    ExpectDense(mark->pixmap(), ":/mainwindow/tick@2x.png");
    EXPECT_EQ(mark->size(), QSize(16, 16)) << "the mark's place changed";
  }
  // A failed tool's cross stands in the tick's place, as dense.
  window.SetMark(Stage::Light, MarkKind::Failed);
  ExpectDense(Find<QLabel>(window, "lcheck")->pixmap(), ":/mainwindow/cross@2x.png");
}

TEST_F(HighDensity, TheLinkCursorIsTheDenseHand) {
  Taboutbox about;
  const QCursor hand = ProgramCursor(kHandCursor);
  ExpectDense(hand.pixmap(), ":/HAND@2x");
  EXPECT_EQ(hand.hotSpot(), QPoint(0, 0));
}

// The tile keeps its 64-pixel design size on the window, so the drift, the
// wraps and the buffer one tile larger than the frame hold as at scale 1,
// with four buffer pixels to each window pixel.
TEST_F(HighDensity, ThePreferencesBackgroundTilesTheDenseTileAtItsDesignedSize) {
  Tprefs dialog;
  ExpectDense(Background(dialog).Tile(), ":/BITMAP_20@2x");
  const QImage& buffer = Background(dialog).Buffer();
  EXPECT_EQ(buffer.devicePixelRatio(), 2.0);
  EXPECT_EQ(buffer.size(), (dialog.frameGeometry().size() + QSize(64, 64)) * 2);
  const QImage tile = Pixels(":/BITMAP_20@2x").convertToFormat(buffer.format());
  // The tile at a grid corner away from the origin, one tile right and down.
  EXPECT_EQ(PixelDifference(buffer.copy(128, 128, 128, 128), tile), "");

  Find<QTimer>(dialog, "backtimer")->stop();  // ticks are driven here
  for (int ticks : {0, 5, 64}) {
    for (int i = 0; i < ticks; ++i) Tick(dialog);
    SCOPED_TRACE(testing::Message() << "at offsets (" << Background(dialog).ScrollX() << ", "
                                    << Background(dialog).ScrollY() << ")");
    EXPECT_LE(Background(dialog).ScrollX(), 63);
    EXPECT_LE(Background(dialog).ScrollY(), 64);
    QImage target(QSize(200, 150) * 2, QImage::Format_RGB32);
    target.setDevicePixelRatio(2);
    target.fill(Qt::white);
    QPainter painter(&target);
    dialog.FormPaint(painter, QRect(0, 0, 200, 150));
    painter.end();
    EXPECT_EQ(PixelDifference(target, buffer.copy(Background(dialog).ScrollX() * 2,
                                                  Background(dialog).ScrollY() * 2, 400, 300)),
              "");
  }
}

TEST_F(HighDensity, EveryWindowKeepsItsDesignedSizeAtTwiceThePixels) {
  const struct {
    const char* name;
    MakeWindow make;
    QSize designed;
  } cases[] = {
      {"main", kMain, QSize(310, 326)},
      {"preferences", kPrefs, QSize(627, 678)},
      {"about", [] { return std::make_unique<Taboutbox>(); }, QSize(424, 360)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QWidget> window = c.make();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), c.designed);
    const QPixmap shown = window->grab();
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_EQ(shown.size(), c.designed * 2);
  }
}

}  // namespace
}  // namespace kiln::test
