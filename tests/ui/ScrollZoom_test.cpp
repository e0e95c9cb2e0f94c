// The 64-bit scroll/zoom bar and the viewer panel: the range rules, and positions and pixels
// mapped both ways without drift or overflow at the ends of the range.

#include "core/Globale_Definitionen_Setup.h"
#include "ui/ScrollZoomBar.h"
#include "ui/ScrollZoomBereichBar.h"
#include "ui/ScrollZoomViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kLimit = TScrollZoomBar::MaxRange;

struct RangeCase {
  int64_t Min, Max;
  int Width;
};

class BarMapping : public testing::TestWithParam<RangeCase> {
 protected:
  void SetUp() override {
    const RangeCase& c = GetParam();
    bar.resize(c.Width, 30);
    bar.SetMin(-kLimit);
    bar.SetMax(c.Max);
    bar.SetMin(c.Min);
    ASSERT_EQ(bar.Min(), c.Min);
    ASSERT_EQ(bar.Max(), c.Max);
  }
  TScrollZoomBar bar;
};

TEST_P(BarMapping, EndsMapExactly) {
  // Guards against an overflow or a rounding drift at the ends of a huge range.
  EXPECT_EQ(bar.ValueToPixel(bar.Min()), 0);
  EXPECT_EQ(bar.ValueToPixel(bar.Max()), GetParam().Width);
  EXPECT_EQ(bar.PixelToValue(0), bar.Min());
  EXPECT_EQ(bar.PixelToValue(GetParam().Width), bar.Max());
}

TEST_P(BarMapping, RoundTripsComeBackUnchanged) {
  // Guards against a pixel (or, for short ranges, a value) that comes back one step off,
  // which makes drags creep.
  const int64_t range = bar.Max() - bar.Min();
  if (range >= GetParam().Width) {
    for (int x = 0; x <= GetParam().Width; ++x) ASSERT_EQ(bar.ValueToPixel(bar.PixelToValue(x)), x) << x;
  } else {
    for (int64_t v = bar.Min(); v <= bar.Max(); ++v) ASSERT_EQ(bar.PixelToValue(bar.ValueToPixel(v)), v) << v;
  }
}

TEST_P(BarMapping, ValueToPixelIsMonotoneAndWithinOnePixel) {
  // Guards against values that map backwards or more than one column away from their place.
  const int64_t range = bar.Max() - bar.Min();
  int last = -1;
  for (int i = 0; i <= 1000; ++i) {
    const int64_t v = bar.Min() + int64_t((static_cast<__int128>(range) * i) / 1000);
    const int px = bar.ValueToPixel(v);
    ASSERT_GE(px, last);
    last = px;
    // px is the column whose first value is at or before v, and the next column starts after v.
    ASSERT_LE(bar.PixelToValue(px), v);
    if (px < GetParam().Width) {
      ASSERT_GT(bar.PixelToValue(px + 1), v);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, BarMapping,
                         testing::Values(RangeCase{-kLimit, kLimit, 1000}, RangeCase{0, kLimit, 1},
                                         RangeCase{-kLimit, kLimit, 4096}, RangeCase{0, 10, 777},
                                         RangeCase{kLimit - 5, kLimit, 300}, RangeCase{-kLimit, -kLimit + 3, 2}));

TEST(ScrollZoomBarRange, MinMaxClampToTheLimitsAndStayOrdered) {
  // Guards against a range that overflows 64 bits or turns inside out.
  TScrollZoomBar bar;
  bar.SetMax(std::numeric_limits<int64_t>::max());
  bar.SetMin(std::numeric_limits<int64_t>::min());
  EXPECT_EQ(bar.Max(), kLimit);
  EXPECT_EQ(bar.Min(), -kLimit);
  bar.SetMin(kLimit);  // not above Max
  EXPECT_EQ(bar.Min(), kLimit - 1);
  bar.SetMin(0);
  bar.SetMax(-5);  // not below Min
  EXPECT_EQ(bar.Max(), 1);
  EXPECT_EQ(bar.Bereich(), 1);
}

TEST(ScrollZoomBarRange, ViewStaysInside) {
  // Guards against a visible range larger than the whole range or past its ends.
  TScrollZoomBar bar;
  bar.SetMin(0);
  bar.SetMax(1000);
  bar.SetBereich(0);
  EXPECT_EQ(bar.Bereich(), 1);
  bar.SetBereich(5000);
  EXPECT_EQ(bar.Bereich(), 1000);
  bar.SetBereich(100);
  bar.SetPosition(950);
  EXPECT_EQ(bar.Position(), 900);
  bar.SetPosition(-50);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(std::numeric_limits<int64_t>::max());
  EXPECT_EQ(bar.Position(), 900);
  bar.SetPosition(850);
  bar.SetBereich(300);  // grows past the end: the view moves back
  EXPECT_EQ(bar.Bereich(), 300);
  EXPECT_EQ(bar.Position(), 700);
  bar.SetMax(500);  // a smaller range takes the view with it
  EXPECT_EQ(bar.Position(), 200);
  EXPECT_EQ(bar.Bereich(), 300);
}

TEST(ScrollZoomBarRange, EndsAreOfferedBeforeClamping) {
  // Guards against the growing-range handlers being skipped or their refusal ignored.
  TScrollZoomBar bar;
  bar.SetMin(0);
  bar.SetMax(1000);
  bar.SetBereich(100);
  int changes = 0;
  bar.OnMaxChanged = [&](QObject*) { ++changes; };
  bar.OnPositionReachesMAX = [](TScrollZoomBar*, int64_t Current, int64_t& NewValue) {
    EXPECT_EQ(Current, 1000);
    NewValue += 50;  // the handler may ask for more room
    return true;
  };
  bar.SetPosition(1000);
  EXPECT_EQ(bar.Max(), 1150);
  EXPECT_EQ(bar.Position(), 1000);
  EXPECT_EQ(changes, 1);
  bar.OnPositionReachesMAX = [](TScrollZoomBar*, int64_t, int64_t&) { return false; };
  bar.SetPosition(5000);
  EXPECT_EQ(bar.Max(), 1150);
  EXPECT_EQ(bar.Position(), 1050);
  bar.OnPositionReachesMIN = [](TScrollZoomBar*, int64_t, int64_t& NewValue) {
    NewValue = -std::numeric_limits<int64_t>::max();  // beyond the limit: clamped
    return true;
  };
  bar.SetPosition(-10);
  EXPECT_EQ(bar.Min(), -kLimit);
  EXPECT_EQ(bar.Position(), -10);
}

TEST(ScrollZoomBarRange, PixelsToBereichDoNotOverflow) {
  // Guards against Bereich x pixels overflowing 64 bits for long ranges.
  TScrollZoomBar bar;
  bar.resize(1000, 30);
  bar.SetMin(-kLimit);
  bar.SetMax(kLimit);
  bar.SetBereich(2 * kLimit);
  EXPECT_EQ(bar.PixelToValue_Bereich(1000), 2 * kLimit);
  EXPECT_EQ(bar.PixelToValue_Bereich(500), kLimit);
  EXPECT_EQ(bar.PixelToValue_Bereich(0), 0);
}

TEST(ScrollZoomViewer, PanelMapsItsVisibleRange) {
  // Guards against drift at the view's ends and an inverted vertical axis.
  TScrollZoomViewerPanel panel;
  panel.resize(800, 101);
  panel.SetPosition(kLimit - 2 * kLimit / 3);
  panel.SetBereich(kLimit);
  EXPECT_EQ(panel.XPixelToPosition(0), panel.GetPosition());
  EXPECT_EQ(panel.XPixelToPosition(800), panel.GetPosition() + kLimit);
  for (int x = 0; x <= 800; ++x) ASSERT_EQ(panel.XPositionToPixel(panel.XPixelToPosition(x)), x);
  EXPECT_EQ(panel.XPositionToPixel(std::numeric_limits<int64_t>::min() / 2), -800);  // pinned
  EXPECT_EQ(panel.YFaktorToPixel(1.0), 0);
  EXPECT_EQ(panel.YFaktorToPixel(0.0), 100);
  EXPECT_EQ(panel.YFaktorToPixel(0.25), 75);
  EXPECT_DOUBLE_EQ(panel.YPixelToFaktor(75), 0.25);
}

TEST(ScrollZoomViewer, BarDrivesThePanel) {
  // Guards against a viewer whose panel does not follow its scroll/zoom bar.
  TScrollZoomViewerComponent viewer;
  auto* panel = new TScrollZoomViewerPanel;
  panel->SetMax(10000);
  panel->SetBereich(1000);
  viewer.SetDataPanel(panel);
  EXPECT_EQ(panel->parent(), &viewer);
  EXPECT_EQ(viewer.HScrollBar->Max(), 10000);
  viewer.HScrollBar->SetPosition(4000);
  viewer.HScrollBar->SetBereich(2000);
  EXPECT_EQ(panel->GetPosition(), 4000);
  EXPECT_EQ(panel->GetBereich(), 2000);
  viewer.SetSampleRate(48000);
  EXPECT_EQ(viewer.SampleRate(), 48000);
}

// ---- the bar with area and locator ----------------------------------------------------------

TEST(ScrollZoomBereichBar, AreaEndsPushEachOtherAndEverythingClamps) {
  // Guards against an area whose stop lies before its start, or a locator outside the range.
  TScrollZoomBereichBar bar;
  bar.SetMax(1000);
  std::vector<std::pair<int64_t, int64_t>> locator, stop;
  bar.OnLocatorChanged = [&](QObject*, int64_t From, int64_t To) { locator.emplace_back(From, To); };
  bar.OnAreaStopChanged = [&](QObject*, int64_t From, int64_t To) { stop.emplace_back(From, To); };
  EXPECT_EQ(bar.Locator(), -1);
  bar.SetLocator(-5);
  bar.SetLocator(-7);  // clamps to the same value: no event
  bar.SetLocator(5000);
  EXPECT_EQ(locator, (std::vector<std::pair<int64_t, int64_t>>{{-1, 0}, {0, 1000}}));
  bar.SetAreaStop(300);
  bar.SetAreaStart(500);  // behind the stop: the stop moves along
  EXPECT_EQ(bar.AreaStart(), 500);
  EXPECT_EQ(bar.AreaStop(), 500);
  bar.SetAreaStop(100);  // before the start: the start moves along
  EXPECT_EQ(bar.AreaStart(), 100);
  EXPECT_EQ(stop, (std::vector<std::pair<int64_t, int64_t>>{{0, 300}, {300, 500}, {500, 100}}));
  bar.SetAreaStop(-20);
  EXPECT_EQ(bar.AreaStop(), 0);
}

TEST(ScrollZoomBereichBar, OverviewShowsTheAreaAndTheLocator) {
  // Guards against a bar that moves the view but never shows where the locator and area are.
  TScrollZoomBereichBar bar;
  bar.resize(200, 30);
  bar.SetMax(2000);
  bar.SetBereich(500);
  const QColor area(200, 0, 200), loc(0, 200, 0);
  bar.SetColorBereich(area);
  bar.SetColorLocator(loc);
  bar.SetAreaStop(1500);
  bar.SetAreaStart(1000);
  bar.SetLocator(1800);
  const QImage img = bar.grab().toImage();
  const int y = 6;  // inside the overview strip
  EXPECT_EQ(img.pixelColor(bar.ValueToPixel(1800), y), loc);
  EXPECT_EQ(img.pixelColor(bar.ValueToPixel(1000), y), area);
  EXPECT_EQ(img.pixelColor(bar.ValueToPixel(1500), y), area);
  EXPECT_NE(img.pixelColor(bar.ValueToPixel(1250), y), area);
  EXPECT_EQ(bar.LocatorPixelPos(), bar.ValueToPixel(1800));
}

TEST(ScrollZoomBereichBar, DraggingTheLocatorOnTheRulerPagesTheView) {
  // Guards against a locator dragged out of sight, or a ruler press that does not move it.
  TScrollZoomBereichBar bar;
  bar.resize(100, 30);
  bar.SetMax(10000);
  bar.SetBereich(1000);
  int moved = 0;
  bar.OnMausChangedLocator = [&](QObject*) { ++moved; };
  const int ruler = 25;
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(50, ruler));
  EXPECT_EQ(bar.Locator(), 500);
  EXPECT_EQ(bar.Position(), 0);
  QMouseEvent drag(QEvent::MouseMove, QPointF(98, ruler), bar.mapToGlobal(QPointF(98, ruler)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &drag);
  EXPECT_EQ(bar.Locator(), 980);
  EXPECT_EQ(bar.Position(), 980 - 900);  // a tenth of the range from the right edge
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(98, ruler));
  EXPECT_EQ(moved, 2);
  QMouseEvent hover(QEvent::MouseMove, QPointF(10, ruler), bar.mapToGlobal(QPointF(10, ruler)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &hover);  // no button: the locator stays
  EXPECT_EQ(bar.Locator(), 980);
}

// Ruler labels: the leading digit of the visible range per label distance; in the time format a
// whole number of ms. Fault guarded: labels at fixed pixel distances showed odd times.
struct TStepCase {
  int64_t Bereich;
  int Width;
  int32_t Rate;
  int Format;
  int64_t Want;
};
class BereichBarRuler : public testing::TestWithParam<TStepCase> {};

TEST_P(BereichBarRuler, LabelStepIsARoundValue) {
  const int saved = TimeFormat;
  TimeFormat = GetParam().Format;
  TScrollZoomBereichBar bar;
  bar.resize(GetParam().Width, 33);
  bar.SetZeitleisteTextDistance(150);
  bar.SampleRate = GetParam().Rate;
  bar.SetMax(100 * GetParam().Bereich);
  bar.SetBereich(GetParam().Bereich);
  EXPECT_EQ(bar.ZeitleisteStep(), GetParam().Want);
  TimeFormat = saved;
}

INSTANTIATE_TEST_SUITE_P(Ranges, BereichBarRuler,
                         testing::Values(TStepCase{441000, 600, 44100, 1, 88200},  // 2500 ms -> 2000 ms
                                         TStepCase{48000, 1000, 48000, 1, 4800},   // 150 ms -> 100 ms
                                         TStepCase{100, 1000, 44100, 1, 44},       // at least a ms
                                         TStepCase{441000, 600, 44100, 0, 100000},
                                         TStepCase{10, 1000, 44100, 0, 1}));

TEST(ScrollZoomBereichBar, APositionHookReplacesTheMapping) {
  TScrollZoomBereichBar bar;
  bar.resize(200, 33);
  bar.SetMax(1000);
  bar.SetBereich(100);
  bar.SetPosition(100);
  EXPECT_EQ(bar.PositionToPixel(150), 100);
  bar.OnOwnPositionToPixelFunction = [](int64_t P) { return int(P / 10); };
  EXPECT_EQ(bar.PositionToPixel(150), 15);
  int painted = 0;
  bar.OnOwnPainting = [&](QObject*, QPainter&) { ++painted; };
  (void)bar.grab();
  EXPECT_EQ(painted, 1);
}

}  // namespace
