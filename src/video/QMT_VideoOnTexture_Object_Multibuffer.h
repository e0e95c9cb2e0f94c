#pragma once
// The multibuffer: one player's decoded frames in a list ordered by time, so any play position
// inside the buffered range shows its frame (at any rate, backwards, blended) without decoding
// again. Two kinds share the list: the DirectShow kind (the own video sink's sample records) and
// the Media Foundation kind (frame records). Times are 100 ns.
// Writers: the streaming or decoder callback thread; readers: the render thread; the player thread
// and the video objects manager clear and thin. The list is its own recursive lock.

#include "core/Globale_Definitionen_Log.h"
#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

// What the thinning counts of a frame's texture.
struct TQMT_MultibufferTextureDesc {
  D3DFORMAT Format = 0;
  uint32_t Width = 0, Height = 0;
  int64_t Bytes() const { return std::llround(double(D3DFormatBytesPerPixel(Format)) * Width * Height); }
};

class TQMT_VideoRendererMediaSample;

// DirectShow kind: the sink's record of one frame; its pixels are a copy in upload memory, since
// the decoder's own sample goes back to the pool.
struct TQMT_VideoSampleData {
  int64_t FStartTime = -1;
  TQMT_MultibufferTextureDesc FVideoTextureDesc;  // of the first image
  bool HasTextures = false;
  std::shared_ptr<TQMT_VideoRendererMediaSample> FSample;
  int64_t& SampleTime() { return FStartTime; }
  const TQMT_MultibufferTextureDesc& Desc() const { return FVideoTextureDesc; }
};

// Media Foundation kind: one decoded frame, its pixels per view (false: the left or only view,
// true: a stereo source's right view) in upload memory laid out as the frame's texture.
struct TQMT_VideoFrameData {
  std::shared_ptr<TQMT_VideoRendererMediaSample> View[2];
  bool HasRightView = false;
  TQMT_MultibufferTextureDesc Descr;
  bool HasData = false;
  bool HasTextures = false;
  int64_t FrameTime = -1;
  int64_t& SampleTime() { return FrameTime; }
  const TQMT_MultibufferTextureDesc& Desc() const { return Descr; }
};

// What a list needs of its filter or player.
template <class TData>
struct IQMT_MultibufferOwner {
  virtual ~IQMT_MultibufferOwner() = default;
  // Allocates the record when Data is nullptr, and its textures with CreateTextures.
  virtual HRESULT InitializeFrameData(TData*& Data, bool CreateTextures) = 0;
  virtual void FreeFrameData(TData*& Data) = 0;
  virtual bool Multibuffer_IsFillingStartToEndPosition() = 0;
  // The video objects manager thins every list; the bytes freed.
  virtual int64_t Multibuffer_ClearHalfBuffer() = 0;
  // Bytes of one frame of the current format (at least 1).
  virtual int64_t FrameBytes() = 0;
  virtual QString Name() = 0;
};

enum class TQMT_MultibufferKind { DirectShow, MediaFoundation };

void VideoEngineLog(const QString& Text);

template <class TData, TQMT_MultibufferKind Kind>
class TQMT_Base_MultibufferSampleList {
 public:
  struct TSample {
    TData* FData = nullptr;
  };
  using TOwner = IQMT_MultibufferOwner<TData>;
  static constexpr bool IsMF = Kind == TQMT_MultibufferKind::MediaFoundation;

  explicit TQMT_Base_MultibufferSampleList(TOwner* Owner) : FOwner(Owner) { ClearMultiBuffer(true); }
  ~TQMT_Base_MultibufferSampleList() {
    std::scoped_lock l(FLock);
    ClearMultiBuffer(true);
    FOwner = nullptr;
  }
  TQMT_Base_MultibufferSampleList(const TQMT_Base_MultibufferSampleList&) = delete;
  TQMT_Base_MultibufferSampleList& operator=(const TQMT_Base_MultibufferSampleList&) = delete;

  void Lock() { FLock.lock(); }
  void UnLock() { FLock.unlock(); }
  bool TryLock() { return FLock.try_lock(); }
  // For std::scoped_lock.
  void lock() { Lock(); }
  void unlock() { UnLock(); }

  TSample* GetBufferSample(int32_t Index) {
    std::scoped_lock l(FLock);
    return Index >= 0 && Index < int32_t(FBufferedSamples.size()) ? FBufferedSamples[size_t(Index)].get()
                                                                  : nullptr;
  }
  int32_t BufferedCount() {
    std::scoped_lock l(FLock);
    return int32_t(FBufferedSamples.size());
  }
  int32_t UnusedCount() {
    std::scoped_lock l(FLock);
    return int32_t(FUnusedSamples.size());
  }
  void SetNumSamplesTotalSoll(int32_t Value) {
    std::scoped_lock l(FLock);
    FNumSamplesTotalSoll = Value;
    FNumSamplesTotalIst = int32_t(FBufferedSamples.size() + FUnusedSamples.size());
  }
  void SetClearAtNextSeeking(bool Value) { FClearAtNextSeeking = Value; }
  // Puts back a sample that Find took out (RemoveFromList); the list owns it again.
  void InsertSample(int32_t Index, TSample* Sample) {
    std::scoped_lock l(FLock);
    Index = std::clamp<int32_t>(Index, 0, int32_t(FBufferedSamples.size()));
    // The list may have changed meanwhile (a thinning): the sample goes where its time belongs.
    const int64_t t = Sample && Sample->FData ? Sample->FData->SampleTime() : -1;
    while (Index > 0 && Time(Index - 1) > t) --Index;
    while (Index < int32_t(FBufferedSamples.size()) && Time(Index) < t) ++Index;
    FBufferedSamples.insert(FBufferedSamples.begin() + Index, std::unique_ptr<TSample>(Sample));
    FTimesStale = true;
  }

  // Reading (CreateIfNotFound false) returns the sample before the first one at or after
  // StartTime (the blend pair's first); storing puts the caller's record into the list, handing
  // back the record it replaces.
  bool Find(int64_t StartTime, bool CreateIfNotFound, int32_t& FoundIndex, TSample*& FoundSample,
            bool* FoundExact, TData** DataToExchange, bool RemoveFromList = false);

  // The frame a "no blending" reader shows: the last one at or before Position (the first when
  // Position lies before it). False for an empty buffer.
  bool FindNoBlend(int64_t Position, int32_t& FoundIndex) {
    std::scoped_lock l(FLock);
    const int32_t n = int32_t(FBufferedSamples.size());
    if (n == 0) {
      FoundIndex = 0;
      return false;
    }
    auto it = std::upper_bound(
        FBufferedSamples.begin(), FBufferedSamples.end(), Position,
        [](int64_t p, const std::unique_ptr<TSample>& s) { return p < s->FData->SampleTime(); });
    FoundIndex = std::max<int32_t>(0, int32_t(it - FBufferedSamples.begin()) - 1);
    return true;
  }

  void ClearMultiBuffer(bool ReallyFreeBuffers) {
    std::scoped_lock l(FLock);
    if (ReallyFreeBuffers) {
      for (auto& s : FBufferedSamples) FreeSample(*s);
      for (auto& s : FUnusedSamples) FreeSample(*s);
      FBufferedSamples.clear();
      FUnusedSamples.clear();
    } else {
      for (auto& s : FBufferedSamples) FUnusedSamples.push_back(std::move(s));
      FBufferedSamples.clear();
    }
    FTimesStale = true;
    FNumSamplesUsed = 0;
    FMinPosInBuffer = FMaxPosInBuffer = 0;
    FLastAddPosInBuffer = FPrevReadPosInBuffer = FPrevPrevReadPosInBuffer = -1;
    FPrevReadFrameTime = FPrevPrevReadFrameTime = -1;
    FLastAddIndexInBuffer = -1;
    FPrevReadIndexInBuffer = FPrevPrevReadIndexInBuffer = -1;
  }

  void ClearMultiBufferFromStartTo(int64_t aPosition) {
    std::scoped_lock l(FLock);
    FTimesStale = true;
    while (!FBufferedSamples.empty() && FBufferedSamples.front()->FData->SampleTime() <= aPosition) {
      FUnusedSamples.push_back(std::move(FBufferedSamples.front()));
      FBufferedSamples.erase(FBufferedSamples.begin());
    }
    if (!FBufferedSamples.empty())
      FMinPosInBuffer = std::max(FMinPosInBuffer, FBufferedSamples.front()->FData->SampleTime());
  }

  int64_t ClearHalfBuffer() {
    std::scoped_lock l(FLock);
    if (FWithinClearHalfBuffer) return 0;
    FWithinClearHalfBuffer = true;
    FTimesStale = true;
    const int32_t total = int32_t(FUnusedSamples.size() + FBufferedSamples.size());
    int64_t freed = Thin(FUnusedSamples, 0, int32_t(FUnusedSamples.size()));
    const int32_t n = int32_t(FBufferedSamples.size());
    if (n > 10 && total > 10 && total / 2 < n) {
      const int32_t r = FPrevReadIndexInBuffer;
      int32_t from, to;
      if (r < FLastAddIndexInBuffer.load()) {
        from = 0;
        to = std::min(r - 2, n / 2);
      } else {
        from = std::max(r + 2, n / 2);
        to = n - 1;
      }
      freed += Thin(FBufferedSamples, from, to);
      FNumSamplesTotalIst = int32_t(FBufferedSamples.size());
      if (FNumSamplesUsed > FNumSamplesTotalIst) FNumSamplesUsed = FNumSamplesTotalIst;
    }
    FWithinClearHalfBuffer = false;
    return freed;
  }

  bool CanAddNextFrame_Backwards() const {
    if (FNumSamplesUsed < FNumSamplesTotalIst) return true;
    return FPrevReadPosInBuffer < FMaxPosInBuffer - (FMaxPosInBuffer - FMinPosInBuffer) / 4;
  }

  // Fills the spare list up to NumSamples samples with textures; S_FALSE when none was added.
  HRESULT PreLoadBuffer(int32_t NumSamples) {
    int32_t have;
    {
      std::scoped_lock l(FLock);
      have = int32_t(FUnusedSamples.size());
    }
    bool added = false;
    for (int32_t i = have; i < NumSamples && FOwner; ++i) {
      auto s = std::make_unique<TSample>();
      if (IsMF) ++FNumSamplesAddedinTotal;
      FOwner->InitializeFrameData(s->FData, true);  // a failure leaves the sample for Find to complete
      if (!s->FData) continue;
      std::scoped_lock l(FLock);
      FUnusedSamples.push_back(std::move(s));
      added = true;
    }
    return added ? S_OK : S_FALSE;
  }

  int32_t FMultibufferChangedTag = 0;
  bool FClearAtNextSeeking = false;
  int64_t FClearFromStartToPositionAtNextSeeking = -1;
  int64_t FMinPosInBuffer = 0, FMaxPosInBuffer = 0;
  int64_t FLastAddPosInBuffer = -1;
  int64_t FPrevReadPosInBuffer = -1, FPrevPrevReadPosInBuffer = -1;
  int64_t FPrevReadFrameTime = -1, FPrevPrevReadFrameTime = -1;
  int32_t FNumSamplesAddedinTotal = 0;
  std::atomic<int32_t> FLastAddIndexInBuffer{-1};
  int32_t FPrevReadIndexInBuffer = -1, FPrevPrevReadIndexInBuffer = -1;
  int32_t FNumSamplesTotalSoll = 4;
  int32_t FNumSamplesTotalIst = 4;
  std::atomic<int32_t> FNumSamplesUsed{0};

 private:
  int64_t Time(int32_t Index) const { return FBufferedSamples[size_t(Index)]->FData->SampleTime(); }
  // The index of the first sample not before T, the newest when none is; false for an empty list.
  // A read searches a flat copy of the times (three pointers less per probe, no cache misses);
  // a buffered record's time changes only through the list, and every change marks the copy stale.
  bool Search(int64_t T, bool Reading, int32_t& Index) {
    const int32_t n = int32_t(FBufferedSamples.size());
    if (n == 0) return false;
    if (Reading) {
      if (FTimesStale) {
        FTimes.resize(size_t(n));
        for (int32_t i = 0; i < n; ++i) FTimes[size_t(i)] = Time(i);
        FTimesStale = false;
      }
      Index = std::min(int32_t(std::lower_bound(FTimes.begin(), FTimes.end(), T) - FTimes.begin()), n - 1);
      return true;
    }
    int32_t lo = 0, hi = n - 1;
    Index = (hi - lo) / 2 + lo;
    while (lo < hi) {
      if (Time(Index) < T)
        lo = Index + 1;
      else
        hi = Index;
      Index = (hi - lo) / 2 + lo;
    }
    return true;
  }
  void FreeSample(TSample& S) {
    if (S.FData && FOwner) FOwner->FreeFrameData(S.FData);
    S.FData = nullptr;
  }
  static bool Exchange(TSample& S, TData** Data) {
    if (!S.FData || !Data || !*Data || S.FData == *Data) return false;
    std::swap(S.FData, *Data);
    return true;
  }
  // Removes every second sample of [From, To); the last sample of a list stays.
  int64_t Thin(std::vector<std::unique_ptr<TSample>>& List, int32_t From, int32_t To) {
    int64_t freed = 0;
    int32_t i = std::min(int32_t(List.size()) - 1, From);
    while (i >= 0 && i < std::min(int32_t(List.size()) - 1, To)) {
      if (List[size_t(i)]->FData) freed += List[size_t(i)]->FData->Desc().Bytes();
      FreeSample(*List[size_t(i)]);
      List.erase(List.begin() + i);
      ++i;
    }
    return freed;
  }

  TOwner* FOwner;
  std::recursive_mutex FLock;
  std::vector<std::unique_ptr<TSample>> FUnusedSamples;
  std::vector<std::unique_ptr<TSample>> FBufferedSamples;
  std::vector<int64_t> FTimes;  // of FBufferedSamples when not FTimesStale; reads only
  bool FTimesStale = true;
  bool FWithinClearHalfBuffer = false;
};

using TQMT_DS_MultibufferSampleList =
    TQMT_Base_MultibufferSampleList<TQMT_VideoSampleData, TQMT_MultibufferKind::DirectShow>;
using TQMT_MF_MultibufferSampleList =
    TQMT_Base_MultibufferSampleList<TQMT_VideoFrameData, TQMT_MultibufferKind::MediaFoundation>;

template <class TData, TQMT_MultibufferKind Kind>
bool TQMT_Base_MultibufferSampleList<TData, Kind>::Find(int64_t StartTime, bool CreateIfNotFound,
                                                        int32_t& FoundIndex, TSample*& FoundSample,
                                                        bool* FoundExact, TData** DataToExchange,
                                                        bool RemoveFromList) {
  std::unique_lock l(FLock);
  FoundSample = nullptr;
  bool exact = false;
  int32_t limit = std::max(FNumSamplesTotalSoll, FNumSamplesTotalIst);
  if (IsMF) limit = std::max(limit, 4);
  const int32_t n = int32_t(FBufferedSamples.size());
  if (CreateIfNotFound) FTimesStale = true;
  if (!Search(StartTime, !CreateIfNotFound, FoundIndex)) FoundIndex = 0;
  if (!CreateIfNotFound && FoundIndex > 0) --FoundIndex;
  bool found = FoundIndex < n;
  if (found) {
    const int64_t t = CreateIfNotFound ? Time(FoundIndex) : FTimes[size_t(FoundIndex)];
    exact = IsMF ? std::llabs(t - StartTime) < 10'000 : t == StartTime;
  }
  if (CreateIfNotFound && !exact) found = false;
  if (found) FoundSample = FBufferedSamples[size_t(FoundIndex)].get();

  if (!CreateIfNotFound) {
    FPrevPrevReadIndexInBuffer = FPrevReadIndexInBuffer;
    FPrevReadIndexInBuffer = FoundIndex;
    FPrevPrevReadPosInBuffer = FPrevReadPosInBuffer;
    FPrevReadPosInBuffer = StartTime;
    FPrevPrevReadFrameTime = FPrevReadFrameTime;
    if (found) FPrevReadFrameTime = FTimes[size_t(FoundIndex)];
    l.unlock();
    if (FoundExact) *FoundExact = exact;
    return found;
  }

  bool result = found, exchanged = false;
  TSample* sample = FoundSample;
  if (!found) {
    bool recycle;
    if (IsMF && n >= 1000)
      recycle = true;
    else if (n < limit)
      recycle = false;
    else if (!FOwner || !FOwner->Multibuffer_IsFillingStartToEndPosition())
      recycle = true;
    else if (!IsMF)
      recycle = FoundIndex < limit - 1 && FPrevReadIndexInBuffer < limit - 1;
    else
      recycle = FoundIndex < limit - 1 && limit - 2 < n &&
                std::max(StartTime, FPrevReadPosInBuffer) < Time(limit - 2);

    if (recycle) {
      const int32_t last = n - 1;
      const bool beforeNewest = IsMF ? StartTime < FMaxPosInBuffer : StartTime <= FMaxPosInBuffer;
      const int32_t victim = FoundIndex < last && beforeNewest ? last : 0;
      exchanged = Exchange(*FBufferedSamples[size_t(victim)], DataToExchange);
      if (victim < FoundIndex && Time(FoundIndex) > StartTime) --FoundIndex;
      std::unique_ptr<TSample> s = std::move(FBufferedSamples[size_t(victim)]);
      FBufferedSamples.erase(FBufferedSamples.begin() + victim);
      FoundIndex = std::min(FoundIndex, int32_t(FBufferedSamples.size()));
      sample = s.get();
      FBufferedSamples.insert(FBufferedSamples.begin() + FoundIndex, std::move(s));
      result = true;
    } else {
      std::unique_ptr<TSample> s;
      if (!FUnusedSamples.empty()) {
        s = std::move(FUnusedSamples.front());
        FUnusedSamples.erase(FUnusedSamples.begin());
      } else {
        s = std::make_unique<TSample>();
        ++FNumSamplesAddedinTotal;
        const HRESULT hr = FOwner ? FOwner->InitializeFrameData(s->FData, false) : E_FAIL;
        if (FAILED(hr) || !s->FData) {
          FreeSample(*s);
          l.unlock();
          if (IsMF)
            VideoEngineLog(
                (FOwner ? FOwner->Name() : QString()) +
                QStringLiteral(".QMT_MultibufferSampleList.Find.InitializeVideoSampleData failed") +
                HResultToText(hr) + QStringLiteral(" !!"));
          else
            CallLogCallback(
                QStringLiteral(
                    "VideoRenderer.QMT_MultibufferSampleList.Find.InitializeVideoSampleData failed") +
                    HResultToText(hr) + QStringLiteral(" !!"),
                true, QStringLiteral("Global"), false);
          return false;
        }
      }
      exchanged = Exchange(*s, DataToExchange);
      if (!IsMF && !exchanged) {
        FUnusedSamples.push_back(std::move(s));
        return false;
      }
      while (FoundIndex < int32_t(FBufferedSamples.size()) && Time(FoundIndex) < StartTime) ++FoundIndex;
      sample = s.get();
      FBufferedSamples.insert(FBufferedSamples.begin() + FoundIndex, std::move(s));
      FNumSamplesUsed = int32_t(FBufferedSamples.size());
      result = true;
    }
  }

  if (sample) {
    if (IsMF) sample->FData->SampleTime() = StartTime;
    if (IsMF || exchanged) {
      FNumSamplesTotalIst = int32_t(FBufferedSamples.size() + FUnusedSamples.size());
      FLastAddIndexInBuffer.exchange(FoundIndex);
      FLastAddPosInBuffer = StartTime;
      FMinPosInBuffer = FBufferedSamples.front()->FData->SampleTime();
      FMaxPosInBuffer = FBufferedSamples.back()->FData->SampleTime();
      result = true;
    }
    if (IsMF && RemoveFromList) {
      std::unique_ptr<TSample> taken = std::move(FBufferedSamples[size_t(FoundIndex)]);
      FBufferedSamples.erase(FBufferedSamples.begin() + FoundIndex);
      (void)taken.release();  // the caller puts it back at FoundIndex
    }
    ++FMultibufferChangedTag;
  }
  FoundSample = sample;
  l.unlock();
  if (FoundExact) *FoundExact = exact;

  if (result && FOwner && sample) {
    HRESULT hr = S_OK;
    if (exchanged && DataToExchange && *DataToExchange)
      hr = FOwner->InitializeFrameData(*DataToExchange, true);
    else if (IsMF && !sample->FData->HasTextures)
      hr = FOwner->InitializeFrameData(sample->FData, true);
    if (FAILED(hr)) {
      std::scoped_lock l2(FLock);
      const int32_t buffered = int32_t(FBufferedSamples.size());
      if (buffered < 4 || buffered < FNumSamplesTotalIst / 2) {
        if (FOwner->Multibuffer_ClearHalfBuffer() < std::max<int64_t>(1, FOwner->FrameBytes()))
          FNumSamplesTotalIst = int32_t(FBufferedSamples.size() + FUnusedSamples.size());
      } else {
        FNumSamplesTotalIst = int32_t(FBufferedSamples.size() + FUnusedSamples.size());
      }
    }
  }
  return result;
}
