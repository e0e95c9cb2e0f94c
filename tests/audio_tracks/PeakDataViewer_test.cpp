// The header meters: falling bars, held and all-time maxima, the growing scale, and the group of
// four sharing its width.
#include "audio_tracks/AudioSamplePeakDataViewer.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Drives a meter with a clock that stands still unless a test moves Now, so falls and hold times
// can be checked to the millisecond. The fixed width of 200 pixels makes bar ends computable.
class PeakViewer : public testing::Test {
 protected:
  void SetUp() override {
    Viewer.Clock = [this] { return Now; };
    Viewer.resize(200, 20);
  }
  void Show(double Value, int32_t Channels = 1) {
    TSample64 s;
    for (int32_t i = 0; i < Channels; ++i) s.F[i] = Value;
    Viewer.Ausschlag(s, Channels, 0);
  }
  // Rendered with empty flags, so the widget's background is not drawn and pixels the meter leaves
  // alone stay black.
  QImage Picture() {
    QImage img(Viewer.size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    Viewer.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    return img;
  }
  int64_t Now = 100'000;
  TFrame_AudioSamplePeakDataViewer Viewer;
};

TEST_F(PeakViewer, BarsFallAndMaximaAreHeldThenFall) {
  Show(0.8);
  // 500 ms take the bar from 0.8 to 0.3, a fall of 0.001 per ms.
  Now += 500;
  Show(0.0);
  EXPECT_NEAR(Viewer.PeakSample(0), 0.3, 1e-9);
  EXPECT_DOUBLE_EQ(Viewer.PeakSampleMax(0), 0.8);
  Now += 499;  // the hold lasts 1000 ms from the peak
  Show(0.0);
  EXPECT_DOUBLE_EQ(Viewer.PeakSampleMax(0), 0.8);
  EXPECT_DOUBLE_EQ(Viewer.PeakSample(0), 0.0);
  // Now 1,001 ms after the peak, so the hold is over. The maximum then drops by 0.005 with each
  // call: the second Show comes at the same clock time and still lowers it from 0.795 to 0.790.
  Now += 2;
  Show(0.0);
  EXPECT_NEAR(Viewer.PeakSampleMax(0), 0.795, 1e-9);
  Show(0.0);
  EXPECT_NEAR(Viewer.PeakSampleMax(0), 0.790, 1e-9);
  EXPECT_DOUBLE_EQ(Viewer.PeakSampleMaxAlltime(0), 0.8);
  EXPECT_TRUE(Viewer.toolTip().startsWith(QStringLiteral("1 channels (Doubleclick: Reset)\r\n1: 0.79  Max: 0.8 @")))
      << Viewer.toolTip().toStdString() << "|";
}

TEST_F(PeakViewer, AnOverloadIsRedAndWidensTheScaleUntilReset) {
  Show(1.2);
  EXPECT_EQ(Viewer.ColorFor(1.2), QColor(Qt::red));
  EXPECT_EQ(Viewer.ColorFor(0.97), QColor(Qt::yellow));
  EXPECT_EQ(Viewer.ColorFor(0.5), QColor(0x00, 0x80, 0x80));
  QImage img = Picture();
  EXPECT_EQ(QColor(img.pixel(100, 10)), QColor(Qt::red));
  EXPECT_DOUBLE_EQ(Viewer.Bereich(), 1.2);
  Now += 10'000;
  Viewer.Reset();
  EXPECT_DOUBLE_EQ(Viewer.Bereich(), 1.0);
  Show(0.6);
  img = Picture();
  // With the scale back at 1.0, a level of 0.6 ends at pixel 120 of 200, between the two probes.
  // On the widened scale of 1.2 it would end at pixel 100 and miss the first.
  EXPECT_EQ(QColor(img.pixel(118, 10)), QColor(0x00, 0x80, 0x80));
  EXPECT_NE(QColor(img.pixel(125, 10)), QColor(0x00, 0x80, 0x80));
}

TEST_F(PeakViewer, NothingIsDrawnWithoutChannels) {
  Viewer.Ausschlag(TSample64{}, 0, 0);
  const QImage img = Picture();
  for (int x = 0; x < img.width(); x += 7)
    for (int y = 0; y < img.height(); y += 3) ASSERT_EQ(QColor(img.pixel(x, y)), QColor(Qt::black)) << x << "," << y;
}

TEST(MultiPeakViewer, HiddenWithoutVisibleViewersAndTheVisibleOnesShareTheWidth) {
  QWidget parent;
  parent.resize(300, 40);
  TFrame_MultiAudioSamplePeakDataViewer multi(&parent);
  multi.setGeometry(0, 0, 200, 20);
  parent.show();
  EXPECT_EQ(multi.GetViewer(4), nullptr);
  // The flags are set viewer by viewer, and UpdateVisibility then applies them to the group. Two
  // visible viewers share 200 pixels, so viewer 3 is 100 wide and starts at 100, with no gap for
  // hidden viewer 2.
  for (int i = 0; i < 4; ++i) multi.UpdateViewerVisibility(i, false);
  multi.UpdateVisibility();
  EXPECT_FALSE(multi.isVisible());
  multi.UpdateViewerVisibility(1, true);
  multi.UpdateViewerVisibility(3, true);
  multi.UpdateVisibility();
  EXPECT_TRUE(multi.isVisible());
  EXPECT_EQ(multi.GetViewer(1)->width(), 100);
  EXPECT_EQ(multi.GetViewer(3)->width(), 100);
  EXPECT_EQ(multi.GetViewer(3)->x(), 100);
}

}  // namespace
