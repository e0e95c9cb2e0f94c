// Track backgrounds: the body picture of the track's background type fills the band, its top
// and bottom edges are drawn in the normal or selected edge pictures, and the marked area is
// laid over the band in its own picture.

#include "MehrSpurTestSupport.h"

#include <QImage>
#include <QPainter>

namespace {

using namespace mstest;

class TrackBackground : public TimelineTest {
 protected:
  QImage Render(TCustomSpurControl* T) {
    QImage img(T->size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    T->PaintTrackBackground(&p, T->rect());
    return img;
  }
  // What the band painter alone gives for a type on black.
  QImage Band(TBackgroundType Type, QSize Size) {
    QImage img(Size, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    TCustomSpurControl::DrawBackgroundImages(&p, Type, QRect(QPoint(0, 0), Size));
    return img;
  }
};

TEST_F(TrackBackground, EachStateTakesThePicturesOfItsBackgroundType) {
  struct TCase {
    const char* Name;
    bool Selected, Actual;
    TBackgroundType Type;
  };
  const TCase cases[] = {{"normal", false, false, bktNormal},
                         {"current", false, true, bktActualTrack},
                         {"selected", true, false, bktSelected},
                         {"selected and current", true, true, bktSelected}};
  std::vector<QRgb> bodies;
  for (const TCase& c : cases) {
    Track0->SetTrackSelected(c.Selected);
    Timeline->ActualSpurControl = c.Actual ? Track0 : Track1;
    EXPECT_EQ(Track0->TrackBackgroundType(), c.Type) << c.Name;
    const QImage img = Render(Track0);
    const QImage band = Band(c.Type, img.size());
    const int mid = img.height() / 2, last = img.height() - 1;
    for (int y : {0, 1, mid, last}) EXPECT_EQ(img.pixel(10, y), band.pixel(10, y)) << c.Name << " row " << y;
    EXPECT_NE(img.pixel(10, 0), img.pixel(10, mid)) << c.Name << ": top edge";
    EXPECT_NE(img.pixel(10, last), img.pixel(10, mid)) << c.Name << ": bottom edge";
    bodies.push_back(img.pixel(10, mid));
  }
  EXPECT_NE(bodies[0], bodies[1]);
  EXPECT_NE(bodies[0], bodies[2]);
  EXPECT_NE(bodies[1], bodies[2]);
  // Selected tracks have their own edges.
  const QImage normal = Band(bktNormal, QSize(20, 40)), selected = Band(bktSelected, QSize(20, 40));
  EXPECT_NE(normal.pixel(5, 0), selected.pixel(5, 0));
  EXPECT_NE(normal.pixel(5, 39), selected.pixel(5, 39));
}

TEST_F(TrackBackground, TheMarkedAreaIsLaidOverTheBandOnlyWhereItIs) {
  Timeline->SetAreaStart(2 * Sec);
  Timeline->SetAreaStop(4 * Sec);
  const QImage img = Render(Track0);
  const int mid = img.height() / 2;
  const QRgb body = Band(bktNormal, img.size()).pixel(0, mid);
  EXPECT_EQ(img.pixel(X(1 * Sec), mid), body);
  EXPECT_NE(img.pixel(X(3 * Sec), mid), body);
  EXPECT_EQ(img.pixel(X(5 * Sec), mid), body);
}

// A partial repaint draws the same pixels as a full one: the edges belong to the track's
// band, not to the clip rectangle.
TEST_F(TrackBackground, APartialRepaintMatchesTheFullOne) {
  const QImage full = Render(Track0);
  QImage clipped(Track0->size(), QImage::Format_ARGB32);
  clipped.fill(Qt::black);
  {
    QPainter p(&clipped);
    const QRect clip(100, 10, 50, 20);
    p.setClipRect(clip);
    Track0->PaintTrackBackground(&p, clip);
  }
  for (int y : {0, 10, 15, 29})
    EXPECT_EQ(clipped.pixel(120, y), y >= 10 && y < 30 ? full.pixel(120, y) : qRgb(0, 0, 0)) << y;
}

}  // namespace
