// SPDX-License-Identifier: GPL-3.0-or-later
// The program icon holds a picture drawn for each size a desktop asks for,
// so that no size, at scale 1 or 2, is a smaller picture blown up.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/programicon.h"

namespace kiln::test {
namespace {

QImage Picture(int pixels) {
  return QImage(QString(":/mainwindow/kilnmark%1.png").arg(pixels))
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(ProgramIconTest, EachSizeAndScaleGetsThePictureDrawnForItsPixels) {
  const QIcon icon = ProgramIcon();
  struct Case {
    int size;
    qreal scale;
  } const cases[] = {{16, 1},  {32, 1}, {48, 1}, {64, 1}, {128, 1},
                     {256, 1}, {16, 2}, {32, 2}, {64, 2}, {128, 2}};
  for (const auto& c : cases) {
    const int pixels = static_cast<int>(c.size * c.scale);
    const QPixmap pixmap = icon.pixmap(QSize(c.size, c.size), c.scale);
    EXPECT_EQ(pixmap.devicePixelRatio(), c.scale) << c.size << "@" << c.scale;
    EXPECT_EQ(pixmap.size(), QSize(pixels, pixels)) << c.size << "@" << c.scale;
    ASSERT_FALSE(Picture(pixels).isNull()) << pixels;
    // Compared in the pixmap's own format, so that only the picture counts.
    const QImage drawn = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(drawn == Picture(pixels)) << c.size << "@" << c.scale;
  }
}

}  // namespace
}  // namespace kiln::test
