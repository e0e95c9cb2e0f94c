#pragma once
// Counts the heap allocations of the calling thread while a scope is open, to show that a
// real-time path allocates nothing; or fails one of them, to show what a throw leaves behind.

#include <cstddef>
#include <cstdint>

namespace lvtest {

class TAllocCounter {
 public:
  TAllocCounter();
  ~TAllocCounter();
  int64_t Count() const;
};

// While open, the calling thread's next allocation of a positive multiple of Size bytes (an
// array of Size-byte records) throws std::bad_alloc; one failure only.
class TAllocFailure {
 public:
  explicit TAllocFailure(std::size_t Size);
  ~TAllocFailure();
  bool Failed() const;
};

}  // namespace lvtest
