/*
 * Replaces the global operator new and delete for the whole program with versions over malloc and
 * free that consult thread-local state. The two scope classes only set and clear that state, so
 * allocations on other threads are neither counted nor failed.
 */
#include "audio/AllocCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
thread_local int64_t tCount = 0;
thread_local std::size_t tFailMultipleOf = 0;
thread_local bool tFailed = false;

void* Allocate(std::size_t Size) {
  if (tCounting) ++tCount;
  // Armed with 24, requests of 24 or 48 bytes throw and 40 passes. Disarming before the throw lets
  // allocations made while unwinding succeed.
  if (tFailMultipleOf != 0 && Size != 0 && Size % tFailMultipleOf == 0) {
    tFailMultipleOf = 0;
    tFailed = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would read as out of memory here.
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
// The nothrow and aligned forms are counted but never take the armed failure.
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  if (tCounting) ++tCount;
  return std::malloc(Size ? Size : 1);
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
  if (tCounting) ++tCount;
  return std::malloc(Size ? Size : 1);
}
void* operator new(std::size_t Size, std::align_val_t Align) {
  if (tCounting) ++tCount;
  const std::size_t a = std::size_t(Align);
  // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128.
  if (void* p = std::aligned_alloc(a, (Size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size, std::align_val_t Align) { return operator new(Size, Align); }
void operator delete(void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

namespace lvtest {

TAllocCounter::TAllocCounter() {
  // Scopes on one thread share this counter, so they must not nest: an inner one restarts the
  // count and its end stops it.
  tCount = 0;
  tCounting = true;
}
TAllocCounter::~TAllocCounter() { tCounting = false; }
int64_t TAllocCounter::Count() const { return tCount; }

TAllocFailure::TAllocFailure(std::size_t Size) {
  tFailed = false;
  tFailMultipleOf = Size;
}
TAllocFailure::~TAllocFailure() { tFailMultipleOf = 0; }
bool TAllocFailure::Failed() const { return tFailed; }

}  // namespace lvtest
