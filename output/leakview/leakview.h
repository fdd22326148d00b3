// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The leak scene drawn in 3D, and the keys and mouse that fly through it.
// The camera's rules live in LeakCamera; this widget only draws and
// forwards input.
#include <QElapsedTimer>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QPoint>
#include <QSet>
#include <QTimer>
#include <memory>

#include "output/leakview/camera.h"
#include "output/leakview/leakmesh.h"

namespace kiln {

class LeakView : public QOpenGLWidget, protected QOpenGLFunctions {
  Q_OBJECT
 public:
  explicit LeakView(QWidget* parent = nullptr);
  ~LeakView() override;

  // Shows the scene with the camera at the trail's start.
  void SetScene(const LeakScene& scene);
  LeakCamera& Camera() { return camera_; }
  const LeakCamera& Camera() const { return camera_; }
  // What the graphics library says it is, once the view has been drawn.
  QString Renderer() const { return renderer_; }
  // Triangles of the last scene, for those who count the work.
  int Triangles() const;

 Q_SIGNALS:
  // The camera moved or turned.
  void cameraMoved();

 protected:
  void initializeGL() override;
  void paintGL() override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct Part {
    QOpenGLBuffer buffer{QOpenGLBuffer::VertexBuffer};
    int vertices = 0;
  };
  void Upload(Part& part, const std::vector<float>& vertices);
  void DrawPart(Part& part, GLenum mode, const QMatrix4x4& mvp, float alpha);
  void Moved();
  void FlyHeld();
  float Aspect() const;

  LeakCamera camera_;
  LeakMesh mesh_;
  bool meshChanged_ = false;
  bool glReady_ = false;
  std::unique_ptr<QOpenGLShaderProgram> program_;
  Part solids_;
  Part outlines_;
  Part trail_;
  Part trailLines_;
  Part hole_;
  QString renderer_;
  QPoint lastMouse_;
  bool looking_ = false;
  QSet<int> held_;
  QTimer flyTimer_;
  QElapsedTimer flyClock_;
};

}  // namespace kiln
