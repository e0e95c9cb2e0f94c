// The surface pool's bookkeeping: a sample lying in the free list cannot be counted (a stale
// reference would hand it out twice), "no wait" requests only fail fast when the owner allows it,
// a decommit with samples out finishes when the last one returns, and a stop time before the
// start leaves the sample without times.

#include "video/QMT_DSBaseRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class TTestAllocator : public TBCBaseAllocator {
 public:
  ~TTestAllocator() override { Free(); }
  int Frees = 0;
  TBCSampleList& FreeList() { return m_lFree; }

 protected:
  HRESULT Alloc() override {
    const HRESULT hr = TBCBaseAllocator::Alloc();
    if (hr != S_OK) return hr;
    Free();
    FMemory.assign(size_t(m_lCount) * size_t(m_lSize), 0);
    for (int32_t i = 0; i < m_lCount; ++i) {
      FSamples.push_back(std::make_unique<TBCMediaSample>(this, FMemory.data() + size_t(i) * size_t(m_lSize),
                                                          m_lSize));
      m_lFree.Add(FSamples.back().get());
    }
    m_lAllocated = m_lCount;
    return S_OK;
  }
  void Free() override {
    if (!FSamples.empty()) ++Frees;
    FSamples.clear();
    m_lAllocated = 0;
  }

 private:
  std::vector<uint8_t> FMemory;
  std::vector<std::unique_ptr<TBCMediaSample>> FSamples;
};

class Allocator : public testing::Test {
 protected:
  void Commit(int32_t Count) {
    TALLOCATOR_PROPERTIES req{Count, 64, 1, 4}, act;
    ASSERT_EQ(A.SetProperties(&req, &act), S_OK);
    EXPECT_EQ(act.cbPrefix, 0);
    ASSERT_EQ(A.Commit(), S_OK);
  }
  TTestAllocator A;
};

TEST_F(Allocator, SampleInTheFreeListIsNotCounted) {
  Commit(1);
  TBCMediaSample* s = nullptr;
  ASSERT_EQ(A.GetBuffer(s, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(s->AddRef(), 2);
  EXPECT_EQ(s->Release(), 1);
  EXPECT_EQ(s->Release(), 0);
  EXPECT_TRUE(s->InFreeList());
  // A stale holder can neither revive nor release it again.
  EXPECT_EQ(s->AddRef(), 0);
  EXPECT_EQ(s->Release(), 0);
  EXPECT_EQ(A.GetFreeCount(), 1);
  // Handed out again with exactly one reference.
  TBCMediaSample* again = nullptr;
  ASSERT_EQ(A.GetBuffer(again, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(again, s);
  EXPECT_FALSE(s->InFreeList());
  EXPECT_EQ(s->Release(), 0);
}

TEST_F(Allocator, TheSameSampleAddedTwiceIsListedOnce) {
  Commit(1);
  TBCMediaSample* s = nullptr;
  ASSERT_EQ(A.GetBuffer(s, nullptr, nullptr, 0), S_OK);
  A.FreeList().Add(s);
  A.FreeList().Add(s);
  EXPECT_EQ(A.FreeList().GetCount(), 1);
  EXPECT_EQ(A.FreeList().m_nOnList, 1);
}

TEST_F(Allocator, NoWaitFailsFastOnlyWhenAllowed) {
  Commit(1);
  TBCMediaSample* held = nullptr;
  ASSERT_EQ(A.GetBuffer(held, nullptr, nullptr, 0), S_OK);

  A.FAllow_GetBuffer_NOWAIT = true;
  TBCMediaSample* s = nullptr;
  EXPECT_EQ(A.GetBuffer(s, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
  EXPECT_EQ(s, nullptr);

  // Without the allowance the flag is ignored: the call waits for the held sample.
  A.FAllow_GetBuffer_NOWAIT = false;
  std::atomic<bool> returned{false};
  std::thread t([&] {
    EXPECT_EQ(A.GetBuffer(s, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
    returned = true;
  });
  std::this_thread::sleep_for(50ms);  // only shows the call did not return early
  EXPECT_FALSE(returned);
  held->Release();
  t.join();
  EXPECT_EQ(s, held);
  s->Release();
}

TEST_F(Allocator, DecommitFinishesWithTheLastReturnedSample) {
  Commit(2);
  TBCMediaSample *a = nullptr, *b = nullptr;
  ASSERT_EQ(A.GetBuffer(a, nullptr, nullptr, 0), S_OK);
  ASSERT_EQ(A.GetBuffer(b, nullptr, nullptr, 0), S_OK);
  TALLOCATOR_PROPERTIES req{4, 64, 1, 0}, act;
  EXPECT_EQ(A.SetProperties(&req, &act), VFW_E_ALREADY_COMMITTED);
  ASSERT_EQ(A.Decommit(), S_OK);
  TBCMediaSample* c = nullptr;
  EXPECT_EQ(A.GetBuffer(c, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  EXPECT_EQ(A.SetProperties(&req, &act), VFW_E_BUFFERS_OUTSTANDING);
  a->Release();
  EXPECT_EQ(A.Frees, 0);
  b->Release();
  EXPECT_EQ(A.Frees, 1);
  EXPECT_EQ(A.SetProperties(&req, &act), S_OK);
}

TEST(AllocatorSizes, AllocNeedsPositiveSizes) {
  TTestAllocator a;
  TALLOCATOR_PROPERTIES req{2, 64, 0, 0}, act;
  ASSERT_EQ(a.SetProperties(&req, &act), S_OK);
  EXPECT_EQ(a.Commit(), VFW_E_SIZENOTSET);
  EXPECT_EQ(a.SetProperties(nullptr, &act), E_POINTER);
}

TEST(SampleTimes, StopBeforeStartLeavesNoTime) {
  TBCMediaSample s(nullptr, nullptr, 0);
  int64_t start = 100, end = 50, a = 0, b = 0;
  s.SetTime(&start, &end);
  EXPECT_EQ(s.GetTime(a, b), VFW_E_SAMPLE_TIME_NOT_SET);
  s.SetTime(&start, nullptr);
  EXPECT_EQ(s.GetTime(a, b), VFW_S_NO_STOP_TIME);
  EXPECT_EQ(b, 101);
  end = 300;
  s.SetTime(&start, &end);
  EXPECT_EQ(s.GetTime(a, b), S_OK);
  EXPECT_EQ(b, 300);
  // Media times keep a length, never negative.
  EXPECT_EQ(s.GetMediaTime(a, b), VFW_E_MEDIA_TIME_NOT_SET);
  s.SetMediaTime(&end, &start);
  EXPECT_EQ(s.GetMediaTime(a, b), VFW_E_MEDIA_TIME_NOT_SET);
  s.SetMediaTime(&start, &end);
  ASSERT_EQ(s.GetMediaTime(a, b), S_OK);
  EXPECT_EQ(b - a, 200);
  uint8_t buf[8];
  s.SetPointer(buf, 8);
  EXPECT_EQ(s.SetActualDataLength(9), VFW_E_BUFFER_OVERFLOW);
}

}  // namespace
