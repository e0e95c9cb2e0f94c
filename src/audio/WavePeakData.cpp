/*
 * Keeps a ring of peak frames for one sound source, sized so that it spans one player buffer at
 * the chosen raster. PeakDataUpdateConfiguration sizes the ring and renews a countdown,
 * CheckProcessPeakSample writes finished peaks into it, and PeakDataToZero clears slots and runs
 * the countdown down until the memory is released. The recursive FLock guards this state;
 * CheckProcessPeakSample does not take it, so its caller must hold it.
 */
#include "audio/WavePeakData.h"

#include "core/Global_StartupManager_State.h"

#include <algorithm>
#include <cstring>

namespace {
std::atomic<int32_t> gBlockAnzahl{3};
std::atomic<bool> gPeakDataEnabled{true};
}  // namespace

void SetPeakDataBlockAnzahl(int32_t BlockAnzahl) { gBlockAnzahl.store(std::max(1, BlockAnzahl)); }
int32_t PeakDataBlockAnzahl() { return gBlockAnzahl.load(); }
void SetPeakDataEnabled(bool Enabled) { gPeakDataEnabled.store(Enabled); }
bool PeakDataEnabled() { return gPeakDataEnabled.load(); }

TWavePeakDataSet::TWavePeakDataSet() { InitReset(true); }

TWavePeakDataSet::~TWavePeakDataSet() { InitReset(true); }

void TWavePeakDataSet::PeakDataUpdateConfiguration(int32_t BufferSamples, const TWAVEFORMATEXTENSIBLE& WaveFormat,
                                                   bool _IsInUse, uint32_t PeakRaster_Hz) {
  std::scoped_lock lock(FLock);
  if (!_IsInUse || BufferSamples <= 0 || PeakRaster_Hz == 0 || ProgramClosing.load()) {
    InitResetLocked(false);
    return;
  }
  // Renewed even when nothing else changes: with 3 blocks the count is 4, so the fourth
  // PeakDataToZero without a new configuration frees the ring.
  InUseCounter.store(PeakDataBlockAnzahl() + 1);
  const float x = float(WaveFormat.Format.nSamplesPerSec) / float(PeakRaster_Hz);
  // At 48000 Hz and a 50 Hz raster x is 960 samples per slot, so a 9600-sample buffer gets 10
  // slots.
  const int32_t b = x > 0 ? std::max(1, int32_t(float(BufferSamples) / x)) : 1;
  const int32_t size = b * int32_t(sizeof(TSample64));
  // An unchanged setup returns here, so collected peaks and positions survive repeated calls.
  if (FSettings.Peak_Raster_Hz == PeakRaster_Hz && FData.PEAK_BUFFERSIZE_Samples == b &&
      FData.PEAK_BUFFERSIZE_Bytes == size && std::memcmp(&FSettings.WaveFormat, &WaveFormat, 40) == 0)
    return;
  FSettings.WaveFormat = WaveFormat;
  FSettings.Peak_Raster_Hz = PeakRaster_Hz;
  FSettings.Peak_SampleRaster = x;
  FPeakValues.assign(size_t(b), TSample64{});
  FData.PEAK_BUFFERSIZE_Bytes = size;
  FData.PEAK_BUFFERSIZE_Samples = b;
  FData.PeakPosInRasterCounter = 0;
  FData.PeakPosIn = 0;
  FData.PeakPosOut = 0;
}

void TWavePeakDataSet::InitReset(bool Forced) {
  std::scoped_lock lock(FLock);
  InitResetLocked(Forced);
}

// Expects FLock held. An unforced reset keeps FSettings, but the zeroed slot count makes the next
// configuration rebuild the ring.
void TWavePeakDataSet::InitResetLocked(bool Forced) {
  InUseCounter.store(0);
  if (Forced || !FPeakValues.empty()) {
    FPeakValues.clear();
    FPeakValues.shrink_to_fit();
    FData.PEAK_BUFFERSIZE_Bytes = 0;
    FData.PEAK_BUFFERSIZE_Samples = 0;
    FData.PeakPosInRasterCounter = 0;
    FData.PeakPosIn = 0;
    FData.PeakPosOut = 0;
    if (Forced) FSettings = TWavePeakDataSettings{};
  }
  FData.PeakSampleWorker = TSample64{};
}

void TWavePeakDataSet::PeakDataToZero(float Factor_Start, float Factor_End) {
  std::scoped_lock lock(FLock);
  FData.PeakSampleWorker = TSample64{};
  if (FPeakValues.empty()) return;
  int32_t c = InUseCounter.load();
  if (c > 0) InUseCounter.store(--c);
  if (c == 0 || ProgramClosing.load()) {
    InitResetLocked(false);
    return;
  }
  const int32_t n = FData.PEAK_BUFFERSIZE_Samples;
  if (Factor_Start == 0.0f && Factor_End == 1.0f) {
    std::fill(FPeakValues.begin(), FPeakValues.end(), TSample64{});
    return;
  }
  // Truncation gives a half-open range: with 10 slots, 0.25 to 0.5 clears slots 2, 3 and 4.
  const int32_t from = std::clamp(int32_t(Factor_Start * float(n)), 0, n);
  const int32_t to = std::clamp(int32_t(Factor_End * float(n)), 0, n);
  for (int32_t i = from; i < to; ++i) FPeakValues[size_t(i)] = TSample64{};
}

void TWavePeakDataSet::CheckProcessPeakSample(float Start, float End, int64_t MixerBufferLocalOffsetPos,
                                              bool ForwardMixing) {
  const int32_t n = FData.PEAK_BUFFERSIZE_Samples;
  if (FPeakValues.empty() || n <= 0 || !PeakDataEnabled()) return;
  if (float(++FData.PeakPosInRasterCounter) < FSettings.Peak_SampleRaster) return;
  FData.PeakPosInRasterCounter = 0;
  const double local = double(MixerBufferLocalOffsetPos) / double(FSettings.Peak_SampleRaster);
  int64_t index;
  // With 10 slots of 960 samples and offset 960, Start 0.5 gives 4.5 + 1, slot 5; backwards, End
  // 0.5 gives 4.5 - 1, slot 3.
  if (ForwardMixing) {
    index = int64_t(double(Start) * double(n - 1) + local);
    if (index >= n) index = 0;
  } else {
    index = int64_t(double(End) * double(n - 1) - local);
    if (index < 0) index = 0;
  }
  // A block longer than the ring would index past it.
  if (index < 0 || index >= n) index = 0;
  FData.PeakPosIn = int32_t(index);
  FPeakValues[size_t(index)] = FData.PeakSampleWorker;
  FData.PeakSampleWorker = TSample64{};
}

TSample64 TWavePeakDataSet::GetPeakValues(int32_t Index) {
  std::scoped_lock lock(FLock);
  // An index outside the ring, or an empty ring, reads as silence.
  if (Index < 0 || Index >= int32_t(FPeakValues.size())) return TSample64{};
  return FPeakValues[size_t(Index)];
}
