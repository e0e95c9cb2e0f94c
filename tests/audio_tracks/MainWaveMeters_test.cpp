// The timeline's main level meters, one per wave player, fed from a mixer that really plays a
// sound (the dummy sound driver consumes the blocks at their pace).
#include "audio/AudioFixture.h"
#include "audio/WaveMixer.h"
#include "audio_tracks/AudioSamplePeakDataViewer.h"
#include "audio_tracks/WaveSpurControl.h"
#include "timeline/MehrSpurTestSupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <functional>

namespace {

using namespace mstest;

class MainWaveMeters : public TimelineTest {
 protected:
  static void SetUpTestSuite() {
    TimelineTest::SetUpTestSuite();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  TFrame_AudioSamplePeakDataViewer* Meter(int32_t Player) {
    return qobject_cast<TFrame_AudioSamplePeakDataViewer*>(Timeline->MainWaveMeter(Player));
  }
  bool Shown(int32_t Player) { return Meter(Player) != nullptr && Meter(Player)->isVisibleTo(Timeline->MainWaveMeterPanel()); }
  // Feeds the meters every 20 ms, as the main window's step does, until Done or the time is up.
  bool FeedUntil(TWaveMixer* Mixer, bool Playing, const std::function<bool()>& Done, int32_t TimeOutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < TimeOutMs) {
      WaveTracks_FeedMainMeters(Timeline.get(), Mixer, Playing);
      QApplication::processEvents();
      if (Done()) return true;
      QThread::msleep(20);
    }
    return false;
  }
  // A constant level on both channels, so the meter reads it directly.
  QString LevelWave(double Seconds, double Value) {
    lvtest::TSignal s;
    s.Samples.assign(size_t(Seconds * s.Rate) * 2, Value);
    return lvtest::WriteWav(lvtest::NewTempDir(QStringLiteral("meters")) + QStringLiteral("/level.wav"), s, lvtest::wk16);
  }
};

// The main meters exist from the first feed, hidden, and stay at zero while nothing plays.
TEST_F(MainWaveMeters, AreMadeHiddenAndSilentBeforePlaying) {
  EXPECT_EQ(Timeline->MainWaveMeter(0), nullptr);
  TWaveMixer mixer(nullptr);
  WaveTracks_FeedMainMeters(Timeline.get(), &mixer, false);
  for (int32_t n = 0; n < 4; ++n) {
    ASSERT_NE(Meter(n), nullptr) << n;
    EXPECT_EQ(Meter(n)->parentWidget(), Timeline->MainWaveMeterPanel());
    EXPECT_EQ(Meter(n)->objectName(), QStringLiteral("MainWaveAussteuerung%1").arg(n));
    EXPECT_FALSE(Shown(n)) << n;
    EXPECT_DOUBLE_EQ(WaveTracks_MainMeterLevel(Timeline.get(), n), 0.0) << n;
  }
  // Player A counts as in use: its meter appears with the transport, still at zero while the
  // mixer itself does not play.
  WaveTracks_FeedMainMeters(Timeline.get(), &mixer, true);
  EXPECT_TRUE(Shown(0));
  EXPECT_FALSE(Shown(1));
  EXPECT_DOUBLE_EQ(WaveTracks_MainMeterLevel(Timeline.get(), 0), 0.0);
  EXPECT_EQ(Timeline->MainWaveMeter(4), nullptr);
  EXPECT_DOUBLE_EQ(WaveTracks_MainMeterLevel(Timeline.get(), -1), 0.0);
}

// Guards against main meters that read 0: a sound of level 0.5 plays through player A: its meter appears and reads the level on both
// channels, the unused players' meters stay hidden, and after the stop the meter falls to 0.
TEST_F(MainWaveMeters, FollowThePlayingSoundAndFallToZeroAfterTheStop) {
  lvtest::TOfflineMixer om(48000, 2, abps16bitInt);
  TWaveMixer& m = om.Mixer();
  for (int32_t i = 1; i < 4; ++i) m.SetDevNAMEForWavePlayerNr(i, QString());
  m.SetEnablePeakData(true);
  om.AddSource(LevelWave(20.0, 0.5), 0, 20 * Sec);
  om.WaitLoaded();
  m.SetTransportView({[] { return msPlaying; }, [] { return false; }});
  m.SetStatus(msPlaying);
  ASSERT_EQ(m.Status_Set(), msPlaying);

  EXPECT_TRUE(FeedUntil(&m, true, [&] { return WaveTracks_MainMeterLevel(Timeline.get(), 0) > 0.45; }, 5000))
      << "level " << WaveTracks_MainMeterLevel(Timeline.get(), 0);
  EXPECT_TRUE(Shown(0));
  EXPECT_EQ(Meter(0)->Channels(), 2);
  EXPECT_NEAR(Meter(0)->PeakSampleMax(1), 0.5, 0.01);
  EXPECT_LE(Meter(0)->PeakSampleMaxAlltime(0), 0.51);
  EXPECT_EQ(Meter(0)->width(), Timeline->MainWaveMeterPanel()->width() - 1) << "alone it takes the corner";
  for (int32_t n = 1; n < 4; ++n) EXPECT_FALSE(Shown(n)) << "player " << n << " is not in use";

  m.SetStatus(msStopped);
  EXPECT_TRUE(FeedUntil(&m, false, [&] { return WaveTracks_MainMeterLevel(Timeline.get(), 0) == 0.0; }, 3000));
  EXPECT_NEAR(Meter(0)->PeakSampleMaxAlltime(0), 0.5, 0.01) << "the all-time maximum stays until a reset";
}

}  // namespace
