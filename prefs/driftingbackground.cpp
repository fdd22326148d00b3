// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/driftingbackground.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "platform/resourcepicture.h"
#include "prefs/background.h"

namespace kiln {

namespace {
// The tile's size in window pixels, whatever the density it was drawn for.
QSize TileSize(const QPixmap& tile) {
  return tile.deviceIndependentSize().toSize();
}
}  // namespace

DriftingBackground::DriftingBackground(QObject* parent) : QObject(parent) {
  setObjectName(kBackgroundName);
}

void DriftingBackground::LoadTile(const std::string& name) {
  tile_ = ResourcePicture(QString::fromStdString(":/" + name));
  if (outerWidth_ > 0 || outerHeight_ > 0) Resize(outerWidth_, outerHeight_);
}

void DriftingBackground::Resize(int outerWidth, int outerHeight) {
  if (resizing_) return;
  resizing_ = true;
  outerWidth_ = outerWidth;
  outerHeight_ = outerHeight;
  const QSize tile = TileSize(tile_);
  const TileGrid grid = PlanTiles(tile.width(), tile.height(), outerWidth, outerHeight);
  // The usual pixel format of a window's backing store, so a tick's copy is a
  // plain blit; as dense as the tile, which is drawn into it pixel for pixel.
  const qreal density = tile_.devicePixelRatio();
  QImage buffer(QSize(grid.bufferWidth, grid.bufferHeight) * density, QImage::Format_RGB32);
  buffer.setDevicePixelRatio(density);
  if (buffer.isNull()) {
    resizing_ = false;
    return;
  }
  // Without a tile nothing covers the buffer; show black rather than stale memory.
  if (grid.columns == 0) buffer.fill(Qt::black);
  {
    QPainter painter(&buffer);
    ForEachTile(grid, tile.width(), tile.height(),
                [&](int x, int y) { painter.drawPixmap(x, y, tile_); });
  }
  buffer_ = std::move(buffer);
  resizing_ = false;
}

void DriftingBackground::Tick() {
  const QSize tile = TileSize(tile_);
  AdvanceScroll(scrollX_, scrollY_, tile.width(), tile.height());
}

// Copied rectangle by rectangle in bands of a few lines: one opaque blit each,
// where a clipped or tall copy would go through Qt's span blending and its
// thread pool, which allocates on every tick.
void DriftingBackground::Paint(QPainter& painter, const QRegion& area) const {
  constexpr int kBand = 16;
  // The buffer holds this many of its pixels per window pixel (1, or 2 on a
  // screen scaled by 2).
  const int density = qRound(buffer_.devicePixelRatio());
  for (const QRect& r : area) {
    for (int y = r.top(); y <= r.bottom(); y += kBand) {
      const QRect band(r.left(), y, r.width(), std::min(kBand, r.bottom() + 1 - y));
      const QRect source(band.translated(scrollX_, scrollY_).topLeft() * density,
                         band.size() * density);
      painter.drawImage(band.topLeft(), buffer_, source);
    }
  }
}

void DriftingBackground::Clear() {
  tile_ = QPixmap();
  buffer_ = QImage();
  scrollX_ = 0;
  scrollY_ = 0;
}

}  // namespace kiln
