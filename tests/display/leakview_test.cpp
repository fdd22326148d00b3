// SPDX-License-Identifier: GPL-3.0-or-later
// The leak view drawn on a real display: the trail shows red where the
// camera first looks, the keys step along it, the mouse and wheel move it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/map_fixture.h"
#include "output/leakview/leakview.h"
#include "output/leakview/leakwindow.h"
#include "support/programfolder.h"

namespace kiln::test {
namespace {

// Loads a one-room map with a hole, and a trail of points, into a real LeakWindow, then judges the
// view by its camera and by the red pixels in grabbed frames. The fixture writes both files, shows
// the window and waits until it is exposed before a test sends keys, mouse moves or wheel turns.
// kTrail is both what the trace file is written from and what the camera's points and directions
// are checked against. Its last stretch runs from x 264 to x 600, so it passes the hole expected
// at x 272.
const std::vector<QVector3D> kTrail = {
    {0, 0, 64}, {128, 0, 64}, {200, 96, 64}, {264, 96, 64}, {600, 96, 64}};

bool IsTrailRed(QRgb pixel) {
  return qRed(pixel) > 180 && qGreen(pixel) < 70 && qBlue(pixel) < 70;
}

// Red pixels within radius of the picture's middle.
int RedNearMiddle(const QImage& image, int radius) {
  int red = 0;
  const int cx = image.width() / 2;
  const int cy = image.height() / 2;
  // The square is cut to the picture, so a radius of 200 on a low frame reads no pixel outside it.
  // The far edges are left out: radius 40 covers at most 80 by 80 pixels.
  for (int y = std::max(0, cy - radius); y < std::min(image.height(), cy + radius); ++y) {
    for (int x = std::max(0, cx - radius); x < std::min(image.width(), cx + radius); ++x) {
      red += IsTrailRed(image.pixel(x, y)) ? 1 : 0;
    }
  }
  return red;
}

void SendMouse(QWidget* to, QEvent::Type type, int x, int y, Qt::MouseButton button,
               Qt::MouseButtons held) {
  // One point serves as both local and global position. For a move, button is NoButton and held
  // tells what is down. sendEvent delivers before it returns, so the camera can be read straight
  // afterwards.
  QMouseEvent event(type, QPointF(x, y), QPointF(x, y), button, held, Qt::NoModifier);
  QApplication::sendEvent(to, &event);
}

void ExpectAlong(QVector3D forward, QVector3D along) {
  // along is scaled to unit length here, forward must already have it. Their product is then the
  // cosine of the angle, and 0.999 allows about two and a half degrees.
  EXPECT_GT(QVector3D::dotProduct(forward, along.normalized()), 0.999f)
      << "looks along (" << forward.x() << " " << forward.y() << " " << forward.z() << ")";
}

class LeakViewDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(folder_.Path("castle.map"), RoomMap(Wall::PlusX));
    std::string pts;
    for (const auto& p : kTrail) {
      pts +=
          std::to_string(p.x()) + " " + std::to_string(p.y()) + " " + std::to_string(p.z()) + "\n";
    }
    WriteFile(folder_.Path("castle.pts"), pts);
    window_.Load("castle.map", folder_.Path("castle.map"), folder_.Path("castle.pts"));
    window_.resize(800, 520);
    window_.show();
    // A failure here ends SetUp, and GoogleTest then skips the test body, so no test runs with
    // view_ still null.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    view_ = window_.View();
    QApplication::setActiveWindow(&window_);
    view_->setFocus();
  }

  QImage Frame() {
    // Handles queued events first, so that a repaint asked for with update() is not still pending
    // when the picture is taken.
    QApplication::processEvents();
    return view_->grabFramebuffer();
  }

  TempProgramFolder folder_;
  // Declared after folder_ and so destroyed before it, while the map and trace files still exist.
  LeakWindow window_;
  LeakView* view_ = nullptr;
};

TEST_F(LeakViewDrawing, OpensAtTheTrailStartLookingAlongTheRedTrail) {
  EXPECT_EQ(window_.windowTitle(), "Leak in castle.map");
  EXPECT_EQ(window_.HoleLine(), "The hole: (272 96 64), nearest brush on line 5 of castle.map");
  const QImage first = Frame();
  std::printf("renderer: %s\n", view_->Renderer().toUtf8().constData());
  EXPECT_FALSE(view_->Renderer().isEmpty());
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(view_->Camera().TrailPoint(), 0);
  ExpectAlong(view_->Camera().Forward(), kTrail[1] - kTrail[0]);
  // The camera need not stand exactly on the trail point; closer than 64 units is enough.
  EXPECT_LT(view_->Camera().Position().distanceToPoint(kTrail[0]), 64.0f);
  // Ahead, the trail runs into the middle of the picture.
  EXPECT_GT(RedNearMiddle(first, 40), 20);
  if (const char* keep = std::getenv("KILN_KEEP_FRAMES")) first.save(QString(keep) + "/first.png");

  // Turned around, the trail is behind the camera: no red in the middle.
  view_->Camera().Look(720, 0);
  // Look was called on the camera itself, not through an event to the view, so the view is told to
  // repaint. The 720 is twice the 360 mouse pixels that make a quarter turn in the mouse test.
  view_->update();
  EXPECT_EQ(RedNearMiddle(Frame(), 40), 0);
}

TEST_F(LeakViewDrawing, StepKeysGoFromPointToPointAndHomeGoesBack) {
  struct Step {
    Qt::Key key;
    int point;
  };
  // The rows build on each other, starting from point 0. The fifth key asks to go past point 4,
  // the last, and must stay there; Comma then steps back to 3.
  const std::vector<Step> steps = {
      {Qt::Key_PageDown, 1}, {Qt::Key_Period, 2}, {Qt::Key_PageDown, 3}, {Qt::Key_PageDown, 4},
      {Qt::Key_PageDown, 4}, {Qt::Key_Comma, 3},  {Qt::Key_PageUp, 2},   {Qt::Key_Home, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.point);
    QTest::keyClick(view_, s.key);
    EXPECT_EQ(view_->Camera().TrailPoint(), s.point);
    const auto at = static_cast<std::size_t>(s.point);
    // The last point has no next one, so its direction is that of the stretch leading to it: for
    // point 4, (600 96 64) less (264 96 64), along +x.
    const QVector3D along =
        at + 1 < kTrail.size() ? kTrail[at + 1] - kTrail[at] : kTrail[at] - kTrail[at - 1];
    ExpectAlong(view_->Camera().Forward(), along);
    EXPECT_LT(view_->Camera().Position().distanceToPoint(kTrail[at]), 64.0f);
    // At the last point the trail ends just ahead, below the middle.
    EXPECT_GT(RedNearMiddle(Frame(), at + 1 < kTrail.size() ? 40 : 200), 20);
  }
  // The line counts from one, so TrailPoint() 0 reads as point 1.
  EXPECT_TRUE(window_.CameraLine().startsWith("Trail point 1 of 5"));
}

TEST_F(LeakViewDrawing, TheMouseLooksWhileHeldTheWheelAndKeysFly) {
  const QVector3D start = view_->Camera().Position();
  const QVector3D forward = view_->Camera().Forward();
  // A move with no button held turns nothing.
  SendMouse(view_, QEvent::MouseMove, 300, 200, Qt::NoButton, Qt::NoButton);
  ExpectAlong(view_->Camera().Forward(), forward);
  SendMouse(view_, QEvent::MouseButtonPress, 200, 200, Qt::LeftButton, Qt::LeftButton);
  SendMouse(view_, QEvent::MouseMove, 560, 200, Qt::NoButton, Qt::LeftButton);
  // 360 pixels to the right turn the camera right, a quarter turn.
  const QVector3D turned = view_->Camera().Forward();
  EXPECT_NEAR(QVector3D::dotProduct(turned, forward), 0, 0.01);
  // Tells right from left, which the product near 0 cannot: turning from (1 0 0) to (0 -1 0) gives
  // a z of -1.
  EXPECT_LT(QVector3D::crossProduct(forward, turned).z(), 0) << "turned left";
  SendMouse(view_, QEvent::MouseButtonRelease, 560, 200, Qt::LeftButton, Qt::NoButton);
  SendMouse(view_, QEvent::MouseMove, 100, 100, Qt::NoButton, Qt::NoButton);
  ExpectAlong(view_->Camera().Forward(), turned);

  // An angle delta of 240 is two notches of 120, and the 128 units expected below make 64 a notch.
  QWheelEvent wheel(QPointF(200, 200), QPointF(200, 200), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view_, &wheel);
  const QVector3D wheeled = view_->Camera().Position();
  EXPECT_NEAR(QVector3D::dotProduct(wheeled - start, turned), 128, 0.5);

  struct Fly {
    Qt::Key key;
    QVector3D way;  // the direction the camera must have moved in
  };
  // Taken once for the whole table, because flying moves the camera without turning it.
  const QVector3D right = view_->Camera().Right();
  const std::vector<Fly> flights = {
      {Qt::Key_W, turned}, {Qt::Key_Up, turned},   {Qt::Key_S, -turned}, {Qt::Key_Down, -turned},
      {Qt::Key_D, right},  {Qt::Key_Right, right}, {Qt::Key_A, -right},  {Qt::Key_Left, -right}};
  for (const auto& f : flights) {
    SCOPED_TRACE(QTest::toString(f.key));
    const QVector3D before = view_->Camera().Position();
    // Press and release are sent apart so that the key is held while qWait runs the event loop;
    // the second qWait gives a camera that failed to stop time to drift.
    QTest::keyPress(view_, f.key);
    QTest::qWait(120);
    QTest::keyRelease(view_, f.key);
    const QVector3D moved = view_->Camera().Position() - before;
    EXPECT_GT(moved.length(), 1.0f);
    EXPECT_GT(QVector3D::dotProduct(moved.normalized(), f.way), 0.99f);
    // Released, it stays.
    const QVector3D stopped = view_->Camera().Position();
    QTest::qWait(60);
    EXPECT_EQ(view_->Camera().Position(), stopped);
  }
}

TEST_F(LeakViewDrawing, LoadingAgainShowsTheNewLeakInTheSameWindow) {
  WriteFile(folder_.Path("keep.pts"), "0 0 64\n0 200 200\n0 200 300\n");
  WriteFile(folder_.Path("keep.map"), RoomMap(Wall::Ceiling));
  window_.Load("keep.map", folder_.Path("keep.map"), folder_.Path("keep.pts"));
  EXPECT_EQ(window_.windowTitle(), "Leak in keep.map");
  // The last stretch rises from z 200 to z 300 at y 200, and the hole is where it meets z 256.
  EXPECT_EQ(window_.HoleLine(), "The hole: (0 200 256), nearest brush on line 37 of keep.map");
  EXPECT_EQ(view_->Camera().TrailPoint(), 0);
  ExpectAlong(view_->Camera().Forward(), QVector3D(0, 200, 136));
  EXPECT_GT(RedNearMiddle(Frame(), 40), 20);
}

TEST_F(LeakViewDrawing, AMissingMapStillShowsTheTrailAndSaysSo) {
  window_.Load("gone.map", folder_.Path("gone.map"), folder_.Path("castle.pts"));
  // Without a map there are no walls to find the hole by, so the trail's last point is given
  // instead of x 272.
  EXPECT_EQ(window_.HoleLine(), "The hole: (600 96 64). The map " +
                                    QString::fromStdString(folder_.Path("gone.map")) +
                                    " cannot be read.");
  EXPECT_GT(RedNearMiddle(Frame(), 40), 20);
  WriteFile(folder_.Path("empty.pts"), "");
  window_.Load("castle.map", folder_.Path("castle.map"), folder_.Path("empty.pts"));
  EXPECT_EQ(
      window_.HoleLine(),
      "The leak trace " + QString::fromStdString(folder_.Path("empty.pts")) + " holds no points.");
  // The wide radius makes sure that the trail loaded before has gone from the picture.
  EXPECT_EQ(RedNearMiddle(Frame(), 200), 0);
}

}  // namespace
}  // namespace kiln::test
