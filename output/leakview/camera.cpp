// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/leakview/camera.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace kiln {

namespace {
constexpr float kDegreesPerPixel = 0.25f;
// Short of 90, where the view direction would be parallel to the up vector that View() passes to
// lookAt and no orientation could be derived.
constexpr float kMostPitch = 89.0f;
// Standing a little behind and above a trail point shows the trail ahead as
// a line rather than end-on.
constexpr float kBehind = 48.0f;
constexpr float kAbove = 16.0f;
}  // namespace

// The camera itself does not move until Home or StepTrail is called.
void LeakCamera::SetTrail(std::vector<QVector3D> trail) {
  trail_ = std::move(trail);
  point_ = 0;
}

void LeakCamera::SetLevelBox(QVector3D min, QVector3D max) {
  boxMin_ = min;
  boxMax_ = max;
}

void LeakCamera::Home() {
  if (trail_.empty()) {
    position_ = (boxMin_ + boxMax_) / 2;
    yaw_ = pitch_ = 0;
    return;
  }
  StandAt(0);
}

void LeakCamera::StepTrail(int by) {
  // With no points the upper bound below would be -1, under the lower one, which std::clamp does
  // not allow.
  if (trail_.empty()) return;
  StandAt(std::clamp(point_ + by, 0, static_cast<int>(trail_.size()) - 1));
}

void LeakCamera::StandAt(int point) {
  point_ = point;
  const auto at = static_cast<std::size_t>(point);
  // The last point has no next one and takes the direction of the segment leading to it; a trail
  // of a single point looks along +x.
  QVector3D along(1, 0, 0);
  if (at + 1 < trail_.size()) {
    along = trail_[at + 1] - trail_[at];
  } else if (at > 0) {
    along = trail_[at] - trail_[at - 1];
  }
  // Must come before the position is set, because Forward() reads the new angles. On a level trail
  // along +x, the point (0, 0, 0) puts the camera at (-48, 0, 16).
  LookAlong(along);
  position_ = trail_[at] - Forward() * kBehind + QVector3D(0, 0, kAbove);
}

void LeakCamera::LookAlong(QVector3D direction) {
  // Two equal trail points in a row give a zero vector, which has no direction.
  if (direction.lengthSquared() == 0) direction = QVector3D(1, 0, 0);
  direction.normalize();
  yaw_ = qRadiansToDegrees(std::atan2(direction.y(), direction.x()));
  pitch_ = std::clamp(qRadiansToDegrees(std::asin(std::clamp(direction.z(), -1.0f, 1.0f))),
                      -kMostPitch, kMostPitch);
}

void LeakCamera::Look(float dx, float dy) {
  yaw_ -= dx * kDegreesPerPixel;
  // Keeps yaw within -180 to 180 however long the user turns: 190 becomes -170.
  yaw_ = std::remainder(yaw_, 360.0f);
  pitch_ = std::clamp(pitch_ - dy * kDegreesPerPixel, -kMostPitch, kMostPitch);
}

void LeakCamera::Fly(float forward, float right, float up) {
  position_ += Forward() * forward + Right() * right + QVector3D(0, 0, up);
}

void LeakCamera::Frame(float aspect) {
  const QVector3D centre = (boxMin_ + boxMax_) / 2;
  // The lower bound keeps the camera off the centre when the box is tiny or empty.
  const float radius = std::max((boxMax_ - boxMin_).length() / 2, 64.0f);
  // The narrower of the two angles decides how far back the whole sphere fits.
  const float half = qDegreesToRadians(kFieldOfView / 2);
  // kFieldOfView is vertical, so a window taller than wide sees less sideways: at aspect 0.5 the
  // half angle falls from 37.5 to about 21 degrees.
  const float narrow = aspect >= 1 ? half : std::atan(std::tan(half) * aspect);
  const float distance = radius / std::sin(narrow);
  // From above one corner, as a level is usually first looked at.
  LookAlong(QVector3D(1, 1, -0.8f));
  position_ = centre - Forward() * distance;
}

QVector3D LeakCamera::Forward() const {
  const float yaw = qDegreesToRadians(yaw_);
  const float pitch = qDegreesToRadians(pitch_);
  return {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
}

QVector3D LeakCamera::Right() const {
  const float yaw = qDegreesToRadians(yaw_);
  // Level whatever the pitch, so sideways flight keeps its height. At yaw 0, looking along +x,
  // right is -y.
  return {std::sin(yaw), -std::cos(yaw), 0};
}

QMatrix4x4 LeakCamera::View() const {
  QMatrix4x4 view;
  view.lookAt(position_, position_ + Forward(), QVector3D(0, 0, 1));
  return view;
}

QMatrix4x4 LeakCamera::Projection(float aspect) const {
  // Far enough to see across the level from outside it.
  const float far = std::max((boxMax_ - boxMin_).length() * 3, 4096.0f);
  QMatrix4x4 projection;
  projection.perspective(kFieldOfView, aspect, 2.0f, far);
  return projection;
}

float LeakCamera::Speed() const {
  return std::max((boxMax_ - boxMin_).length() / 10, 256.0f);
}

}  // namespace kiln
