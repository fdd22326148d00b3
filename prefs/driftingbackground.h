// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preferences dialog's drifting background: a tile picture repeated over
// a back buffer one tile larger than the dialog, shown at offsets that move
// one pixel a tick. A named child of its dialog, found like its controls.
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRegion>
#include <string>

class QPainter;

namespace kiln {

inline constexpr const char* kBackgroundName = "background";

class DriftingBackground : public QObject {
  Q_OBJECT
 public:
  explicit DriftingBackground(QObject* parent = nullptr);

  // The picture from the resources (":/" + name); a missing one leaves no
  // tile, and the buffer black. Tiled again at the last size given.
  void LoadTile(const std::string& name);
  // Tiles a buffer for a dialog of this outer size. A size the system cannot
  // provide keeps the old buffer; the next resize tries again.
  void Resize(int outerWidth, int outerHeight);
  // One tick of the offsets (see AdvanceScroll).
  void Tick();
  // Draws the buffer at (-ScrollX, -ScrollY) into the area.
  void Paint(QPainter& painter, const QRegion& area) const;
  // Lets go of the pictures and starts the offsets over.
  void Clear();

  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }
  const QPixmap& Tile() const { return tile_; }
  const QImage& Buffer() const { return buffer_; }

 private:
  QPixmap tile_;
  QImage buffer_;
  int scrollX_ = 0;
  int scrollY_ = 0;
  int outerWidth_ = 0;
  int outerHeight_ = 0;
  bool resizing_ = false;
};

}  // namespace kiln
