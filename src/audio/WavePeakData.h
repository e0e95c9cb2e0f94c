#pragma once
// Level meter values of one sound source for one wave player: a ring of peak frames that runs
// in step with the player's block ring, so a meter shows the peak of what is audible now.

#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// One frame of up to 21 channels; full scale is +-1.0.
struct TSample64 {
  double F[21] = {};
};
using TSample64Buffer = std::vector<TSample64>;

struct TWavePeakDataSettings {
  TWAVEFORMATEXTENSIBLE WaveFormat{};
  uint32_t Peak_Raster_Hz = 0;
  float Peak_SampleRaster = 0;  // samples per slot
};

struct TWavePeakData {
  int32_t PEAK_BUFFERSIZE_Bytes = 0;
  int32_t PEAK_BUFFERSIZE_Samples = 0;
  int32_t PeakPosInRasterCounter = 0;
  int32_t PeakPosIn = 0;
  int32_t PeakPosOut = 0;
  TSample64 PeakSampleWorker;
};

// The number of blocks in a player's ring, which is how long an unconfirmed set stays alive.
// The mixer publishes its own; 3 (the default ring) until one exists.
void SetPeakDataBlockAnzahl(int32_t BlockAnzahl);
int32_t PeakDataBlockAnzahl();
// The mixer's switch for peak collection (its EnablePeakData).
void SetPeakDataEnabled(bool Enabled);
bool PeakDataEnabled();

class TWavePeakDataSet {
 public:
  TWavePeakDataSet();
  ~TWavePeakDataSet();
  TWavePeakDataSet(const TWavePeakDataSet&) = delete;
  TWavePeakDataSet& operator=(const TWavePeakDataSet&) = delete;

  // Writers hold it while they push frames; the other calls lock by themselves.
  void Lock() { FLock.lock(); }
  void UnLock() { FLock.unlock(); }
  bool IsInUse() const { return InUseCounter.load() > 0; }

  void PeakDataUpdateConfiguration(int32_t BufferSamples, const TWAVEFORMATEXTENSIBLE& WaveFormat, bool _IsInUse,
                                   uint32_t PeakRaster_Hz);
  void InitReset(bool Forced);
  void PeakDataToZero(float Factor_Start, float Factor_End);
  // Expects the lock held (called once per frame by the fill).
  void CheckProcessPeakSample(float GlobalMixerBufferOffsetFactor_Start, float GlobalMixerBufferOffsetFactor_End,
                              int64_t MixerBufferLocalOffsetPos, bool ForwardMixing);
  void ZeroPeakSampleWorker() { FData.PeakSampleWorker = TSample64{}; }
  TSample64 GetPeakValues(int32_t Index);

  TWavePeakDataSettings* Settings() { return &FSettings; }
  TWavePeakData* Data() { return &FData; }

 private:
  void InitResetLocked(bool Forced);

  std::recursive_mutex FLock;
  TWavePeakDataSettings FSettings;
  TWavePeakData FData;
  std::vector<TSample64> FPeakValues;
  std::atomic<int32_t> InUseCounter{0};
};
