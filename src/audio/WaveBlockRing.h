#pragma once
// A ring of block numbers between one pushing and one popping thread (the block devices' queued
// and finished blocks); neither side waits. Reset and Drop are for a side that has stopped the
// other (SDL's device locked).

#include <array>
#include <atomic>
#include <cstdint>

template <uint32_t N>
class TWaveBlockRing {
 public:
  void Push(int32_t Slot) {
    const uint32_t h = FHead.load(std::memory_order_relaxed);
    FSlots[h % N] = Slot;
    FHead.store(h + 1, std::memory_order_release);
  }
  bool Pop(int32_t& Slot) {
    const uint32_t t = FTail.load(std::memory_order_relaxed);
    if (t == FHead.load(std::memory_order_acquire)) return false;
    Slot = FSlots[t % N];
    FTail.store(t + 1, std::memory_order_release);
    return true;
  }
  // Forgets what is in the ring.
  void Drop() { FTail.store(FHead.load()); }
  void Reset() {
    FHead.store(0);
    FTail.store(0);
  }

 private:
  std::array<int32_t, N> FSlots{};
  std::atomic<uint32_t> FHead{0};
  std::atomic<uint32_t> FTail{0};
};
