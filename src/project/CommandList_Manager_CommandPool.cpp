// Where commands live: a pool per thread of slots of their sizes. A project's commands are made
// and freed by the hundred thousand (an open, a close, an undo of a large edit), and the heap's
// lock and bins for each of them were a large part of an open. The pool keeps what it took from
// the heap for the next project; a thread that ends hands its free slots to the others.

#include "project/CommandList_Manager_Command.h"

#include <cstddef>
#include <mutex>
#include <new>

namespace {

// The sanitizers watch each allocation themselves: there every command comes from the heap.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = alignof(std::max_align_t);
constexpr std::size_t kLargest = 1024;  // larger commands come from the heap
constexpr std::size_t kClasses = kLargest / kGranule;
constexpr std::size_t kSlabBytes = 32 * 1024;

struct TSlot {
  TSlot* Next;
};

// The free slots of one size, in the order they were freed (a project read after another was
// closed takes them in the order the closed one had them), and the untouched rest of the
// newest slab.
struct TSizeSlots {
  TSlot* Head = nullptr;
  TSlot* Tail = nullptr;
  char* Fresh = nullptr;
  char* FreshEnd = nullptr;
};

void Push(TSizeSlots& S, void* P) {
  auto* slot = static_cast<TSlot*>(P);
  slot->Next = nullptr;
  if (S.Tail != nullptr)
    S.Tail->Next = slot;
  else
    S.Head = slot;
  S.Tail = slot;
}

void* Pop(TSizeSlots& S) {
  TSlot* slot = S.Head;
  if (slot != nullptr) {
    S.Head = slot->Next;
    if (S.Head == nullptr) S.Tail = nullptr;
  }
  return slot;
}

// From's free slots behind To's, and the rest of From's slab as free slots too.
void HandOver(TSizeSlots& To, TSizeSlots& From, std::size_t Step) {
  if (From.Head != nullptr) {
    if (To.Tail != nullptr)
      To.Tail->Next = From.Head;
    else
      To.Head = From.Head;
    To.Tail = From.Tail;
  }
  From.Head = From.Tail = nullptr;
  for (; From.Fresh != nullptr && From.FreshEnd - From.Fresh >= std::ptrdiff_t(Step); From.Fresh += Step)
    Push(To, From.Fresh);
  From.Fresh = From.FreshEnd = nullptr;
}

// Slots handed over by threads that ended, for every thread; never freed, so that a command
// freed while the process ends still finds it.
struct TSharedSlots {
  std::mutex Lock;
  TSizeSlots Sizes[kClasses];
};
TSharedSlots& Shared() {
  static TSharedSlots* shared = new TSharedSlots;
  return *shared;
}

struct TThreadSlots {
  TSizeSlots Sizes[kClasses];
  bool Ended = false;  // handed over: this thread's later commands go through the shared slots
};
thread_local constinit TThreadSlots tSlots{};

// Hands the thread's slots over when it ends; armed when a slot of some size first comes its way
// (a slab, slots taken over, a first freed one).
struct TThreadEnd {
  bool Armed = false;
  ~TThreadEnd() {
    if (!Armed) return;
    TSharedSlots& shared = Shared();
    const std::scoped_lock lock(shared.Lock);
    for (std::size_t i = 0; i < kClasses; ++i) HandOver(shared.Sizes[i], tSlots.Sizes[i], (i + 1) * kGranule);
    tSlots.Ended = true;
  }
};
thread_local TThreadEnd tThreadEnd;

void* Carve(TSizeSlots& S, std::size_t Step) {
  void* p = S.Fresh;
  S.Fresh += Step;
  return p;
}

// A free slot, else one cut from the slab's rest; nullptr when both are out.
void* Take(TSizeSlots& S, std::size_t Step) {
  if (void* p = Pop(S)) return p;
  if (S.Fresh != nullptr && S.FreshEnd - S.Fresh >= std::ptrdiff_t(Step)) return Carve(S, Step);
  return nullptr;
}

void* NewSlab(TSizeSlots& S, std::size_t Step) {
  const std::size_t bytes = kSlabBytes - kSlabBytes % Step;
  S.Fresh = static_cast<char*>(::operator new(bytes));
  S.FreshEnd = S.Fresh + bytes;
  return Carve(S, Step);
}

// A thread out of slots of one size takes those other threads left, else a new slab.
void* Refill(TSizeSlots& Own, std::size_t Index, std::size_t Step) {
  tThreadEnd.Armed = true;
  {
    TSharedSlots& shared = Shared();
    const std::scoped_lock lock(shared.Lock);
    TSizeSlots& left = shared.Sizes[Index];
    if (left.Head != nullptr) {
      Own.Head = left.Head;
      Own.Tail = left.Tail;
      left.Head = left.Tail = nullptr;
      return Pop(Own);
    }
  }
  return NewSlab(Own, Step);
}

}  // namespace

void* TCustomCommand::operator new(std::size_t Size) {
  if (!kPooled || Size == 0 || Size > kLargest) return ::operator new(Size);
  const std::size_t index = (Size - 1) / kGranule;
  const std::size_t step = (index + 1) * kGranule;
  if (!tSlots.Ended) {
    TSizeSlots& own = tSlots.Sizes[index];
    if (void* p = Take(own, step)) return p;
    return Refill(own, index, step);
  }
  TSharedSlots& shared = Shared();
  const std::scoped_lock lock(shared.Lock);
  TSizeSlots& left = shared.Sizes[index];
  if (void* p = Take(left, step)) return p;
  return NewSlab(left, step);
}

void TCustomCommand::operator delete(void* P, std::size_t Size) noexcept {
  if (P == nullptr) return;
  if (!kPooled || Size == 0 || Size > kLargest) {
    ::operator delete(P);
    return;
  }
  const std::size_t index = (Size - 1) / kGranule;
  if (!tSlots.Ended) {
    TSizeSlots& own = tSlots.Sizes[index];
    if (own.Head == nullptr) tThreadEnd.Armed = true;  // a thread that only frees hands them over too
    Push(own, P);
    return;
  }
  TSharedSlots& shared = Shared();
  const std::scoped_lock lock(shared.Lock);
  Push(shared.Sizes[index], P);
}

void* TCustomCommand::operator new(std::size_t Size, std::align_val_t Alignment) {
  return ::operator new(Size, Alignment);
}

void TCustomCommand::operator delete(void* P, std::size_t /*Size*/, std::align_val_t Alignment) noexcept {
  ::operator delete(P, Alignment);
}
