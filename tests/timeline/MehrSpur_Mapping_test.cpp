// Pixel <-> position mapping of the timeline: a pixel must map back to itself at every zoom,
// and a position must land on the pixel whose span holds it, also far out on huge projects.

#include "MehrSpurTestSupport.h"

#include "ui/ScrollZoomBereichBar.h"

namespace {

using namespace mstest;

struct ZoomCase {
  const char* Name;
  int64_t ProjectLength;
  int64_t Bereich;  // 0: the whole scroll range; 1: one position per pixel
  double Start;     // first visible position as a fraction of the free scroll range
};

class MappingRoundTrip : public TimelineTest, public testing::WithParamInterface<ZoomCase> {};

TEST_P(MappingRoundTrip, PixelsAndPositionsMapBack) {
  const ZoomCase z = GetParam();
  Project->Length = z.ProjectLength;
  Timeline->AdjustScrollBar();
  const int64_t w = Timeline->TrackClientWidth();
  const int64_t bereich = z.Bereich == 0 ? Timeline->ScrollMax() : z.Bereich == 1 ? w : z.Bereich;
  const int64_t start = static_cast<int64_t>(double(Timeline->ScrollMax() - bereich) * z.Start);
  Timeline->SetPositionBereich(start, bereich);
  ASSERT_EQ(Timeline->Bereich(), bereich);
  ASSERT_EQ(Timeline->Position(), start);
  const int64_t span = (bereich + w - 1) / w;  // positions per pixel, rounded up
  for (int32_t x = -20; x <= w + 20; ++x) {
    const int64_t p = Timeline->PixelToPosition(x);
    ASSERT_EQ(Timeline->PositionToPixel(p), x) << "pixel " << x;
    ASSERT_EQ(Track0->PositionToPixel(Track0->PixelToPosition(x)), x);
  }
  for (int64_t k = 0; k <= 1000; ++k) {
    const int64_t p = start + (bereich / 1000) * k + k % 7;
    const int64_t back = Timeline->PixelToPosition(Timeline->PositionToPixel(p));
    ASSERT_LE(back, p);
    ASSERT_LT(p - back, span) << "position " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Zooms, MappingRoundTrip,
                         testing::Values(ZoomCase{"OnePositionPerPixel", 60 * Sec, 1, 0.5},
                                         ZoomCase{"Millisecond", 60 * Sec, 7'777, 0.3},
                                         ZoomCase{"TenSeconds", 60 * Sec, 10 * Sec, 0.0},
                                         ZoomCase{"OddRange", 60 * Sec, 12'345'677, 1.0},
                                         ZoomCase{"WholeProject", 60 * Sec, 0, 0.0},
                                         ZoomCase{"HugeProjectZoomedIn", 9'000'000'000'000'000, 1, 0.999},
                                         ZoomCase{"HugeProjectWhole", 9'000'000'000'000'000, 0, 0.0},
                                         ZoomCase{"HugeProjectOddRange", 9'000'000'000'000'000,
                                                  3'000'000'000'017, 0.77}),
                         [](const testing::TestParamInfo<ZoomCase>& i) { return std::string(i.param.Name); });

// The view never zooms in past one position per pixel nor out past the scroll range, and
// zooming by a factor keeps the position under the pointer.
TEST_F(TimelineTest, ZoomIsClampedAndKeepsThePointAtTheMouse) {
  const int32_t w = Timeline->TrackClientWidth();
  Timeline->SetBereich(1);
  EXPECT_EQ(Timeline->Bereich(), w);
  Timeline->SetBereich(std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Timeline->Bereich(), Timeline->ScrollMax());
  Timeline->SetPosition(-5 * Sec);
  EXPECT_EQ(Timeline->Position(), 0);
  Timeline->SetPositionBereich(20 * Sec, 10 * Sec);
  const int64_t under = Timeline->PixelToPosition(300);
  Timeline->ZoomByFactor(4.0, 300);
  EXPECT_NEAR(double(Timeline->PixelToPosition(300)), double(under), Timeline->SamplesPerPixel() * 2);
  EXPECT_NEAR(double(Timeline->Bereich()), 2.5 * Sec, 1.0);
}

// The scroll bar shows the timeline's locator and marked area, and a locator dragged on its
// ruler moves the timeline's locator as a mouse move of the locator.
TEST_F(TimelineTest, ScrollBarShowsAndMovesTheLocatorAndArea) {
  TScrollZoomBereichBar* bar = Timeline->FScrollBar;
  Timeline->SetLocator(3 * Sec);
  Timeline->SetAreaStart(2 * Sec);
  Timeline->SetAreaStop(4 * Sec);
  EXPECT_EQ(bar->Locator(), 3 * Sec);
  EXPECT_EQ(bar->AreaStart(), 2 * Sec);
  EXPECT_EQ(bar->AreaStop(), 4 * Sec);
  int stops = 0;
  Timeline->EvAreaStopChanged = [&](TMehrSpurControl*) { ++stops; };
  Timeline->SetAreaStart(6 * Sec);  // behind the stop: the stop moves along
  EXPECT_EQ(Timeline->AreaStop(), 6 * Sec);
  EXPECT_EQ(stops, 1);
  Timeline->SetLocator(Timeline->ScrollMax() + Sec);  // the bar clamps
  EXPECT_EQ(Timeline->Locator(), Timeline->ScrollMax());
  Timeline->SetLocator(0);
  int moved = 0;
  Timeline->EvMausChangedLocator = [&](TMehrSpurControl*) { ++moved; };
  const QPoint onRuler(bar->width() / 2, bar->height() - 2);
  QTest::mousePress(bar, Qt::LeftButton, {}, onRuler);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, onRuler);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(Timeline->Locator(), bar->Locator());
  EXPECT_NEAR(double(Timeline->Locator()), double(Timeline->Position() + Timeline->Bereich() / 2),
              double(Timeline->Bereich()) / bar->width() + 1);
}

}  // namespace
