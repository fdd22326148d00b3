// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/leakview/leakwindow.h"

#include <QStatusBar>
#include <QVBoxLayout>

#include "output/leakview/leakview.h"
#include "util/map/leakscene.h"

namespace kiln {

// The labels start without a parent; adding them to the status bar, and the bar to the layout,
// gives them owners that delete them with the window.
LeakWindow::LeakWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      view_(new LeakView(this)),
      hole_(new QLabel),
      camera_(new QLabel) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The stretch of 1 gives the drawing all spare height.
  layout->addWidget(view_, 1);
  auto* status = new QStatusBar;
  status->setSizeGripEnabled(true);
  hole_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status->addWidget(hole_, 1);
  status->addPermanentWidget(camera_);
  layout->addWidget(status);
  resize(1024, 640);
  connect(view_, &LeakView::cameraMoved, this, &LeakWindow::ShowCamera);
}

void LeakWindow::Load(const std::string& mapName, const std::string& mapPath,
                      const std::string& tracePath) {
  setWindowTitle(QStringLiteral("Leak in ") + QString::fromStdString(mapName));
  const LeakScene scene = ReadLeakScene(mapPath, tracePath, mapName);
  // Must be set before SetScene, which emits cameraMoved and so runs ShowCamera at once; otherwise
  // the caption would show the previous trail's count.
  trailPoints_ = static_cast<int>(scene.trail.points.size());
  hole_->setText(QString::fromStdString(scene.status));
  view_->SetScene(scene);
  view_->setFocus();
}

// Runs on each camera move. Trail points count from 0, so point 0 of 12 reads "1 of 12"; without a
// trail the label stays empty.
void LeakWindow::ShowCamera() {
  if (trailPoints_ == 0) {
    camera_->clear();
    return;
  }
  camera_->setText(QStringLiteral("Trail point %1 of %2  (PgDn/PgUp step, F frames, Home returns)")
                       .arg(view_->Camera().TrailPoint() + 1)
                       .arg(trailPoints_));
}

}  // namespace kiln
