// The peak meter ring: its size follows the player's ring, a block clears its own slice, and a
// set nobody configures any more lets its ring go.

#include "audio/WavePeakData.h"

#include "common/OtherThreadWithin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

TWAVEFORMATEXTENSIBLE Format(uint32_t Rate) {
  TWAVEFORMATEXTENSIBLE f{};
  f.Format.nChannels = 2;
  f.Format.nSamplesPerSec = Rate;
  return f;
}

void Fill(TWavePeakDataSet& S, double V) {
  S.Lock();
  for (int i = 0; i < S.Data()->PEAK_BUFFERSIZE_Samples; ++i) {
    S.Data()->PeakSampleWorker.F[0] = V;
    S.Data()->PeakPosInRasterCounter = int32_t(S.Settings()->Peak_SampleRaster);
    S.CheckProcessPeakSample(0, 1, int64_t(std::ceil(double(i) * S.Settings()->Peak_SampleRaster)), true);
  }
  S.UnLock();
}

TEST(WavePeakData, ThreeHalfSecondBlocksAt44k1Give60Slots) {
  TWavePeakDataSet s;
  s.PeakDataUpdateConfiguration(66150, Format(44100), true, 40);
  EXPECT_EQ(s.Data()->PEAK_BUFFERSIZE_Samples, 60);
  EXPECT_TRUE(s.IsInUse());
}

TEST(WavePeakData, ZeroingAQuarterToAHalfClearsSlots15To29) {
  TWavePeakDataSet s;
  s.PeakDataUpdateConfiguration(66150, Format(44100), true, 40);
  Fill(s, 0.5);
  s.PeakDataToZero(0.25f, 0.5f);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(s.GetPeakValues(i).F[0], (i >= 15 && i < 30) ? 0.0 : 0.5) << "slot " << i;
}

TEST(WavePeakData, ConfiguringAgainWithTheSameValuesKeepsTheContents) {
  TWavePeakDataSet s;
  s.PeakDataUpdateConfiguration(66150, Format(44100), true, 40);
  Fill(s, 0.25);
  s.PeakDataUpdateConfiguration(66150, Format(44100), true, 40);
  EXPECT_EQ(s.GetPeakValues(59).F[0], 0.25);
  s.PeakDataUpdateConfiguration(66150, Format(48000), true, 40);
  EXPECT_EQ(s.GetPeakValues(0).F[0], 0.0) << "a new format starts a zeroed ring";
}

TEST(WavePeakData, ASetNotConfiguredForBlockAnzahlPlusOneBlocksIsReleased) {
  SetPeakDataBlockAnzahl(3);
  TWavePeakDataSet s;
  s.PeakDataUpdateConfiguration(66150, Format(44100), true, 40);
  Fill(s, 0.5);
  for (int i = 0; i < 3; ++i) s.PeakDataToZero(0, 0);
  EXPECT_TRUE(s.IsInUse());
  s.PeakDataToZero(0, 0);
  EXPECT_FALSE(s.IsInUse());
  EXPECT_EQ(s.Data()->PEAK_BUFFERSIZE_Samples, 0);
  EXPECT_EQ(s.GetPeakValues(0).F[0], 0.0);
}

}  // namespace

TEST(WavePeakData, AThrowInsideTheLockScopeLeavesTheSetFreeForTheNextWriter) {
  // The mixer took the set's lock by hand before a configuration that can throw: the next
  // writer (another player's mix) then waited for ever.
  auto s = std::make_unique<TWavePeakDataSet>();
  EXPECT_THROW(
      {
        const auto locked = s->LockScope();
        throw std::runtime_error("the configuration failed");
      },
      std::runtime_error);
  // Bounded: a set left locked fails here instead of hanging the run (and is left to the
  // blocked writer).
  if (!lvtest::FinishesOnAnotherThreadWithin([set = s.get()] { const auto locked = set->LockScope(); },
                                             std::chrono::seconds(30))) {
    (void)s.release();
    FAIL() << "the peak data set stayed locked";
  }
}
