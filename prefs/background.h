// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of the preferences dialog's drifting background: the scroll
// offsets and their wraps, and the grid of tiles that covers the back buffer.
// Plain numbers only, so it can be checked without a window.

namespace kiln {

// One tick: x grows and wraps to 0 at the tile width, y shrinks and wraps to
// the tile height at 0. With a 64-pixel tile the pair runs (1, 64), (2, 63),
// ..., (0, 1) and then repeats.
// Header-only so the arithmetic's tests need no forms library.
constexpr void AdvanceScroll(int& scrollX, int& scrollY, int tileWidth, int tileHeight) {
  ++scrollX;
  if (scrollX >= tileWidth) scrollX = 0;
  --scrollY;
  if (scrollY <= 0) scrollY = tileHeight;
}

// The back buffer is one tile larger than the dialog's outer size in each
// direction, so it covers the client area at every offset a tick produces.
struct TileGrid {
  int bufferWidth = 0;
  int bufferHeight = 0;
  int columns = 0;  // outer width div tile width + 2
  int rows = 0;     // outer height div tile height + 2
  bool operator==(const TileGrid&) const = default;
};

// An empty tile gives a buffer of the outer size and no tiles at all, rather
// than a division by zero.
constexpr TileGrid PlanTiles(int tileWidth, int tileHeight, int outerWidth, int outerHeight) {
  TileGrid grid;
  grid.bufferWidth = tileWidth + outerWidth;
  grid.bufferHeight = tileHeight + outerHeight;
  if (tileWidth > 0 && tileHeight > 0) {
    grid.columns = outerWidth / tileWidth + 2;
    grid.rows = outerHeight / tileHeight + 2;
  }
  return grid;
}

// Calls draw(x, y) for the top-left corner of every tile, column by column
// (all rows of column 0 first).
template <typename Draw>
void ForEachTile(const TileGrid& grid, int tileWidth, int tileHeight, Draw&& draw) {
  for (int i = 0; i < grid.columns; ++i) {
    for (int j = 0; j < grid.rows; ++j) draw(i * tileWidth, j * tileHeight);
  }
}

}  // namespace kiln
