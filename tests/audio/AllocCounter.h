#pragma once
// Counts the heap allocations of the calling thread while a scope is open, to show that a
// real-time path allocates nothing.

#include <cstdint>

namespace lvtest {

class TAllocCounter {
 public:
  TAllocCounter();
  ~TAllocCounter();
  int64_t Count() const;
};

}  // namespace lvtest
