// The block player on SDL's dummy and disk drivers, and the master volume's mapping. The
// driver is chosen before SDL starts, in main's environment, by SetUpTestSuite.

#include "audio/WaveDatei.h"
#include "audio/AllocCounter.h"
#include "audio/Waveplayer.h"
#include "common/LogCapture.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

QTemporaryDir& Dir() {
  static QTemporaryDir d;
  return d;
}
QString DiskFile() { return Dir().filePath(QStringLiteral("played.raw")); }

// Loosely bounded: the tests run on a busy host under sanitizers.
bool WaitFor(const std::function<bool()>& Done, int TimeOutMs = 20000) {
  // Polls Done while running the main thread's event loop, which has to turn for OnStopPlaying to
  // arrive. Done is tested before the time, so a result that comes during the last pause still
  // counts.
  QElapsedTimer t;
  t.start();
  while (!Done()) {
    if (t.elapsed() > TimeOutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

class WaveplayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The disk driver writes what was played; it runs about as fast as real time.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", QFile::encodeName(DiskFile()).constData(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
};

TEST_F(WaveplayerTest, BlockSettingsFollowTheirLimits) {
  TWaveplayer p;
  p.SetBlockSizeMS(20);
  EXPECT_EQ(p.BlockSizeMS(), 50);
  EXPECT_EQ(p.BlockSize(), 8820);  // 50 ms of 44.1 kHz stereo
  // 5000 ms would make three blocks over 1 MiB: length and size shrink together.
  p.SetBlockSizeMS(6000);
  // Three blocks share 1 MiB: 1048576 / 3 gives 349525 bytes, and at 176400 bytes per second those
  // last 1981 ms.
  EXPECT_EQ(p.BlockSizeMS(), 1981);
  EXPECT_EQ(p.BlockSize(), 349525);
  p.SetBlockSizeMS(-5);
  EXPECT_EQ(p.BlockSizeMS(), 0);
  p.SetBlockSize(100000);
  EXPECT_EQ(p.BlockSize(), 100000);
  p.SetBlockAnzahl(20);
  EXPECT_EQ(p.BlockAnzahl(), 20);
  EXPECT_EQ(p.BlockSize(), 52428);  // all blocks below 1 MiB
  p.SetBlockAnzahl(1);
  EXPECT_EQ(p.BlockAnzahl(), 3);
  p.SetBlockSize(10);
  EXPECT_EQ(p.BlockSize(), 4800);
  p.SetChannels(0);
  EXPECT_EQ(p.Channels(), 1);
  p.SetSampleRate(96000);
  EXPECT_EQ(p.SampleRate(), 48000);
  // Initialize refuses values beyond its limits and returns false, whereas the setters above pull
  // them to the nearest limit.
  EXPECT_FALSE(p.Initialize(-1, 3, 48000));
  EXPECT_FALSE(p.Initialize(-1, 2, 0));
}

TEST_F(WaveplayerTest, WithoutADeviceOnlyTheStatusIsRecorded) {
  TWaveplayer p;
  std::atomic<int> fills{0};
  int stops = 0;
  p.FillWaveDataBlockProc = [&](TWaveplayer*, void*, int32_t, int32_t&, int32_t&, bool&) { ++fills; };
  p.OnStopPlaying = [&](TWaveplayer*) { ++stops; };
  p.SetDevID(-2);
  EXPECT_FALSE(p.Actual_ID_OK());
  EXPECT_EQ(p.Actual_DevDescr(), QStringLiteral("no device assigned."));
  p.SetStatus(msPlaying);
  EXPECT_EQ(p.Status(), msPlaying);
  QCoreApplication::processEvents();
  QThread::msleep(50);
  // The pause and the second round of events give a fill or a queued stop time to show up before
  // the zero counts are checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(fills.load(), 0);
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(p.PlayPosition(), 0);
}

TEST_F(WaveplayerTest, NothingToPlayEndsWithOneStopOnTheMainThread) {
  TWaveplayer p;
  ASSERT_TRUE(p.Initialize(-1, 2, 44100));
  EXPECT_TRUE(p.Actual_ID_OK());
  p.SetBlockSizeMS(50);
  const Qt::HANDLE mainThread = QThread::currentThreadId();
  // The fill callback also runs on a thread of the player, hence the atomics; stops and stopOnMain
  // can stay plain because the stop is expected on the main thread, inside WaitFor.
  std::atomic<int> fills{0};
  std::atomic<bool> fillOnMain{false};
  int stops = 0;
  bool stopOnMain = false;
  // One block of data, then nothing.
  p.FillWaveDataBlockProc = [&](TWaveplayer* Sender, void* Data, int32_t Size, int32_t& Frames, int32_t& Bytes,
                                bool&) {
    // fetch_add returns the count before the call, so only the first call supplies a block. The
    // later ones leave Frames and Bytes alone, which tells the player that there is nothing more
    // to play.
    if (fills.fetch_add(1) == 0) {
      std::memset(Data, 1, size_t(Size));
      Bytes = Size;
      Frames = Size / Sender->BlockAlign();
    } else if (QThread::currentThreadId() == mainThread && fills.load() > 3) {
      // The three blocks queued at the start may be filled on the calling thread; from the fourth
      // call on, a fill on the main thread counts as a failure.
      fillOnMain = true;
    }
  };
  p.OnStopPlaying = [&](TWaveplayer*) {
    ++stops;
    stopOnMain = QThread::currentThreadId() == mainThread;
  };
  p.SetStatus(msPlaying);
  ASSERT_EQ(p.Status(), msPlaying);
  ASSERT_TRUE(WaitFor([&] { return stops > 0; }));
  QThread::msleep(100);
  QCoreApplication::processEvents();
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(stopOnMain);
  EXPECT_FALSE(fillOnMain.load());
  EXPECT_GE(fills.load(), 4);  // the three queued blocks, then the refill of the played one
  EXPECT_GT(p.PlayPosition(), 0);
  p.SetStatus(msStopped);
  EXPECT_EQ(p.PlayPosition(), 0);
  // The device closes 500 ms after the stop.
  EXPECT_TRUE(WaitFor([&] { return p.Status() == msClosed; }));
}

// Without its blocks the player would play from freed memory: it tells the operator, opens no
// device and fills nothing; the next start, with memory, plays.
TEST_F(WaveplayerTest, ABlockAllocationThatFailsIsReportedAndOpensNoDevice) {
  lvtest::TLogCapture log;
  QStringList captions;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    captions << Box->windowTitle();
    // Using up the remaining time at once lets the box end by its own countdown, so the test needs
    // no operator.
    Box->AdvanceCountDown(Box->RemainingMS());
  });
  TWaveplayer p;
  ASSERT_TRUE(p.Initialize(-1, 2, 44100));
  p.SetBlockSizeMS(50);
  std::atomic<int> fills{0};
  p.FillWaveDataBlockProc = [&](TWaveplayer*, void*, int32_t, int32_t&, int32_t&, bool&) { ++fills; };
  {
    lvtest::TAllocFailure failure(size_t(p.BlockSize()) + 100);
    p.SetStatus(msPaused);
    // Failed shows that the allocation really was refused; without it the checks below could pass
    // for another reason. The refusal ends with this scope, so the second start gets its memory.
    EXPECT_TRUE(failure.Failed());
  }
  EXPECT_EQ(p.Status(), msClosed);
  EXPECT_EQ(fills.load(), 0);
  EXPECT_EQ(captions, QStringList{QStringLiteral("Error")});
  EXPECT_TRUE(log.Contains(QStringLiteral("WavePlayer error: Allocating memory for playback failed")));
  p.SetStatus(msPaused);
  EXPECT_EQ(p.Status(), msPaused);
  // While paused, no block is played and handed back, so the count is exactly one fill per block.
  EXPECT_EQ(fills.load(), p.BlockAnzahl());
  p.SetStatus(msClosed);
  // The hook is static and refers to the local captions, so it is taken away before captions goes.
  TORVDialogWithTimeOut::SetShownHook(nullptr);
}

TEST_F(WaveplayerTest, TheDiskDriverPlaysTheFilesSamples) {
  TGlobalWaveDateiManager manager;
  const QString name = Dir().filePath(QStringLiteral("p.wav"));
  TWaveDatei d(&manager);
  ASSERT_TRUE(d.CreateWaveDatei(name, 2, 44100, true));
  const int frames = 20000;
  std::vector<int16_t> s(size_t(frames) * 2);
  // The values lie between 1 and 30000 and never hit 0, so the samples cannot be mistaken for
  // silence around them.
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(1 + (i * 37) % 30000);
  ASSERT_EQ(d.WriteSamples(0, frames, s.data(), frames * 4), frames);

  QFile::remove(DiskFile());
  TWaveplayer p;
  ASSERT_TRUE(p.Initialize(-1, 2, 44100));
  p.SetBlockSizeMS(50);
  std::atomic<int32_t> pos{0};
  bool stopped = false;
  p.FillWaveDataBlockProc = [&](TWaveplayer*, void* Data, int32_t Size, int32_t& Frames, int32_t& Bytes, bool&) {
    Frames = d.ReadSamples(pos.load(), Size / 4, Data, Size);
    // Caps the count at what is left: 50 ms are 2205 frames, so nine blocks carry 19845 frames,
    // the tenth 155, and the next call gets 0, which ends playback.
    Frames = std::min(Frames, frames - pos.load());
    Bytes = Frames * 4;
    pos += Frames;
  };
  p.OnStopPlaying = [&](TWaveplayer*) { stopped = true; };
  p.SetStatus(msPlaying);
  ASSERT_TRUE(WaitFor([&] { return stopped; }));
  // The device is closed before the file is read, so the driver has finished writing to it.
  p.SetStatus(msClosed);
  const QByteArray played = [] {
    QFile f(DiskFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  const QByteArray want(reinterpret_cast<const char*>(s.data()), qsizetype(s.size() * 2));
  // Silence may precede the data, so the first 64 bytes locate the start; from there all 80000
  // bytes must follow without a gap or a repeated block.
  const qsizetype at = played.indexOf(want.left(64));
  ASSERT_GE(at, 0);
  EXPECT_EQ(played.mid(at, want.size()), want);
}

TEST_F(WaveplayerTest, ALoopedBlockRepeatsUntilTheStop) {
  TWaveplayer p;
  ASSERT_TRUE(p.Initialize(-1, 1, 22050));
  p.SetBlockSizeMS(50);
  std::atomic<int> fills{0};
  int stops = 0;
  p.FillWaveDataBlockProc = [&](TWaveplayer* Sender, void* Data, int32_t Size, int32_t& Frames, int32_t& Bytes,
                                bool& Loop) {
    if (fills.fetch_add(1) > 0) return;
    std::memset(Data, 3, size_t(Size));
    Bytes = Size;
    Frames = Size / Sender->BlockAlign();
    Loop = true;
  };
  p.OnStopPlaying = [&](TWaveplayer*) { ++stops; };
  p.SetStatus(msPlaying);
  const int64_t blockFrames = p.BlockSize() / p.BlockAlign();
  // Only one block was ever supplied, so a position beyond three block lengths can come only from
  // repeats, and PlayPosition counts each pass.
  ASSERT_TRUE(WaitFor([&] { return p.PlayPosition() > 3 * blockFrames; }));
  EXPECT_TRUE(p.BlockLooping());
  EXPECT_EQ(fills.load(), 3);  // the looped block never went back for a refill
  p.SetStatus(msStopped);
  EXPECT_EQ(p.Status(), msStopped);
  EXPECT_EQ(p.PlayPosition(), 0);
  QCoreApplication::processEvents();
  // Stopping through SetStatus does not call OnStopPlaying; the events are handled first so that a
  // queued call would be counted.
  EXPECT_EQ(stops, 0);
}

struct TVolumeCase {
  int64_t Value, Min, Max;
  uint32_t Unit;
};
class MasterVolumeRange : public ::testing::TestWithParam<TVolumeCase> {};

TEST_P(MasterVolumeRange, MapsTheControlsRangeOntoSixteenBits) {
  const TVolumeCase c = GetParam();
  EXPECT_EQ(MasterVolumeToUnit(c.Value, c.Min, c.Max), c.Unit);
  // Clamped values and an empty range cannot be turned back, so only values inside a real range
  // make the round trip.
  if (c.Max > c.Min && c.Value >= c.Min && c.Value <= c.Max) {
    EXPECT_EQ(MasterVolumeFromUnit(c.Unit, c.Min, c.Max), c.Value);
  }
}

// Results round to the nearest unit: 44 of 87 gives 33144.1 and thus 33144, and -6000 lies 4239
// above -10239, which gives 27131.8 and thus 27132. An empty range yields 0.
INSTANTIATE_TEST_SUITE_P(Ranges, MasterVolumeRange,
                         ::testing::Values(TVolumeCase{0, 0, 87, 0}, TVolumeCase{87, 0, 87, 65535},
                                           TVolumeCase{44, 0, 87, 33144}, TVolumeCase{-10, 0, 87, 0},
                                           TVolumeCase{200, 0, 87, 65535}, TVolumeCase{-6000, -10239, 0, 27132},
                                           TVolumeCase{5, 5, 5, 0}, TVolumeCase{65536, 0, 65536, 65535}));

TEST(MasterVolume, WithoutACardTheResultsAreNeutral) {
  // This host has no sound card; a machine with one would change the real volume here.
  if (QFile::exists(QStringLiteral("/dev/snd/controlC0"))) GTEST_SKIP() << "a sound card is present";
  EXPECT_EQ(GetMasterVolume(), 0u);
  EXPECT_FALSE(GetMasterMute());
  EXPECT_FALSE(SetMasterVolume(30000));
  EXPECT_FALSE(SetMasterMute(true));
}

}  // namespace
