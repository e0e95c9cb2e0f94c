// The wave recorder: its block rules, the device texts, the end of a recording whose owner takes
// nothing, and a real recording of a ramp through SDL's disk driver.

#include "audio_tracks/WaveRecorder.h"
#include "DiskAudioTestSupport.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>

#include <mutex>
#include <vector>

namespace {

using disktest::WaitFor;

// The audio setup and its ramp file are made once for the suite and shared through the static Dir.
// Only the last test opens a device; the others use the recorder without one or merely read its
// settings back.
class WaveRecorderTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Dir = new QString(lvtest::NewTempDir(QStringLiteral("recorder")));
    // The ramp is 44100 * 3 frames of two channels, three seconds at the rate the recording test
    // opens. That test stops after about half a second, well before the end of the ramp.
    disktest::UseDiskAudio(*Dir + QStringLiteral("/out.raw"),
                           disktest::WriteRaw(*Dir + QStringLiteral("/ramp.raw"), disktest::Ramp(44100 * 3, 2)));
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }
  static QString* Dir;
};
QString* WaveRecorderTest::Dir = nullptr;

struct TBlockCase {
  int32_t Anzahl;
  int32_t MS;
  int32_t WantSize;
  int32_t WantMS;
  int32_t WantAnzahl;
};

class WaveRecorderBlocks : public WaveRecorderTest, public testing::WithParamInterface<TBlockCase> {};

TEST_P(WaveRecorderBlocks, FollowTheLimits) {
  const TBlockCase c = GetParam();
  TWaveRecorder r;
  // The count goes in before the duration because the size limit depends on it: 500 ms would need
  // 88200 bytes, and 20 of those pass 1 MiB, so each block gets 1048576 / 20 = 52428 bytes, which
  // at 176.4 bytes per ms is 297 ms.
  r.SetBlockAnzahl(c.Anzahl);
  r.SetBlockSizeMS(c.MS);
  EXPECT_EQ(r.BlockAnzahl(), c.WantAnzahl);
  EXPECT_EQ(r.BlockSizeMS(), c.WantMS);
  if (c.WantSize > 0) EXPECT_EQ(r.BlockSize(), c.WantSize);
}

INSTANTIATE_TEST_SUITE_P(Rules, WaveRecorderBlocks,
                         testing::Values(TBlockCase{20, 100, 17640, 100, 20},   // 20 blocks use 352800 bytes
                                         TBlockCase{20, 500, 52428, 297, 20},   // over 1 MiB
                                         TBlockCase{2, 100, 17640, 100, 3},     // at least 3 blocks
                                         TBlockCase{40, 100, 17640, 100, 30},   // at most 30
                                         TBlockCase{20, 20, 8820, 50, 20},      // at least 50 ms
                                         TBlockCase{20, 0, 0, 0, 20}));         // 0: the size stays in bytes

// Once prepared, the recorder ignores the three setters without an error, so the defaults of 20
// blocks, 100 ms and device -1 must still be there.
TEST_F(WaveRecorderTest, SettingsChangeOnlyWhileClosed) {
  TWaveRecorder r;
  r.PrepareWithoutDevice();
  r.SetBlockAnzahl(5);
  r.SetBlockSizeMS(300);
  r.SetDevID(3);
  EXPECT_EQ(r.BlockAnzahl(), 20);
  EXPECT_EQ(r.BlockSizeMS(), 100);
  EXPECT_EQ(r.DevID(), -1);
}

// The first name in the list belongs to ID -1, so ID n is entry n + 1: ID 2 finds "mic C" at index
// 3, and ID 3 would need index 4, which is past the end.
TEST_F(WaveRecorderTest, DeviceTextsNameTheDeviceOrTheIllegalID) {
  SetWaveInDeviceNamesQuery([] { return QStringList{"default", "mic A", "mic B", "mic C"}; });
  TWaveRecorder r;
  r.SetDevID(2);
  EXPECT_EQ(r.Actual_DevDescr(), QStringLiteral("device 2: mic C"));
  r.SetDevID(3);
  EXPECT_EQ(r.Actual_DevDescr(), QStringLiteral("no device 3: illegal ID"));
  // The query is global and outlives the test, so it is taken back here.
  SetWaveInDeviceNamesQuery(nullptr);
}

// A Size of 0 means the owner took nothing, and such a block does not return to the queue. Six
// blocks of input meet four queued ones: four flushes empty the queue, the next block finds none,
// and that counts as one error and one stop.
TEST_F(WaveRecorderTest, AnOwnerTakingNothingEndsTheRecordingOnTheMainThread) {
  TWaveRecorder r;
  r.SetBlockAnzahl(4);
  r.SetBlockSizeMS(50);
  r.PrepareWithoutDevice();
  int flushed = 0;
  r.FlushWaveDataBlockProc = [&](TWaveRecorder*, void*, int32_t& Size) {
    ++flushed;
    Size = 0;
  };
  QThread* stopThread = nullptr;
  int stops = 0;
  r.OnStopRecording = [&](TWaveRecorder*) {
    ++stops;
    stopThread = QThread::currentThread();
  };
  r.SetStatus(msRecording);
  ASSERT_EQ(r.Status(), msRecording);
  ASSERT_EQ(r.BlocksInQueue(), 4);
  std::vector<uint8_t> input(size_t(r.BlockSize()) * 6, 7);
  r.Capture(input.data(), int(input.size()));
  ASSERT_TRUE(WaitFor([&] { return stops > 0; }, 10000));
  EXPECT_EQ(flushed, 4);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(stopThread, QApplication::instance()->thread());
  EXPECT_EQ(r.NumFehler(), 1);
  EXPECT_EQ(r.MinBlocksInQueue(), 0);
  r.SetStatus(msStopped);
  EXPECT_EQ(r.Status(), msStopped);
}

// Ten blocks pass through a queue of three, so a block that failed to come back would soon leave
// the queue short. Waiting for the full queue after each capture keeps the feed from outrunning
// the return, which is why no error may be counted.
TEST_F(WaveRecorderTest, PausedBlocksGoToThePausedEventAndComeBack) {
  TWaveRecorder r;
  r.SetBlockAnzahl(3);
  r.SetBlockSizeMS(50);
  r.PrepareWithoutDevice();
  std::atomic<int> paused{0};
  r.PausedWaveDataBlockProc = [&](TWaveRecorder*, void*, int32_t&) { ++paused; };
  r.FlushWaveDataBlockProc = [&](TWaveRecorder*, void*, int32_t&) { ADD_FAILURE() << "flushed while paused"; };
  r.SetStatus(msPaused);
  std::vector<uint8_t> input(size_t(r.BlockSize()) * 10, 1);
  for (int i = 0; i < 10; ++i) {
    r.Capture(input.data(), r.BlockSize());
    ASSERT_TRUE(WaitFor([&] { return paused.load() == i + 1 && r.BlocksInQueue() == 3; }, 10000)) << i;
  }
  EXPECT_EQ(r.NumFehler(), 0);
}

TEST_F(WaveRecorderTest, RecordsTheDiskDriversRampFrameByFrame) {
  TWaveRecorder r;
  ASSERT_TRUE(r.Initialize(-1, 2, 44100));
  std::mutex lock;
  std::vector<int16_t> got;
  r.FlushWaveDataBlockProc = [&](TWaveRecorder*, void* Data, int32_t& Size) {
    std::lock_guard<std::mutex> g(lock);
    const auto* s = static_cast<const int16_t*>(Data);
    // Size is in bytes and a sample takes two, hence the halving.
    got.insert(got.end(), s, s + Size / 2);
  };
  r.SetStatus(msRecording);
  ASSERT_EQ(r.Status(), msRecording);
  ASSERT_TRUE(WaitFor(
      [&] {
        std::lock_guard<std::mutex> g(lock);
        // 44100 samples in two channels are 22050 frames, half a second.
        return got.size() >= size_t(44100) * 2 / 2;
      },
      20000));
  r.SetStatus(msStopped);
  EXPECT_EQ(r.Status(), msStopped);
  std::lock_guard<std::mutex> g(lock);
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 0);
  EXPECT_EQ(got[2], 1);
  EXPECT_EQ(got[3], -1);
  for (size_t f = 1; f < got.size() / 2; ++f) {
    // The left channel counts up and the right one down by one per frame. The cast lets the count
    // wrap at the 16-bit limits, so a long recording does not fail there.
    ASSERT_EQ(int16_t(got[2 * f - 2] + 1), got[2 * f]) << f;
    ASSERT_EQ(int16_t(got[2 * f - 1] - 1), got[2 * f + 1]) << f;
  }
  // The owner gets whole blocks only, even for the last one before the stop.
  EXPECT_EQ(got.size() % (r.BlockSize() / 2), 0u);
}

}  // namespace
