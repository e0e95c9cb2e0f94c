// The film-strip thumbnail at exact pixels.

#include "visual_tracks/LumaVISO_MediaThumbnail.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Draws a thumbnail into a white 40 x 40 image and reads single pixels back, so that the strips,
// the picture and the outline are checked at exact places. The draw call also changes the
// rectangle it gets, and each test compares the result with worked numbers. The painter sits in an
// inner block, so painting has ended before the pixels are read.
QImage Canvas() {
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}
bool Gray(const QImage& I, int X, int Y) { return I.pixel(X, Y) == QColor(Qt::gray).rgb(); }
bool White(const QImage& I, int X, int Y) { return I.pixel(X, Y) == QColor(Qt::white).rgb(); }

TEST(MediaThumbnail, FilmStripSquaresSitEveryFourPixelsDownBothEdges) {
  QImage img = Canvas();
  QImage picture(16, 9, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QRect r(2, 2, 24, 18);  // x 2..25, y 2..19
  {
    QPainter p(&img);
    DrawMediaThumbnail(&p, &picture, r, 24);
  }
  EXPECT_EQ(r, QRect(2, 2, 24, 18)) << "no margin when the block is exactly as wide";
  // Squares are 4 x 4: x 2..5 on the left and 22..25 on the right. A fifth one would start at y
  // 18, where only two rows are left.
  for (int y : {2, 6, 10, 14}) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(Gray(img, 2, y));
    EXPECT_TRUE(Gray(img, 5, y + 3));
    EXPECT_TRUE(Gray(img, 22, y));
    EXPECT_TRUE(Gray(img, 25, y + 3));
  }
  // 18 rows leave a 2-pixel strip at y 18..19, closed by a line.
  EXPECT_TRUE(Gray(img, 3, 18));
  EXPECT_FALSE(Gray(img, 3, 19));
  EXPECT_EQ(img.pixel(12, 8), QColor(Qt::red).rgb()) << "the picture fills the rectangle";
  EXPECT_TRUE(White(img, 30, 8));
}

TEST(MediaThumbnail, WithoutPictureHalfHeightOutlineShiftedByTheMargin) {
  QImage img = Canvas();
  QRect r(0, 0, 30, 20);
  {
    QPainter p(&img);
    DrawMediaThumbnail(&p, nullptr, r, 30);
  }
  // Height 10, width limited to 10; margin (30 - 10) / 2 = 10, at most 4.
  EXPECT_EQ(r, QRect(0, 0, 18, 10));
  EXPECT_TRUE(Gray(img, 0, 0));
  // Width 18 is the picture's 10 plus 4 on both sides, so the right strip covers x 14..17 and the
  // outline ends at x 13.
  EXPECT_TRUE(Gray(img, 17, 3));
  EXPECT_TRUE(White(img, 0, 12)) << "nothing below the halved height";
  EXPECT_EQ(img.pixel(13, 9), QColor(Qt::black).rgb()) << "the outline's bottom right";
}

TEST(MediaThumbnail, SquareSlotKeepsThePicturesAspect) {
  QImage img = Canvas();
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QRect r(0, 0, 30, 24);
  {
    QPainter p(&img);
    DrawMediaThumbnail(&p, &picture, r, 0);
  }
  // Square 24, narrowed to 4..19 (16 wide), height 16 / 2 = 8.
  EXPECT_EQ(r, QRect(0, 0, 24, 8));
  EXPECT_EQ(img.pixel(10, 4), QColor(Qt::blue).rgb());
  // The rectangle now ends at row 7.
  EXPECT_TRUE(White(img, 10, 9));
}

}  // namespace
