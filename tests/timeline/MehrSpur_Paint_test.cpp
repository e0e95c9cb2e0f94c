// Painting a track walks only the commands in the visible range (found by the list's position
// search): a track with thousands of commands must not touch the others, and what it paints
// must be the commands where they are.

#include "MehrSpurTestSupport.h"

#include <QImage>
#include <QPainter>

namespace {

using namespace mstest;

class TrackPainting : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    Project->Length = 2600 * Sec;
    Timeline->AdjustScrollBar();
    // 5000 commands of 0.4 s, one every 0.5 s.
    TCommandListmanager* s = &Project->Store;
    ASSERT_TRUE(s->Enter_CS_CommandListManager(true));
    for (int i = 0; i < 5000; ++i) {
      TTLCommand* c = TCustomCommand::CreateCommand<TTLCommand>(s);
      c->SetAddress(0);
      c->SetStartZeit(i * Sec / 2);
      c->SetDauer(4 * Sec / 10);
    }
    s->Leave_CS_CommandListManager(true);
    ASSERT_EQ(s->GetCommandList(TTLCommand::StaticClass(), 0, false)->CommandCount(), 5000);
  }
  QImage Render() {
    QImage img(Track0->size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    TTLCommand::Painted() = 0;
    QPainter p(&img);
    Track0->RenderTrack(&p, Track0->rect());
    return img;
  }
};

TEST_F(TrackPainting, PaintsOnlyTheCommandsInTheVisibleRange) {
  struct View {
    int64_t Start, Bereich;
  };
  for (const View v : {View{0, 10 * Sec}, View{1234 * Sec, 10 * Sec}, View{2490 * Sec, 10 * Sec},
                       View{777 * Sec + 3, 2 * Sec}}) {
    Timeline->SetPositionBereich(v.Start, v.Bereich);
    ASSERT_EQ(Timeline->Position(), v.Start);
    const QImage img = Render();
    // Every command that overlaps the view, one more on each side at most.
    const int expected = static_cast<int>(v.Bereich / (Sec / 2)) + 1;
    EXPECT_GE(Track0->LastPaint_CommandsPainted, expected - 1) << v.Start;
    EXPECT_LE(Track0->LastPaint_CommandsPainted, expected + 2) << v.Start;
    EXPECT_EQ(TTLCommand::Painted(), Track0->LastPaint_CommandsPainted);
    // A command's middle is painted, the gap after it is not.
    const int64_t first = (v.Start / (Sec / 2) + 1) * (Sec / 2);
    const int y = MidY(Track0);
    const QRgb gap = img.pixel(X(first + 9 * Sec / 20), y);
    EXPECT_NE(img.pixel(X(first + Sec / 5), y), gap) << v.Start;
  }
}

TEST_F(TrackPainting, ACommandReachingIntoTheViewIsPainted) {
  // The view starts in the middle of command 100 (50.0 .. 50.4 s).
  Timeline->SetPositionBereich(50 * Sec + Sec / 5, 2 * Sec);
  const QImage img = Render();
  const QImage empty = [&] {
    QImage e(Track0->size(), QImage::Format_ARGB32);
    e.fill(Qt::black);
    QPainter p(&e);
    Track0->PaintTrackBackground(&p, Track0->rect());
    return e;
  }();
  EXPECT_NE(img.pixel(2, MidY(Track0)), empty.pixel(2, MidY(Track0)));
}

}  // namespace
