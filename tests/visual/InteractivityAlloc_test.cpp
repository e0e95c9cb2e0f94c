// A frame's Calculate on an active set runs on the frame-preparation threads and must not
// allocate: this test program counts the heap allocations of the calling thread.

#include "InteractivityTestSupport.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_Counting = false;
thread_local int64_t t_Allocations = 0;

void* Allocate(std::size_t Size) {
  if (t_Counting) ++t_Allocations;
  if (void* p = std::malloc(Size == 0 ? 1 : Size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(Size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept { return operator new(Size, Tag); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

namespace {

using namespace vistest;

struct TCounting {
  TCounting() {
    t_Allocations = 0;
    t_Counting = true;
  }
  ~TCounting() { t_Counting = false; }
  int64_t Count() const { return t_Allocations; }
};

TEST_F(InteractivityFixture, CalculateOnAnActiveSetAllocatesNothing) {
  constexpr int32_t n = 200;
  auto set = NewSet(n);
  TQMT_InteractivityInput r = Request(1'000'000, 3, ivctAbs, 0, 50'000'000, -1, 0, n);
  r.ValuesInUse.assign(n, true);
  set->UpdateInput(r);
  std::vector<float> values(n, 1.0f);
  int64_t at = 1'000'000;
  set->Calculate(values.data(), n, &at, true);
  int64_t allocations = -1;
  {
    TCounting counting;
    for (int32_t frame = 0; frame < 100; ++frame) {
      at += 200'000;
      set->Calculate(values.data(), n, &at, true);
    }
    allocations = counting.Count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(set->Active());
  EXPECT_GT(values[0], 1.0f) << "the frames did blend";
  // The counter sees this thread's allocations, so the zero above is not vacuous.
  TCounting counting;
  std::vector<float> probe(8);
  EXPECT_GT(counting.Count(), 0);
}

}  // namespace
