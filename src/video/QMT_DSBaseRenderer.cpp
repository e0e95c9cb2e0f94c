/*
 * Moves pooled samples round a loop between an allocator and their users. GetBuffer takes the head
 * of the free list and gives it one reference; the last Release wipes the sample and returns it
 * through ReleaseSample, which wakes waiting callers. SetProperties needs a decommitted allocator
 * with its samples back, and Commit must precede GetBuffer. A Decommit while samples are still out
 * leaves Free to the return of the last one.
 */
#include "video/QMT_DSBaseRenderer.h"

#include <algorithm>
#include <chrono>

// ---------------------------------------------------------------------------------------------
// Sample

TBCMediaSample::TBCMediaSample(TBCBaseAllocator* Allocator, uint8_t* Buffer, int32_t Length)
    : m_pBuffer(Buffer), m_lActual(Length), m_cbBuffer(Length), m_pAllocator(Allocator) {}

TBCMediaSample::~TBCMediaSample() {
  // Takes the sample off the free list so that no dangling pointer stays there. The allocator must
  // therefore still exist when its samples are destroyed.
  if (m_pAllocator) m_pAllocator->m_lFree.Remove(this);
}

int32_t TBCMediaSample::AddRef() {
  std::scoped_lock l(FLock);
  if (FInFreeList) return 0;
  return ++FRefCount;
}

int32_t TBCMediaSample::Release() {
  {
    std::scoped_lock l(FLock);
    // A surplus release changes nothing, so a sample cannot be handed back twice for one use.
    if (FInFreeList || FRefCount < 1) return 0;
    if (--FRefCount > 0) return FRefCount;
    // Marked before the lock goes, so a late AddRef cannot revive a sample on its way back.
    FInFreeList = true;
  }
  // Wiped before ReleaseSample, because from then on another thread may draw the sample. m_End and
  // m_MediaEnd may keep old values: the cleared flags hide them from the getters.
  m_pMediaType.reset();
  m_dwFlags = m_dwTypeSpecificFlags = m_dwStreamId = 0;
  m_Start = m_MediaStart = 0;
  if (m_pAllocator) m_pAllocator->ReleaseSample(this);
  return 0;
}

HRESULT TBCMediaSample::GetTime(int64_t& Start, int64_t& End) const {
  if (m_dwFlags & Sample_StopValid) {
    Start = m_Start;
    End = m_End;
    return S_OK;
  }
  // Only a start is known: 500 is reported as 500 to 501, with a success code that says the stop
  // is not real.
  if (m_dwFlags & Sample_TimeValid) {
    Start = m_Start;
    End = m_Start + 1;
    return VFW_S_NO_STOP_TIME;
  }
  return VFW_E_SAMPLE_TIME_NOT_SET;
}

HRESULT TBCMediaSample::SetTime(const int64_t* Start, const int64_t* End) {
  if (!Start) {
    m_dwFlags &= ~(Sample_TimeValid | Sample_StopValid);
  } else if (!End) {
    m_Start = m_End = *Start;
    m_dwFlags = (m_dwFlags | Sample_TimeValid) & ~Sample_StopValid;
  } else if (*End < *Start) {
    // A stop before the start is no time at all.
    m_Start = m_End = *Start;
    m_dwFlags &= ~(Sample_TimeValid | Sample_StopValid);
  } else {
    m_Start = *Start;
    m_End = *End;
    m_dwFlags |= Sample_TimeValid | Sample_StopValid;
  }
  return S_OK;
}

HRESULT TBCMediaSample::GetMediaTime(int64_t& Start, int64_t& End) const {
  if (!(m_dwFlags & Sample_MediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
  Start = m_MediaStart;
  End = m_MediaStart + m_MediaEnd;
  return S_OK;
}

HRESULT TBCMediaSample::SetMediaTime(const int64_t* Start, const int64_t* End) {
  if (!Start || !End) {
    m_dwFlags &= ~Sample_MediaTimeValid;
    return S_OK;
  }
  m_MediaStart = *Start;
  // The end is stored as a length: 100 to 130 is kept as 100 and 30, and GetMediaTime adds them up
  // again. An end before the start clears the valid flag, yet the call still returns S_OK.
  m_MediaEnd = std::max<int64_t>(0, *End - *Start);
  m_dwFlags = *End >= *Start ? (m_dwFlags | Sample_MediaTimeValid) : (m_dwFlags & ~Sample_MediaTimeValid);
  return S_OK;
}

HRESULT TBCMediaSample::SetActualDataLength(int32_t Length) {
  if (Length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_lActual = Length;
  return S_OK;
}

HRESULT TBCMediaSample::GetMediaType(std::optional<TQMT_OwnedVideoMediaType>& Type) const {
  Type = m_pMediaType;
  return m_pMediaType ? S_OK : S_FALSE;
}

HRESULT TBCMediaSample::SetMediaType(const TQMT_OwnedVideoMediaType* Type) {
  m_pMediaType.reset();
  if (Type) m_pMediaType = *Type;
  // The flag follows the attached type, so passing nullptr withdraws both.
  SetFlag(Sample_TypeChanged, Type != nullptr);
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Free list

void TBCSampleList::Add(TBCMediaSample* Sample) {
  if (!Sample) return;
  std::scoped_lock l(FLock);
  {
    std::scoped_lock s(Sample->FLock);
    Sample->FInFreeList = true;
  }
  if (std::find(FSampleList.begin(), FSampleList.end(), Sample) != FSampleList.end()) return;
  FSampleList.push_back(Sample);
  ++m_nOnList;
}

TBCMediaSample* TBCSampleList::RemoveHead() {
  std::scoped_lock l(FLock);
  if (FSampleList.empty()) return nullptr;
  TBCMediaSample* s = FSampleList.front();
  FSampleList.pop_front();
  --m_nOnList;
  // Stays marked until the allocator hands it out.
  std::scoped_lock sl(s->FLock);
  s->FRefCount = 0;
  return s;
}

// Unlike RemoveHead this also clears the free-list mark. A sample that is not in the list is left
// as it is.
void TBCSampleList::Remove(TBCMediaSample* Sample) {
  std::scoped_lock l(FLock);
  auto it = std::find(FSampleList.begin(), FSampleList.end(), Sample);
  if (it == FSampleList.end()) return;
  FSampleList.erase(it);
  --m_nOnList;
  std::scoped_lock sl(Sample->FLock);
  Sample->FInFreeList = false;
}

int32_t TBCSampleList::GetCount() {
  std::scoped_lock l(FLock);
  return int32_t(FSampleList.size());
}

// ---------------------------------------------------------------------------------------------
// Allocator

HRESULT TBCBaseAllocator::SetProperties(const TALLOCATOR_PROPERTIES* Request, TALLOCATOR_PROPERTIES* Actual) {
  if (!Request || !Actual) return E_POINTER;
  std::scoped_lock l(FAllocatorLock);
  *Actual = TALLOCATOR_PROPERTIES();
  if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
  // Samples still in use have the old size, so the properties stay fixed until the free list holds
  // as many as were allocated.
  if (m_lAllocated != m_lFree.GetCount()) return VFW_E_BUFFERS_OUTSTANDING;
  m_lSize = Request->cbBuffer;
  m_lCount = Request->cBuffers;
  m_lAlignment = Request->cbAlign;
  // A requested prefix is not granted; Actual reports 0 for it.
  m_lPrefix = 0;
  m_bChanged = true;
  *Actual = {m_lCount, m_lSize, m_lAlignment, m_lPrefix};
  return S_OK;
}

HRESULT TBCBaseAllocator::GetProperties(TALLOCATOR_PROPERTIES* Props) {
  if (!Props) return E_POINTER;
  std::scoped_lock l(FAllocatorLock);
  *Props = {m_lCount, m_lSize, m_lAlignment, m_lPrefix};
  return S_OK;
}

HRESULT TBCBaseAllocator::Alloc() {
  if (m_lCount <= 0 || m_lSize <= 0 || m_lAlignment <= 0) return VFW_E_SIZENOTSET;
  // S_FALSE counts as success in Commit and tells a derived class that its samples still fit.
  if (!m_bChanged) return S_FALSE;
  return S_OK;
}

HRESULT TBCBaseAllocator::Commit() {
  std::scoped_lock l(FAllocatorLock);
  if (m_bCommitted) return S_OK;
  // A decommit still waiting for its samples is simply cancelled.
  if (m_bDecommitInProgress) {
    // Free has not run yet, so the samples still exist and no Alloc is needed.
    m_bDecommitInProgress = false;
    m_bCommitted = true;
    return S_OK;
  }
  const HRESULT hr = Alloc();
  if (FAILED(hr)) return hr;
  m_bChanged = false;
  m_bCommitted = true;
  return S_OK;
}

HRESULT TBCBaseAllocator::Decommit() {
  bool release = false;
  {
    std::scoped_lock l(FAllocatorLock);
    if (!m_bCommitted) return S_OK;
    m_bCommitted = false;
    // With 3 samples allocated and 2 in the list, Free waits for the third, whose ReleaseSample
    // completes the decommit.
    if (m_lFree.GetCount() < m_lAllocated) {
      m_bDecommitInProgress = true;
    } else {
      m_bDecommitInProgress = false;
      release = true;
    }
    // Waiters wake and find the allocator decommitted.
    if (m_lWaiting > 0) NotifySample();
  }
  if (release) Free();
  return S_OK;
}

HRESULT TBCBaseAllocator::GetBuffer(TBCMediaSample*& Sample, const int64_t*, const int64_t*, uint32_t Flags) {
  using namespace std::chrono_literals;
  Sample = nullptr;
  for (;;) {
    TBCMediaSample* s;
    {
      std::scoped_lock l(FAllocatorLock);
      if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
      s = m_lFree.RemoveHead();
      if (s) {
        std::scoped_lock sl(s->FLock);
        s->FInFreeList = false;
      } else {
        // Counted under the same lock as the failed look into the list, so a sample returned right
        // afterwards finds this waiter and signals it.
        ++m_lWaiting;
      }
    }
    if (s) {
      std::scoped_lock sl(s->FLock);
      s->FRefCount = 1;
      Sample = s;
      return S_OK;
    }
    if ((Flags & AM_GBF_NOWAIT) && FAllow_GetBuffer_NOWAIT) {
      if (!m_hSem.try_acquire()) {
        std::scoped_lock l(FAllocatorLock);
        // NotifySample may have zeroed the count in the meantime, hence the floor at 0. Its signal
        // then stays in the semaphore and merely sends a later waiter round the loop once more.
        m_lWaiting = std::max(0, m_lWaiting - 1);
        return VFW_E_TIMEOUT;
      }
    } else {
      // A slice that runs out just starts the next; a signal ends the wait. The outer loop then
      // checks the commit state again, which is how a decommit gets a waiter out.
      while (!m_hSem.try_acquire_for(1000ms)) {
      }
    }
  }
}

HRESULT TBCBaseAllocator::ReleaseBuffer(TBCMediaSample* Sample) {
  if (!Sample) return E_POINTER;
  ReleaseSample(Sample);
  return S_OK;
}

void TBCBaseAllocator::ReleaseSample(TBCMediaSample* Sample) {
  bool release = false;
  {
    std::scoped_lock l(FAllocatorLock);
    m_lFree.Add(Sample);
    if (m_lWaiting != 0) NotifySample();
    if (m_bDecommitInProgress && m_lFree.GetCount() == m_lAllocated) {
      m_bDecommitInProgress = false;
      release = true;
    }
  }
  if (release) Free();
}

void TBCBaseAllocator::NotifySample() {
  // Allocator lock held: each waiter gets one signal.
  if (m_lWaiting > 0) {
    // With 3 waiters and one returned sample all 3 wake; one gets the sample, the others find the
    // list empty and count themselves in again.
    m_hSem.release(m_lWaiting);
    m_lWaiting = 0;
  }
}

int32_t TBCBaseAllocator::GetFreeCount() {
  std::scoped_lock l(FAllocatorLock);
  // Samples not made yet count as free: 4 wanted, 3 allocated and 2 of them in the list give 4 - 3
  // + 2 = 3.
  return m_lCount - m_lAllocated + m_lFree.GetCount();
}
