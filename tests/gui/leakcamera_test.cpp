// SPDX-License-Identifier: GPL-3.0-or-later
// The leak view's camera without any drawing: framing the level, looking
// and flying, and a trail too short to look along.
#include <gtest/gtest.h>

#include <QVector4D>
#include <vector>

#include "output/leakview/camera.h"

namespace kiln::test {
namespace {

// Where the point lands on the screen, -1 to 1 both ways; w <= 0 behind the camera.
QVector4D OnScreen(const LeakCamera& camera, float aspect, QVector3D p) {
  const QVector4D clip = camera.Projection(aspect) * camera.View() * QVector4D(p, 1);
  return {clip.x() / clip.w(), clip.y() / clip.w(), clip.z() / clip.w(), clip.w()};
}

TEST(LeakCamera, FrameTakesInTheWholeLevelAtAnyShape) {
  struct Case {
    const char* what;
    QVector3D min, max;
    float aspect;
  };
  const std::vector<Case> cases = {
      {"a wide window", {-2048, -1024, -256}, {3072, 1536, 512}, 1.6f},
      {"a tall window", {-2048, -1024, -256}, {3072, 1536, 512}, 0.5f},
      {"a tiny level", {0, 0, 0}, {8, 8, 8}, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LeakCamera camera;
    camera.SetLevelBox(c.min, c.max);
    camera.Frame(c.aspect);
    for (int corner = 0; corner < 8; ++corner) {
      const QVector3D p(corner & 1 ? c.max.x() : c.min.x(), corner & 2 ? c.max.y() : c.min.y(),
                        corner & 4 ? c.max.z() : c.min.z());
      const QVector4D at = OnScreen(camera, c.aspect, p);
      EXPECT_GT(at.w(), 0);
      EXPECT_LE(std::abs(at.x()), 1.0f);
      EXPECT_LE(std::abs(at.y()), 1.0f);
      EXPECT_LT(at.z(), 1.0f) << "beyond the far plane";
    }
    // The level's middle is in the middle of the screen.
    const QVector4D middle = OnScreen(camera, c.aspect, (c.min + c.max) / 2);
    EXPECT_NEAR(middle.x(), 0, 1e-3);
    EXPECT_NEAR(middle.y(), 0, 1e-3);
  }
}

TEST(LeakCamera, LookingStopsShortOfStraightUpAndDown) {
  LeakCamera camera;
  camera.Home();
  camera.Look(0, -100000);
  EXPECT_GT(camera.Forward().z(), 0.99f);
  EXPECT_LT(camera.Forward().z(), 1.0f);  // never straight up, where the view would flip
  camera.Look(0, 200000);
  EXPECT_LT(camera.Forward().z(), -0.99f);
  EXPECT_GT(camera.Forward().z(), -1.0f);
}

TEST(LeakCamera, ShortTrailsStillGiveAWayToLook) {
  struct Case {
    const char* what;
    std::vector<QVector3D> trail;
    QVector3D forward;
  };
  const std::vector<Case> cases = {
      {"one point", {{10, 20, 30}}, {1, 0, 0}},
      {"a point repeated", {{10, 20, 30}, {10, 20, 30}}, {1, 0, 0}},
      {"straight down", {{0, 0, 100}, {0, 0, 0}}, {0, 0, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LeakCamera camera;
    camera.SetTrail(c.trail);
    camera.Home();
    // Straight up or down is held just short of it.
    EXPECT_GT(QVector3D::dotProduct(camera.Forward(), c.forward), 0.99f);
    camera.StepTrail(5);
    EXPECT_EQ(camera.TrailPoint(), static_cast<int>(c.trail.size()) - 1);
    camera.StepTrail(-5);
    EXPECT_EQ(camera.TrailPoint(), 0);
  }
}

}  // namespace
}  // namespace kiln::test
