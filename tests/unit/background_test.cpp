// SPDX-License-Identifier: GPL-3.0-or-later
// The drifting background's arithmetic: offsets, wraps and the tile grid.
#include "prefs/background.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kiln {
namespace {

std::pair<int, int> AfterTicks(int ticks, int tileWidth, int tileHeight) {
  int x = 0;
  int y = 0;
  for (int i = 0; i < ticks; ++i) AdvanceScroll(x, y, tileWidth, tileHeight);
  return {x, y};
}

TEST(AdvanceScroll, OffsetsAfterTicksWithTheDesignedTile) {
  const struct {
    int ticks;
    std::pair<int, int> offsets;
  } cases[] = {{0, {0, 0}},  {1, {1, 64}},  {2, {2, 63}}, {63, {63, 2}},
               {64, {0, 1}}, {65, {1, 64}}, {128, {0, 1}}};
  for (const auto& c : cases) {
    EXPECT_EQ(AfterTicks(c.ticks, 64, 64), c.offsets) << c.ticks << " ticks";
  }
}

TEST(AdvanceScroll, StaysInRangeAndRepeatsWithTheTilesPeriod) {
  // A tile that is not square: each axis wraps by its own size.
  int x = 0;
  int y = 0;
  std::vector<std::pair<int, int>> firstPeriod;
  for (int i = 0; i < 2 * 48; ++i) {
    AdvanceScroll(x, y, 48, 16);
    ASSERT_GE(x, 0);
    ASSERT_LT(x, 48);
    ASSERT_GE(y, 1);
    ASSERT_LE(y, 16);
    if (i < 48) {
      firstPeriod.emplace_back(x, y);
    } else {
      EXPECT_EQ(std::make_pair(x, y), firstPeriod[i - 48]) << "tick " << i + 1;
    }
  }
  EXPECT_EQ(AfterTicks(48, 48, 16).first, 0);
  EXPECT_EQ(AfterTicks(16, 48, 16).second, 1);
  EXPECT_EQ(AfterTicks(17, 48, 16).second, 16);
}

TEST(AdvanceScroll, EmptyTileKeepsBothOffsetsAtZero) {
  EXPECT_EQ(AfterTicks(3, 0, 0), std::make_pair(0, 0));
}

TEST(PlanTiles, BufferAndGridForOuterSizes) {
  const struct {
    int tileW, tileH, outerW, outerH;
    TileGrid grid;
  } cases[] = {
      {64, 64, 633, 434, {697, 498, 11, 8}},
      // Exactly ten tiles wide: the twelfth column lies wholly past the buffer's edge.
      {64, 64, 640, 434, {704, 498, 12, 8}},
      {64, 64, 1, 1, {65, 65, 2, 2}},
      {32, 16, 100, 50, {132, 66, 5, 5}},
      // No tile: no columns, no rows, and no division by zero.
      {0, 0, 633, 434, {633, 434, 0, 0}},
      {64, 0, 633, 434, {697, 434, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlanTiles(c.tileW, c.tileH, c.outerW, c.outerH), c.grid)
        << c.tileW << "x" << c.tileH << " tile, " << c.outerW << "x" << c.outerH << " dialog";
  }
}

TEST(ForEachTile, VisitsColumnByColumnAndCoversTheBuffer) {
  const TileGrid grid = PlanTiles(64, 64, 100, 70);  // 164x134 buffer, 3 columns, 3 rows
  std::vector<std::pair<int, int>> corners;
  ForEachTile(grid, 64, 64, [&](int x, int y) { corners.emplace_back(x, y); });
  const std::vector<std::pair<int, int>> expected{
      {0, 0}, {0, 64}, {0, 128}, {64, 0}, {64, 64}, {64, 128}, {128, 0}, {128, 64}, {128, 128}};
  EXPECT_EQ(corners, expected);
  // The last tile reaches the buffer's far corner.
  EXPECT_GE(corners.back().first + 64, grid.bufferWidth);
  EXPECT_GE(corners.back().second + 64, grid.bufferHeight);
}

TEST(ForEachTile, EmptyGridDrawsNothing) {
  int calls = 0;
  ForEachTile(PlanTiles(0, 0, 633, 434), 0, 0, [&](int, int) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kiln
