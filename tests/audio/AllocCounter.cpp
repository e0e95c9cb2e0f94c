#include "audio/AllocCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
thread_local int64_t tCount = 0;

void* Allocate(std::size_t Size) {
  if (tCounting) ++tCount;
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

namespace lvtest {

TAllocCounter::TAllocCounter() {
  tCount = 0;
  tCounting = true;
}
TAllocCounter::~TAllocCounter() { tCounting = false; }
int64_t TAllocCounter::Count() const { return tCount; }

}  // namespace lvtest
