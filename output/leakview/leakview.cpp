// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/leakview/leakview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace kiln {

namespace {

// The linked program finds these inputs by name: initializeGL binds position and colour to slots 0
// and 1, and DrawPart sets mvp and alpha, so a rename here needs the same rename there.
const char* const kVertexShader = R"(
attribute vec3 position;
attribute vec3 colour;
uniform mat4 mvp;
varying vec3 shade;
void main() {
  shade = colour;
  gl_Position = mvp * vec4(position, 1.0);
}
)";
const char* const kFragmentShader = R"(
varying vec3 shade;
uniform float alpha;
void main() {
  gl_FragColor = vec4(shade, alpha);
}
)";

// Also the shortest time FlyHeld counts for one move, so changing it changes how far a tap goes.
constexpr int kFlyTickMs = 16;
constexpr float kWheelStep = 64.0f;  // units per notch
constexpr float kTrailLineWidth = 3.0f;
constexpr float kOutlineWidth = 2.0f;
// Trail parts hidden behind walls still show, faintly.
constexpr float kHiddenTrailAlpha = 0.3f;

bool IsFlyKey(int key) {
  switch (key) {
    case Qt::Key_W:
    case Qt::Key_A:
    case Qt::Key_S:
    case Qt::Key_D:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Q:
    case Qt::Key_E:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Strong focus lets a click or the Tab key give the view the keyboard; without a focus policy the
// fly keys would not reach it that way.
LeakView::LeakView(QWidget* parent) : QOpenGLWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(320, 200);
  flyTimer_.setInterval(kFlyTickMs);
  connect(&flyTimer_, &QTimer::timeout, this, &LeakView::FlyHeld);
}

// Buffers and program belong to the OpenGL context, so it must be current while they go. If
// initializeGL never ran there is nothing to free.
LeakView::~LeakView() {
  if (!glReady_) return;
  makeCurrent();
  for (Part* part : {&solids_, &outlines_, &trail_, &trailLines_, &hole_}) part->buffer.destroy();
  program_.reset();
  doneCurrent();
}

// Works before OpenGL is ready: only the mesh in memory is replaced here, and the next paintGL
// uploads it. The camera gets trail and box before Home, and Moved comes last so listeners read
// the new position. An empty level box is not passed on, which leaves the camera the box it had.
void LeakView::SetScene(const LeakScene& scene) {
  mesh_ = BuildLeakMesh(scene);
  meshChanged_ = true;
  std::vector<QVector3D> trail;
  for (const Vec3& p : scene.trail.points) {
    trail.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  }
  camera_.SetTrail(std::move(trail));
  const Box& box = scene.level.bounds;
  if (!box.Empty()) {
    camera_.SetLevelBox(QVector3D(static_cast<float>(box.min.x), static_cast<float>(box.min.y),
                                  static_cast<float>(box.min.z)),
                        QVector3D(static_cast<float>(box.max.x), static_cast<float>(box.max.y),
                                  static_cast<float>(box.max.z)));
  }
  camera_.Home();
  Moved();
}

// Counts the filled parts only; outlines and trailLines are drawn as lines and have no triangles.
int LeakView::Triangles() const {
  return (LeakMesh::Vertices(mesh_.solids) + LeakMesh::Vertices(mesh_.trail) +
          LeakMesh::Vertices(mesh_.hole)) /
         3;
}

void LeakView::initializeGL() {
  initializeOpenGLFunctions();
  renderer_ = QString::fromLatin1(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  program_ = std::make_unique<QOpenGLShaderProgram>();
  program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
  program_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
  // Attribute slots take effect at link time, so both bindings must come before link.
  program_->bindAttributeLocation("position", 0);
  program_->bindAttributeLocation("colour", 1);
  program_->link();
  for (Part* part : {&solids_, &outlines_, &trail_, &trailLines_, &hole_}) part->buffer.create();
  glReady_ = true;
  // Fresh buffers hold nothing, so a mesh set earlier must be uploaded again, also when Qt calls
  // initializeGL anew for a new context.
  meshChanged_ = true;
}

// Needs the context current, which paintGL guarantees. The vertex count is kept beside the buffer
// because DrawPart works from it alone.
void LeakView::Upload(Part& part, const std::vector<float>& vertices) {
  part.buffer.bind();
  part.buffer.allocate(vertices.data(), static_cast<int>(vertices.size() * sizeof(float)));
  part.buffer.release();
  part.vertices = LeakMesh::Vertices(vertices);
}

float LeakView::Aspect() const {
  return height() > 0 ? static_cast<float>(width()) / static_cast<float>(height()) : 1.0f;
}

// Draws one part with the program already bound by paintGL. Six floats a vertex make a stride of
// 24 bytes, with the position at byte 0 and the colour at byte 12.
void LeakView::DrawPart(Part& part, GLenum mode, const QMatrix4x4& mvp, float alpha) {
  if (part.vertices == 0) return;
  program_->setUniformValue("mvp", mvp);
  program_->setUniformValue("alpha", alpha);
  part.buffer.bind();
  const int stride = LeakMesh::kFloatsPerVertex * static_cast<int>(sizeof(float));
  program_->enableAttributeArray(0);
  program_->enableAttributeArray(1);
  program_->setAttributeBuffer(0, GL_FLOAT, 0, 3, stride);
  program_->setAttributeBuffer(1, GL_FLOAT, 3 * sizeof(float), 3, stride);
  glDrawArrays(mode, 0, part.vertices);
  program_->disableAttributeArray(0);
  program_->disableAttributeArray(1);
  part.buffer.release();
}

void LeakView::paintGL() {
  if (meshChanged_) {
    Upload(solids_, mesh_.solids);
    Upload(outlines_, mesh_.outlines);
    Upload(trail_, mesh_.trail);
    Upload(trailLines_, mesh_.trailLines);
    Upload(hole_, mesh_.hole);
    meshChanged_ = false;
  }
  glClearColor(0.08f, 0.09f, 0.12f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  const QMatrix4x4 mvp = camera_.Projection(Aspect()) * camera_.View();
  program_->bind();
  // Culling is for the brushes alone: faces turned away are dropped, so a camera outside a room
  // can look in through its walls. The other parts are drawn from both sides.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  DrawPart(solids_, GL_TRIANGLES, mvp, 1.0f);
  glDisable(GL_CULL_FACE);
  DrawPart(hole_, GL_TRIANGLES, mvp, 1.0f);
  glLineWidth(kOutlineWidth);
  DrawPart(outlines_, GL_LINES, mvp, 1.0f);
  glLineWidth(kTrailLineWidth);
  DrawPart(trail_, GL_TRIANGLES, mvp, 1.0f);
  DrawPart(trailLines_, GL_LINES, mvp, 1.0f);
  // Then what walls hide of the trail and the hole, see-through.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // This pass relies on the depth left by the opaque one: only fragments farther than what is
  // already there pass. Depth writes are off so the faint parts do not disturb that depth for each
  // other.
  glDepthFunc(GL_GREATER);
  glDepthMask(GL_FALSE);
  DrawPart(trail_, GL_TRIANGLES, mvp, kHiddenTrailAlpha);
  DrawPart(trailLines_, GL_LINES, mvp, kHiddenTrailAlpha);
  DrawPart(hole_, GL_TRIANGLES, mvp, kHiddenTrailAlpha);
  // glClear obeys the depth mask, so left off it would keep the next frame from clearing its
  // depth.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  program_->release();
}

void LeakView::Moved() {
  update();
  Q_EMIT cameraMoved();
}

void LeakView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (IsFlyKey(key)) {
    // Keyboard repeat is ignored because the timer does the moving. The clock starts only with the
    // first key held; a further key joins the flight under way.
    if (!event->isAutoRepeat() && !held_.contains(key)) {
      held_.insert(key);
      if (!flyTimer_.isActive()) {
        flyClock_.start();
        flyTimer_.start();
      }
      // A tap moves too, however short it is.
      FlyHeld();
    }
    return;
  }
  switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_Period:
      camera_.StepTrail(1);
      break;
    case Qt::Key_PageUp:
    case Qt::Key_Comma:
      camera_.StepTrail(-1);
      break;
    case Qt::Key_Home:
      camera_.Home();
      break;
    case Qt::Key_F:
      camera_.Frame(Aspect());
      break;
    default:
      // Keys unknown here go to the base class, and the return skips Moved because the camera
      // stayed put.
      QOpenGLWidget::keyPressEvent(event);
      return;
  }
  Moved();
}

void LeakView::keyReleaseEvent(QKeyEvent* event) {
  // A held key can send repeated releases too; taking them as real would stop the flight.
  if (event->isAutoRepeat()) return;
  held_.remove(event->key());
  if (held_.isEmpty()) flyTimer_.stop();
}

void LeakView::focusOutEvent(QFocusEvent* event) {
  // Keys released elsewhere would otherwise fly on.
  held_.clear();
  flyTimer_.stop();
  looking_ = false;
  QOpenGLWidget::focusOutEvent(event);
}

void LeakView::FlyHeld() {
  // At least one tick's way, so a tap moves; at most a tenth of a second's,
  // so a stall does not throw the camera far.
  const qint64 ms = std::clamp<qint64>(flyClock_.restart(), kFlyTickMs, 100);
  // Speed is in units per second: at 500, a 16 ms tick moves 8 units and the 100 ms limit moves
  // 50.
  const float step = camera_.Speed() * static_cast<float>(ms) / 1000.0f;
  // Opposite keys held together cancel out.
  float forward = 0, right = 0, up = 0;
  for (const int key : held_) {
    if (key == Qt::Key_W || key == Qt::Key_Up) forward += step;
    if (key == Qt::Key_S || key == Qt::Key_Down) forward -= step;
    if (key == Qt::Key_D || key == Qt::Key_Right) right += step;
    if (key == Qt::Key_A || key == Qt::Key_Left) right -= step;
    if (key == Qt::Key_E) up += step;
    if (key == Qt::Key_Q) up -= step;
  }
  camera_.Fly(forward, right, up);
  Moved();
}

void LeakView::mousePressEvent(QMouseEvent* event) {
  looking_ = true;
  lastMouse_ = event->position().toPoint();
  setFocus();
}

void LeakView::mouseMoveEvent(QMouseEvent* event) {
  if (!looking_ || event->buttons() == Qt::NoButton) return;
  const QPoint at = event->position().toPoint();
  const QPoint moved = at - lastMouse_;
  lastMouse_ = at;
  camera_.Look(static_cast<float>(moved.x()), static_cast<float>(moved.y()));
  Moved();
}

void LeakView::mouseReleaseEvent(QMouseEvent* event) {
  // buttons() holds those still down after this release, so with two pressed, looking goes on
  // until the second is let go.
  if (event->buttons() == Qt::NoButton) looking_ = false;
}

void LeakView::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 for a usual wheel notch. Finer devices send less: 30 gives a quarter notch, or
  // 16 units forward.
  const float notches = static_cast<float>(event->angleDelta().y()) / 120.0f;
  camera_.Fly(notches * kWheelStep, 0, 0);
  Moved();
}

}  // namespace kiln
