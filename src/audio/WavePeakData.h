#pragma once
// Level meter values of one sound source for one wave player: a ring of peak frames that runs
// in step with the player's block ring, so a meter shows the peak of what is audible now.

#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// One frame of up to 21 channels; full scale is +-1.0.
struct TSample64 {
  double F[21] = {};
};

// A block being mixed: frames of Channels doubles side by side. A stereo block touches two
// doubles a frame; frames of 21 channels spread a block over ten times the memory.
class TMixFrames {
 public:
  TMixFrames() = default;
  TMixFrames(double* Data, int32_t Channels) : FData(Data), FChannels(Data ? Channels : 0) {}
  double* operator[](int64_t Frame) const { return FData + Frame * FChannels; }
  explicit operator bool() const { return FData != nullptr; }
  int32_t Channels() const { return FChannels; }

 private:
  double* FData = nullptr;
  int32_t FChannels = 0;
};

// The storage behind TMixFrames.
class TMixBuffer {
 public:
  TMixBuffer() = default;
  TMixBuffer(int64_t Frames, int32_t Channels) { Resize(Frames, Channels); }
  // Keeps the memory when it shrinks; the contents are unspecified after a change of shape.
  void Resize(int64_t Frames, int32_t Channels) {
    FChannels = Channels;
    FFrames = Frames;
    if (FSamples.size() < size_t(Frames * Channels)) FSamples.resize(size_t(Frames * Channels));
  }
  void Clear() { std::fill_n(FSamples.begin(), size_t(FFrames * FChannels), 0.0); }
  TMixFrames Frames() { return TMixFrames(FSamples.data(), FChannels); }
  double& At(int64_t Frame, int32_t Channel) { return FSamples[size_t(Frame * FChannels + Channel)]; }
  double At(int64_t Frame, int32_t Channel) const { return FSamples[size_t(Frame * FChannels + Channel)]; }
  int64_t FrameCount() const { return FFrames; }
  int32_t Channels() const { return FChannels; }

 private:
  std::vector<double> FSamples;
  int64_t FFrames = 0;
  int32_t FChannels = 0;
};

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
inline std::atomic<bool> gWavePeakDataEnabled{true};
inline void SetPeakDataEnabled(bool Enabled) { gWavePeakDataEnabled.store(Enabled, std::memory_order_relaxed); }
inline bool PeakDataEnabled() { return gWavePeakDataEnabled.load(std::memory_order_relaxed); }

class TWavePeakDataSet {
 public:
  TWavePeakDataSet();
  ~TWavePeakDataSet();
  TWavePeakDataSet(const TWavePeakDataSet&) = delete;
  TWavePeakDataSet& operator=(const TWavePeakDataSet&) = delete;

  // Writers hold it while they push frames; the other calls lock by themselves.
  void Lock() { FLock.lock(); }
  void UnLock() { FLock.unlock(); }
  // Lock for a scope, unlocked on every way out.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> LockScope() { return std::unique_lock(FLock); }
  bool IsInUse() const { return InUseCounter.load() > 0; }

  void PeakDataUpdateConfiguration(int32_t BufferSamples, const TWAVEFORMATEXTENSIBLE& WaveFormat, bool _IsInUse,
                                   uint32_t PeakRaster_Hz);
  void InitReset(bool Forced);
  void PeakDataToZero(float Factor_Start, float Factor_End);
  // Expects the lock held (called once per frame by the fill, so the common case is inline).
  void CheckProcessPeakSample(float GlobalMixerBufferOffsetFactor_Start, float GlobalMixerBufferOffsetFactor_End,
                              int64_t MixerBufferLocalOffsetPos, bool ForwardMixing) {
    if (FPeakValues.empty() || FData.PEAK_BUFFERSIZE_Samples <= 0 || !PeakDataEnabled()) return;
    if (float(++FData.PeakPosInRasterCounter) < FSettings.Peak_SampleRaster) return;
    PushPeakSample(GlobalMixerBufferOffsetFactor_Start, GlobalMixerBufferOffsetFactor_End, MixerBufferLocalOffsetPos,
                   ForwardMixing);
  }
  // Stores the running maximum in the slot of that frame and starts the next (expects the lock
  // held); for a caller that counts the raster itself.
  void PushPeakSample(float Start, float End, int64_t MixerBufferLocalOffsetPos, bool ForwardMixing);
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
