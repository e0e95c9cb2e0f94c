// The wave editor's level meter with its clock driven by hand: zone colours, the bars' fall, the
// peak hold and its sinking, the limits, the hint in dB, the click that clears the maxima, and
// feeds from another thread that only queue a repaint.

#include "audio_tracks/WaveAussteuerungControl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <thread>

namespace {

class WaveMeter : public testing::Test {
 protected:
  void SetUp() override {
    M.Clock = [this] { return Now; };
    M.resize(40, 200);
  }
  void Feed(int32_t L, int32_t R, int64_t Step = 50) {
    Now += Step;
    M.Ausschlag(L, R);
  }
  int64_t Now = 100000;
  TWaveAussteuerungControl M;
};

struct TZoneCase {
  int32_t Level;
  QColor Want;
};
class WaveMeterZones : public WaveMeter, public testing::WithParamInterface<TZoneCase> {};

TEST_P(WaveMeterZones, TheBarTakesTheColourOfItsZone) {
  M.SetIsStereo(false);
  Feed(GetParam().Level, 0);
  EXPECT_EQ(M.ZoneColor(GetParam().Level), GetParam().Want);
  const QImage img = M.grab().toImage();
  EXPECT_EQ(img.pixelColor(20, 199), GetParam().Want);  // the bar grows up from the bottom
}

INSTANTIATE_TEST_SUITE_P(Levels, WaveMeterZones,
                         testing::Values(TZoneCase{32767, QColor(255, 255, 255)}, TZoneCase{30001, QColor(255, 0, 0)},
                                         TZoneCase{30000, QColor(255, 255, 0)}, TZoneCase{4999, QColor(0, 255, 0)}));

TEST_F(WaveMeter, TheBarFallsInOneSecondAndThePeakHoldsThenSinks) {
  // Guards against a bar that never reaches 0 (rounding of the fall) or a peak that sinks early.
  Feed(32767, 0);
  int64_t zeroAt = -1;
  const int64_t start = Now;
  for (int i = 0; i < 20; ++i) {
    Feed(0, 0);
    if (zeroAt < 0 && M.Levels().L == 0) zeroAt = Now - start;
    EXPECT_EQ(M.Levels().MaxL, 32767) << "the peak sank after " << Now - start << " ms";
  }
  EXPECT_GE(zeroAt, 900);
  EXPECT_LE(zeroAt, 1000);
  Feed(0, 0);  // 1050 ms: the hold time is over
  EXPECT_EQ(M.Levels().MaxL, 32667);
  Feed(0, 0);
  EXPECT_EQ(M.Levels().MaxL, 32567);
  EXPECT_EQ(M.Levels().AbsMaxL, 32767);
}

TEST_F(WaveMeter, NegativeValuesAndLimits) {
  Feed(-5000, -1);
  EXPECT_EQ(M.Levels().L, 0);
  EXPECT_EQ(M.Levels().R, 0);
  M.SetIndolence(20);
  EXPECT_EQ(M.Indolence(), 50);
  M.SetIndolence(20000);
  EXPECT_EQ(M.Indolence(), 10000);
  M.SetTimerRes(1);
  EXPECT_EQ(M.TimerRes(), 50);
}

TEST_F(WaveMeter, TheHintShowsTheMaximaInDecibelAndAClickClearsOnlyTheAbsoluteOnes) {
  Feed(32767, 0);
  QApplication::processEvents();
  EXPECT_EQ(M.toolTip(), QStringLiteral("[Max 0.00 dB -inf. dB]\r\n[0.00 dB -inf. dB]"));
  M.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&M));
  QTest::mouseClick(&M, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(M.Levels().AbsMaxL, 0);
  EXPECT_EQ(M.Levels().MaxL, 32767);  // the peak-hold mark stays
  EXPECT_EQ(M.toolTip(), QStringLiteral("[Max -inf. dB -inf. dB]\r\n[0.00 dB -inf. dB]"));
}

TEST_F(WaveMeter, AFeedFromAnotherThreadQueuesOneRepaintAndTheHintFollowsOnTheMainThread) {
  // Guards against update() and the hint being called off the main thread.
  std::thread recorder([this] {
    for (int i = 1; i <= 50; ++i) {
      Now += 1;  // the values only; the clock read is this thread's
      M.Ausschlag(i * 100, i * 50);
    }
  });
  recorder.join();
  EXPECT_EQ(M.Levels().L, 5000);
  EXPECT_TRUE(M.toolTip().contains(QStringLiteral("-inf. dB")));  // not rebuilt off the main thread
  QApplication::processEvents();
  EXPECT_EQ(M.toolTip(), M.GetMaxInfo());
}

}  // namespace
