// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the leak view looks from: a flying camera that knows the trail, so
// it can stand at any of its points looking on along it, and the level's
// box, so it can take it all in. Quake's axes: z is up.
#include <QMatrix4x4>
#include <QVector3D>
#include <vector>

namespace kiln {

class LeakCamera {
 public:
  static constexpr float kFieldOfView = 75.0f;  // degrees, vertical

  void SetTrail(std::vector<QVector3D> trail);
  void SetLevelBox(QVector3D min, QVector3D max);

  // At the trail's first point, looking along the trail.
  void Home();
  // To the trail point that many points on (back when negative), looking on
  // along the trail; it stops at either end.
  void StepTrail(int by);
  // The trail point the camera last stood at.
  int TrailPoint() const { return point_; }
  // Turns by the mouse's move in pixels: right turns right, up looks up.
  void Look(float dx, float dy);
  // Moves in units along where it looks, to its right and straight up.
  void Fly(float forward, float right, float up);
  // Back from the level's middle so that the whole box is in view.
  void Frame(float aspect);

  QVector3D Position() const { return position_; }
  QVector3D Forward() const;
  QVector3D Right() const;
  QMatrix4x4 View() const;
  QMatrix4x4 Projection(float aspect) const;
  // Units a second for flying: a tenth of the level's size, at least 256.
  float Speed() const;

 private:
  void StandAt(int point);
  void LookAlong(QVector3D direction);

  std::vector<QVector3D> trail_;
  QVector3D boxMin_{-512, -512, -512};
  QVector3D boxMax_{512, 512, 512};
  QVector3D position_;
  float yaw_ = 0;    // degrees from +x toward +y
  float pitch_ = 0;  // degrees up from level
  int point_ = 0;
};

}  // namespace kiln
