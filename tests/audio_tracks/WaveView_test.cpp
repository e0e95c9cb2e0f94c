// The wave editor's views: the mapping between frames and columns and its clamps, strokes and the
// area band as painted, a scroll that reads only the exposed columns, and the mouse gestures
// that move the locator and the area ends.

#include "WaveEditorTestSupport.h"
#include "audio_tracks/WaveEditControl.h"
#include "common/TestEnv.h"
#include "ui/ScrollZoomBereichBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

using wavetest::Mouse;
using wavetest::SquareWav;
using wavetest::TCounting;

const QColor kYellow(255, 255, 0);
const QColor kBand(220, 180, 230);
const QColor kFace(240, 240, 240);

class WaveView : public testing::Test {
 protected:
  QString File(const QString& Name, int32_t Frames, int32_t Channels, double L, double R = 0) {
    return SquareWav(Dir + QLatin1Char('/') + Name, Frames, Channels, L, R);
  }
  QString Dir = lvtest::NewTempDir(QStringLiteral("waveview"));
};

// ---- the view's mapping and clamps ------------------------------------------------------------

struct TViewCase {
  const char* Name;
  int32_t Frames;
  int32_t Channels;
  std::function<void(TCounting<TWaveViewControl>& V)> Check;
};

class WaveViewCases : public WaveView, public testing::WithParamInterface<TViewCase> {};

TEST_P(WaveViewCases, HoldsItsLimits) {
  TCounting<TWaveViewControl> v;
  v.resize(100, 100);
  v.SetDateiName(SquareWav(Dir + QStringLiteral("/v.wav"), GetParam().Frames, GetParam().Channels, 0.25, 0.75));
  ASSERT_NE(v.WaveDatei(), nullptr);
  GetParam().Check(v);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WaveViewCases,
    testing::Values(
        TViewCase{"LeftOfTheViewIsMinusOneFarRightIs32767", 1000, 1,
                  [](TCounting<TWaveViewControl>& v) {
                    EXPECT_EQ(v.Sample_to_Pixel(-500), -1);
                    EXPECT_EQ(v.Sample_to_Pixel(-100000000), -1);
                    EXPECT_EQ(v.Sample_to_Pixel(500), 50);
                    EXPECT_EQ(v.Sample_to_Pixel(10000000), 32767);
                  }},
        TViewCase{"VerticalZoomStaysWithin1And32767", 1000, 1,
                  [](TCounting<TWaveViewControl>& v) {
                    v.SetVerticalZoomMode(vzmNone);
                    v.SetVerticalZoom(0);
                    EXPECT_EQ(v.VerticalZoom(), 1);
                    v.SetVerticalZoom(40000);
                    EXPECT_EQ(v.VerticalZoom(), 32767);
                  }},
        TViewCase{"AFiveFrameFileStillShowsTenFrames", 5, 1,
                  [](TCounting<TWaveViewControl>& v) {
                    EXPECT_EQ(v.FileLength(), 5);
                    EXPECT_EQ(v.SampleBereich(), 10);
                  }},
        TViewCase{"ScrollingRightAtTheEndMovesNothing", 1000, 1,
                  [](TCounting<TWaveViewControl>& v) {
                    v.SetSampleBereich(100);
                    v.SetSamplePos_links(5000);
                    EXPECT_EQ(v.SamplePos_links(), 900);
                    EXPECT_EQ(v.Scrolle(10), 0);
                    EXPECT_EQ(v.SamplePos_links(), 900);
                    EXPECT_EQ(v.Scrolle(-10), -10);  // the other way it does move
                    EXPECT_EQ(v.SamplePos_links(), 890);
                  }},
        TViewCase{"StereoFitToDisplayUsesTheRightChannelsMaximum", 20000, 2,
                  [](TCounting<TWaveViewControl>& v) {
                    (void)v.grab();  // fills the column cache
                    // Right peak 0.75 of full scale, 25 px per channel half.
                    EXPECT_EQ(v.Calculate_DisplayFitZoomFaktor(), 24576 / 25);
                    EXPECT_EQ(v.Calculate_MaxFitZoomFaktor(), 32767 / 25);
                  }}),
    [](const auto& I) { return std::string(I.param.Name); });

// ---- painting ---------------------------------------------------------------------------------

TEST_F(WaveView, StereoStrokesReachTheirPeaksOverTheZoom) {
  // Guards against strokes drawn from the wrong centre line or without the vertical zoom.
  TWaveEditControl v;
  v.resize(200, 200);
  v.SetDateiName(File(QStringLiteral("sq.wav"), 20000, 2, 0.5, 0.25));
  v.SetColor(kFace);
  v.SetVerticalZoomMode(vzmNone);
  v.SetVerticalZoom(512);
  v.SetHide_Locator(true);
  const QImage img = v.grab().toImage();
  const int x = 100;
  // Left: y1 = 50, 16384 / 512 = 32 above and below; right: y2 = 150, 8192 / 512 = 16.
  for (int y : {18, 50, 82, 134, 150, 166}) EXPECT_EQ(img.pixelColor(x, y), kYellow) << y;
  for (int y : {15, 85, 131, 169}) EXPECT_NE(img.pixelColor(x, y), kYellow) << y;
  // Twice the zoom, half the height.
  v.SetVerticalZoom(1024);
  const QImage half = v.grab().toImage();
  EXPECT_EQ(half.pixelColor(x, 34), kYellow);
  EXPECT_NE(half.pixelColor(x, 31), kYellow);
}

TEST_F(WaveView, TheAreaBandIsPaintedAndAOneFrameAreaStaysOnePixelWide) {
  // Guards against an area that vanishes when it is narrower than a column.
  TWaveEditControl v;
  v.resize(200, 200);
  v.SetDateiName(File(QStringLiteral("band.wav"), 20000, 1, 0.1));
  v.SetColor(kFace);
  v.SetColorBereich(kBand);
  v.SetHide_Locator(true);
  v.SetMarkedSampleStop(10000);
  v.SetMarkedSampleStart(5000);
  QImage img = v.grab().toImage();
  EXPECT_EQ(img.pixelColor(75, 5), kBand);
  EXPECT_EQ(img.pixelColor(48, 5), kFace);
  EXPECT_EQ(img.pixelColor(101, 5), kFace);
  v.SetMarkedSampleStop(5001);
  img = v.grab().toImage();
  EXPECT_EQ(img.pixelColor(50, 5), kBand);
  EXPECT_EQ(img.pixelColor(49, 5), kFace);
  EXPECT_EQ(img.pixelColor(51, 5), kFace);
}

TEST_F(WaveView, AScrollReadsOnlyTheExposedColumnsAndARepaintReadsNone) {
  // Guards against a view that reads the whole width from the file on every scroll step.
  TCounting<TWaveEditControl> v;
  v.resize(400, 100);
  v.SetDateiName(File(QStringLiteral("long.wav"), 441000, 2, 0.5, 0.5));
  v.SetSampleBereich(44100);
  v.SetSamplePos_links(200000);
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  QApplication::processEvents();
  ASSERT_GT(v.Columns, 0);  // the first paint read the view
  v.Columns = 0;
  v.update();
  QApplication::processEvents();
  EXPECT_EQ(v.Columns, 0) << "a paint of cached columns read the file";
  EXPECT_EQ(v.Scrolle(10), 10);
  QApplication::processEvents();
  EXPECT_EQ(v.Columns, 10);
  v.Columns = 0;
  EXPECT_EQ(v.Scrolle(-25), -25);
  QApplication::processEvents();
  EXPECT_EQ(v.Columns, 25);
}

// ---- the bar follows locator and area ----------------------------------------------------------

TEST_F(WaveView, TheLinkedBarAndTheControlKeepLocatorAndAreaInStep) {
  // Guards against a bar that shows another area than the view, or a loop between the two.
  TWaveEditControl v;
  v.resize(200, 100);
  v.SetDateiName(File(QStringLiteral("link.wav"), 2000, 1, 0.5));
  TScrollZoomBereichBar bar;
  bar.resize(200, 30);
  v.SetLocator(300);
  v.SetScrollZoomBar(&bar);
  bar.SetWaveViewControl(&v);
  EXPECT_EQ(bar.Locator(), 300);
  EXPECT_EQ(bar.Max(), 2000);
  v.SetMarkedSampleStop(900);
  v.SetMarkedSampleStart(400);
  EXPECT_EQ(bar.AreaStart(), 400);
  EXPECT_EQ(bar.AreaStop(), 900);
  bar.SetLocator(1200);
  bar.SetAreaStop(1500);
  EXPECT_EQ(v.Locator(), 1200);
  EXPECT_EQ(v.MarkedSampleStop(), 1500);
  bar.SetBereich(500);
  bar.SetPosition(1000);
  EXPECT_EQ(v.SampleBereich(), 500);
  EXPECT_EQ(v.SamplePos_links(), 1000);
  v.SetScrollZoomBar(nullptr);
}

// ---- mouse ------------------------------------------------------------------------------------

struct TStep {
  QEvent::Type Type;
  int X;
  Qt::MouseButton Button;
  Qt::MouseButtons Buttons;
  Qt::KeyboardModifiers Mods = Qt::NoModifier;
};
struct TMouseCase {
  const char* Name;
  int32_t AreaStart, AreaStop;  // frames; 10 frames per column
  std::vector<TStep> Steps;
  int32_t WantStart, WantStop, WantLocator;
};

constexpr auto Press = QEvent::MouseButtonPress;
constexpr auto Move = QEvent::MouseMove;
constexpr auto Release = QEvent::MouseButtonRelease;
constexpr auto L = Qt::LeftButton;
constexpr auto R = Qt::RightButton;
constexpr auto None = Qt::NoButton;

class WaveMouse : public WaveView, public testing::WithParamInterface<TMouseCase> {
 protected:
  void SetUp() override {
    V.resize(200, 100);
    V.SetDateiName(File(QStringLiteral("mouse.wav"), 2000, 1, 0.5));
    V.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&V));
    QApplication::processEvents();
  }
  void Run(const std::vector<TStep>& Steps) {
    for (const TStep& s : Steps) Mouse(&V, s.Type, s.X, s.Button, s.Buttons, s.Mods);
  }
  TWaveEditControl V;
};

TEST_P(WaveMouse, GesturesMoveTheRightEnd) {
  const TMouseCase& c = GetParam();
  V.SetMarkedSampleStop(c.AreaStop);
  V.SetMarkedSampleStart(c.AreaStart);
  Run(c.Steps);
  EXPECT_EQ(V.MarkedSampleStart(), c.WantStart);
  EXPECT_EQ(V.MarkedSampleStop(), c.WantStop);
  EXPECT_EQ(V.Locator(), c.WantLocator);
  EXPECT_EQ(V.Modus(), wemIdle);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, WaveMouse,
    testing::Values(
        // Without an area a right drag to the left moves the start; back over the press point the
        // drag goes on with the stop.
        TMouseCase{"RightDragLeftMovesTheStart", 0, 0, {{Press, 100, R, R}, {Move, 60, None, R}, {Release, 60, R, None}}, 600, 1000, 0},
        TMouseCase{"RightDragBackOverThePressGoesOnWithTheStop", 0, 0,
                   {{Press, 100, R, R}, {Move, 60, None, R}, {Move, 140, None, R}, {Release, 140, R, None}}, 1000, 1400, 0},
        TMouseCase{"LeftPressOnTheStopGrabsIt", 500, 1500, {{Press, 150, L, L}, {Move, 170, None, L}, {Release, 170, L, None}}, 500, 1700, 0},
        TMouseCase{"OnePixelLeftOfTheStartGrabsIt", 500, 1500, {{Press, 49, L, L}, {Move, 35, None, L}, {Release, 35, L, None}}, 350, 1500, 0},
        TMouseCase{"FourPixelsLeftMovesTheLocatorInstead", 500, 1500, {{Press, 46, L, L}, {Release, 46, L, None}}, 500, 1500, 460},
        TMouseCase{"CtrlLeftStartsANewArea", 500, 1500,
                   {{Press, 80, L, L, Qt::ControlModifier}, {Move, 120, None, L, Qt::ControlModifier}, {Release, 120, L, None}}, 800, 1200, 800}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(WaveMouse, TheLocatorClampsToTheFile) {
  V.SetLocator(-10);
  EXPECT_EQ(V.Locator(), 0);
  V.SetLocator(2005);
  EXPECT_EQ(V.Locator(), 2000);
}

TEST_F(WaveMouse, ALocatorDragIntoTheRightMarginScrollsOnlyBeforeTheFileEnd) {
  // Guards against a view that scrolls past the file end while the locator is dragged.
  V.SetSampleBereich(500);
  V.SetSamplePos_links(1500);
  Run({{Press, 100, L, L}, {Move, 195, None, L}, {Release, 195, L, None}});
  EXPECT_EQ(V.SamplePos_links(), 1500);
  V.SetSamplePos_links(0);
  Run({{Press, 100, L, L}, {Move, 195, None, L}, {Release, 195, L, None}});
  EXPECT_GT(V.SamplePos_links(), 0);  // before the end the margin does scroll
}

TEST_F(WaveMouse, ARightReleaseDuringALeftDragOpensNoMenu) {
  QMenu menu;
  menu.addAction(QStringLiteral("entry"));
  int shown = 0;
  QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++shown; });
  V.PopupMenu = &menu;
  Run({{Press, 50, L, L}, {Press, 50, R, L | R}, {Release, 50, R, L}, {Release, 50, L, None}});
  EXPECT_EQ(shown, 0);
  Run({{Press, 100, R, R}, {Release, 100, R, None}});  // a plain right click does open it
  EXPECT_EQ(shown, 1);
  menu.hide();
  V.PopupMenu = nullptr;
}

}  // namespace
