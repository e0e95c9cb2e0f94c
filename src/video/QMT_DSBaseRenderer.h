#pragma once
// The sample and allocator bookkeeping of the video sink's surface pool: reference-counted
// samples that cannot be counted while they lie in the free list, a free list that keeps a sample
// once however often it is added, and an allocator whose GetBuffer waits in 1000 ms slices and
// answers "no wait" requests only when its owner allows them.
// Lock order: allocator, then list, then sample. GetBuffer waits outside all locks.

#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "video/QMT_DSVideoRenderer_MediaTypes.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>

constexpr HRESULT VFW_S_NO_STOP_TIME = 0x00040270;
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = int32_t(0x80040249);
constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = int32_t(0x80040251);
constexpr HRESULT VFW_E_BUFFER_OVERFLOW = int32_t(0x8004020D);
constexpr HRESULT VFW_E_ALREADY_COMMITTED = int32_t(0x8004020F);
constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = int32_t(0x80040210);
constexpr HRESULT VFW_E_NOT_COMMITTED = int32_t(0x80040211);
constexpr HRESULT VFW_E_SIZENOTSET = int32_t(0x80040212);
constexpr uint32_t AM_GBF_NOWAIT = 4;

// Sample flags.
constexpr uint32_t Sample_SyncPoint = 0x01, Sample_Preroll = 0x02, Sample_Discontinuity = 0x04,
                   Sample_TypeChanged = 0x08, Sample_TimeValid = 0x10, Sample_MediaTimeValid = 0x20,
                   Sample_StopValid = 0x100;

struct TALLOCATOR_PROPERTIES {
  int32_t cBuffers = 0, cbBuffer = 0, cbAlign = 0, cbPrefix = 0;
};

class TBCBaseAllocator;

class TBCMediaSample {
 public:
  // Buffer not owned; the allocator is not counted.
  TBCMediaSample(TBCBaseAllocator* Allocator, uint8_t* Buffer, int32_t Length);
  virtual ~TBCMediaSample();
  TBCMediaSample(const TBCMediaSample&) = delete;
  TBCMediaSample& operator=(const TBCMediaSample&) = delete;

  // 0 while the sample lies in the free list (nothing counted).
  int32_t AddRef();
  // The last release resets the sample and hands it back to its allocator.
  int32_t Release();

  void SetPointer(uint8_t* Buffer, int32_t Size) {
    m_pBuffer = Buffer;
    m_cbBuffer = m_lActual = Size;
  }
  uint8_t* GetPointer() const { return m_pBuffer; }
  int32_t GetSize() const { return m_cbBuffer; }
  HRESULT GetTime(int64_t& Start, int64_t& End) const;
  // Start or End nullptr: not given.
  HRESULT SetTime(const int64_t* Start, const int64_t* End);
  HRESULT GetMediaTime(int64_t& Start, int64_t& End) const;
  HRESULT SetMediaTime(const int64_t* Start, const int64_t* End);
  int32_t GetActualDataLength() const { return m_lActual; }
  HRESULT SetActualDataLength(int32_t Length);
  HRESULT IsSyncPoint() const { return (m_dwFlags & Sample_SyncPoint) ? S_OK : S_FALSE; }
  HRESULT SetSyncPoint(bool On) { return SetFlag(Sample_SyncPoint, On); }
  HRESULT IsPreroll() const { return (m_dwFlags & Sample_Preroll) ? S_OK : S_FALSE; }
  HRESULT SetPreroll(bool On) { return SetFlag(Sample_Preroll, On); }
  HRESULT IsDiscontinuity() const { return (m_dwFlags & Sample_Discontinuity) ? S_OK : S_FALSE; }
  HRESULT SetDiscontinuity(bool On) { return SetFlag(Sample_Discontinuity, On); }
  // S_FALSE and nothing when no type is attached.
  HRESULT GetMediaType(std::optional<TQMT_OwnedVideoMediaType>& Type) const;
  HRESULT SetMediaType(const TQMT_OwnedVideoMediaType* Type);
  uint32_t Flags() const { return m_dwFlags; }
  bool InFreeList() {
    std::scoped_lock l(FLock);
    return FInFreeList;
  }

 private:
  friend class TBCSampleList;
  friend class TBCBaseAllocator;
  HRESULT SetFlag(uint32_t Flag, bool On) {
    m_dwFlags = On ? (m_dwFlags | Flag) : (m_dwFlags & ~Flag);
    return S_OK;
  }

  uint32_t m_dwFlags = 0;
  uint32_t m_dwTypeSpecificFlags = 0;
  uint8_t* m_pBuffer = nullptr;
  int32_t m_lActual = 0;
  int32_t m_cbBuffer = 0;
  TBCBaseAllocator* m_pAllocator = nullptr;
  int64_t m_Start = 0, m_End = 0;
  int64_t m_MediaStart = 0, m_MediaEnd = 0;  // m_MediaEnd is a length
  std::optional<TQMT_OwnedVideoMediaType> m_pMediaType;
  uint32_t m_dwStreamId = 0;
  std::mutex FLock;  // the count and the free-list mark
  int32_t FRefCount = 0;
  bool FInFreeList = false;
};

// The free list: ordered, each sample once.
class TBCSampleList {
 public:
  void Add(TBCMediaSample* Sample);
  TBCMediaSample* RemoveHead();
  void Remove(TBCMediaSample* Sample);
  int32_t GetCount();
  int32_t m_nOnList = 0;

 private:
  std::mutex FLock;
  std::deque<TBCMediaSample*> FSampleList;
};

class TBCBaseAllocator {
 public:
  TBCBaseAllocator() = default;
  virtual ~TBCBaseAllocator() = default;
  TBCBaseAllocator(const TBCBaseAllocator&) = delete;
  TBCBaseAllocator& operator=(const TBCBaseAllocator&) = delete;

  HRESULT SetProperties(const TALLOCATOR_PROPERTIES* Request, TALLOCATOR_PROPERTIES* Actual);
  HRESULT GetProperties(TALLOCATOR_PROPERTIES* Props);
  HRESULT Commit();
  HRESULT Decommit();
  // The sample comes out with exactly one reference. AM_GBF_NOWAIT counts only when allowed.
  HRESULT GetBuffer(TBCMediaSample*& Sample, const int64_t* Start, const int64_t* End, uint32_t Flags);
  HRESULT ReleaseBuffer(TBCMediaSample* Sample);
  int32_t GetFreeCount();
  bool Committed() {
    std::scoped_lock l(FAllocatorLock);
    return m_bCommitted;
  }

  bool FAllow_GetBuffer_NOWAIT = false;

 protected:
  // Creates the samples (S_FALSE: sizes unchanged) and releases them; derived classes put the
  // samples they make into m_lFree and count them in m_lAllocated.
  virtual HRESULT Alloc();
  virtual void Free() = 0;
  // Returns a sample to the free list and wakes the waiters; finishes a pending decommit.
  virtual void ReleaseSample(TBCMediaSample* Sample);

  std::recursive_mutex FAllocatorLock;
  TBCSampleList m_lFree;
  int32_t m_lWaiting = 0, m_lCount = 0, m_lAllocated = 0, m_lSize = 0, m_lAlignment = 0, m_lPrefix = 0;
  bool m_bChanged = false, m_bCommitted = false, m_bDecommitInProgress = false;

 private:
  friend class TBCMediaSample;
  void NotifySample();
  std::counting_semaphore<0x7FFFFFFF> m_hSem{0};
};
