// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The leak view's window: the drawing, and a status line that tells where
// the hole is and which lines of the map hold the brushes around it.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <string>

namespace kiln {

class LeakView;

class LeakWindow : public QWidget {
  Q_OBJECT
 public:
  explicit LeakWindow(QWidget* parent = nullptr);

  // Reads the map and its trace anew (the same window serves the next
  // leak), captions the window "Leak in " + mapName and puts the camera at
  // the trail's start. mapPath is where the map is read from.
  void Load(const std::string& mapName, const std::string& mapPath, const std::string& tracePath);

  LeakView* View() const { return view_; }
  // The status line: the hole and its brushes, then where the camera stands.
  QString HoleLine() const { return hole_->text(); }
  QString CameraLine() const { return camera_->text(); }

 private:
  void ShowCamera();

  LeakView* view_;
  QLabel* hole_;
  QLabel* camera_;
  int trailPoints_ = 0;
};

}  // namespace kiln
