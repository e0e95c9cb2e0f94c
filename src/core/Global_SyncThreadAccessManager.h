#pragma once
// The two shared locks of the program:
// - TSyncThreadAccessManager: recursive cross-thread lock with shared and exclusive mode; one
//   process-wide instance (first program instance only) guards the command stores.
// - TQMTMultiReadSingleWriteAccessSection: light many-readers / one-writer lock per object.
// Time-outs are milliseconds; INFINITE waits without limit; a wait that runs out gives false.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

// Stand-in for an unnamed Windows event (manual or auto reset).
class TSyncEvent {
 public:
  TSyncEvent(bool ManualReset, bool InitialState);
  TSyncEvent(const TSyncEvent&) = delete;
  TSyncEvent& operator=(const TSyncEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // True when the event was (or became) set within TimeOutMs; an auto-reset event is cleared.
  bool WaitFor(uint32_t TimeOutMs) {
    // A set manual-reset event stays set: no lock needed to say so.
    if (fManualReset && fSignaledFast.load(std::memory_order_acquire)) return true;
    return WaitForSignal(TimeOutMs);
  }

 private:
  bool WaitForSignal(uint32_t TimeOutMs);
  std::mutex fLock;
  std::condition_variable fChanged;
  const bool fManualReset;
  bool fSignaled;
  // fSignaled for the lock-free answer of a set manual-reset event (written under fLock).
  std::atomic<bool> fSignaledFast;
};

// Stand-in for an unnamed Windows mutex: owned by one thread, re-entrant for it, and only the
// owner may release it.
class TThreadMutex {
 public:
  TThreadMutex() = default;
  TThreadMutex(const TThreadMutex&) = delete;
  TThreadMutex& operator=(const TThreadMutex&) = delete;

  bool WaitFor(uint32_t TimeOutMs);
  // False (and no change) when the calling thread does not own it.
  bool Release();
  // The same for a caller that knows its own thread id (Self, never 0).
  bool WaitFor(uint32_t TimeOutMs, uint32_t Self) {
    // Only this thread ever writes its own id there.
    if (fOwner.load(std::memory_order_relaxed) == Self) {
      ++fCount;
      return true;
    }
    // Threads already waiting go first: an owner that gives the mutex back and asks again at
    // once (a render loop) would otherwise take it before a woken waiter can, every time.
    uint32_t free = 0;
    if (!(fWaiters.load() == 0 && fOwner.compare_exchange_strong(free, Self, std::memory_order_acquire)) &&
        !WaitUntilTaken(TimeOutMs, Self))
      return false;
    fCount = 1;
    return true;
  }
  // Threads waiting for it now: a release hands it to the longest waiting of them.
  int32_t Waiting() const { return fWaiters.load(); }
  bool Release(uint32_t Self) {
    if (fOwner.load(std::memory_order_relaxed) != Self || fCount <= 0) return false;
    if (--fCount > 0) return true;
    fOwner.store(0);
    if (fWaiters.load() > 0) WakeWaiters();
    return true;
  }

 private:
  bool WaitUntilTaken(uint32_t TimeOutMs, uint32_t Self);
  void WakeWaiters();
  // A free mutex nobody waits for is taken and given back with one atomic step each; fLock,
  // fFreed and fQueue serve only threads that wait for it, which take it in their order.
  std::mutex fLock;
  std::condition_variable fFreed;
  std::vector<uint32_t> fQueue;  // waiting threads, the longest waiting first (under fLock)
  std::atomic<uint32_t> fOwner{0};
  std::atomic<int32_t> fWaiters{0};
  int32_t fCount = 0;  // touched by the owner only
};

// Misuse inside SyncAccess (unbalanced leave); caught there, the call answers false.
class ESyncThreadAccessManager : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TSyncThreadAccessManager;
// Called with the manager as sender by the leave that ends a thread's exclusive level.
using TSyncAccessNotifyEvent = std::function<void(TSyncThreadAccessManager* Sender)>;

class TSyncThreadAccessManager {
 public:
  static constexpr uint32_t INFINITE = 0xFFFFFFFFu;
  static constexpr int32_t MaxThreadSlots = 256;

  // Registers the creating thread. The global instance's create routine runs the global
  // set-up first; a manager made directly (tests) does not.
  TSyncThreadAccessManager();
  ~TSyncThreadAccessManager();
  TSyncThreadAccessManager(const TSyncThreadAccessManager&) = delete;
  TSyncThreadAccessManager& operator=(const TSyncThreadAccessManager&) = delete;

  // Registers the calling thread by one exclusive enter and leave (waits without limit).
  void AccessInit(int32_t& Thread_Index);

  // Enter (true) or leave (false). Thread_Index caches the caller's slot and is checked on
  // every call, so a variable shared by several threads is allowed. A leave needs no mode.
  bool SyncAccess(bool TrueEnter_FalseLeave, int32_t& Thread_Index, bool ExclusiveAccessMode,
                  const TSyncAccessNotifyEvent& EvExclusiveAccessEnterLeave = {},
                  uint32_t TimeOut = INFINITE);

  bool ExclusiveAccessInUse() const { return FExclusiveAccessInUse.load(); }
  int32_t ThreadCount() const { return SyncAccess_ThreadCount.load(); }

 private:
  // The caller's slot, registering the thread when it has none; -1 when all slots are taken.
  int32_t FindOrRegisterSlot(int32_t Thread_Index, uint32_t ThreadID);
  bool EnterSlot(int32_t Index, bool ExclusiveAccessMode, uint32_t TimeOut);
  bool EnterExclusive(int32_t Index, uint32_t TimeOut);
  // Takes the mutexes of every registered slot; false and none held when one is busy.
  bool TryCollectSlotMutexes(int32_t Index);
  bool LeaveSlot(int32_t Index, const TSyncAccessNotifyEvent& EvExclusiveAccessEnterLeave);
  void RefuseUnregisteredThread(uint32_t ThreadID);

  std::atomic<bool> FExclusiveAccessInUse{false};
  std::recursive_mutex AccessInit_CS;
  std::recursive_mutex SyncAccess_CS;
  TSyncEvent SyncAccess_ExclusiveAccessAvailable{true, true};
  TThreadMutex SyncAccess_ExclusiveUsage;
  // Incremented only after the slot is filled, so readers of the arrays see complete slots.
  std::atomic<int32_t> SyncAccess_ThreadCount{0};
  std::array<uint64_t, MaxThreadSlots> SyncAccess_ThreadIDs{};
  std::array<std::unique_ptr<TThreadMutex>, MaxThreadSlots> SyncAccess_ThreadMutexes;
  // Per slot, written only by the slot's own thread.
  std::array<int32_t, MaxThreadSlots> SyncAccess_ThreadNumberOfCalls{};
  std::array<int32_t, MaxThreadSlots> SyncAccess_ThreadExclusiveAccessAtCallNr{};
  std::array<int32_t, MaxThreadSlots> SyncAccess_ThreadNumMutexesForExclusiveAccess{};
  std::array<bool, MaxThreadSlots> SyncAccess_Rekursion_ThreadCallingHerFromWithin{};
  // Threads refused for want of a slot, each logged once (guarded by SyncAccess_CS).
  std::vector<uint32_t> fRefusedThreadIDs;
};

// The process-wide manager. Created by the start-up manager in the first program instance and
// freed by its last exit; threads that use it must have ended (or left it) before it is freed.
TSyncThreadAccessManager* GlobalSyncThreadAccessManager();
// Runs the global set-up, then creates the manager; does nothing when it exists.
void CreateGlobalSyncThreadAccessManager();
void FreeGlobalSyncThreadAccessManager();
// The global manager's calls. Without a manager they answer false (logged once).
bool GlobalSyncAccess(bool TrueEnter_FalseLeave, int32_t& Thread_Index, bool ExclusiveAccessMode,
                      const TSyncAccessNotifyEvent& EvExclusiveAccessEnterLeave = {},
                      uint32_t TimeOut = TSyncThreadAccessManager::INFINITE);
bool GlobalAccessInit(int32_t& Thread_Index);

// Holds a manager's access (shared or exclusive) for a scope and leaves it on every way out, so
// a throw inside leaves nothing held. A manager of nullptr holds nothing; Global() goes through
// the global manager's calls.
class TSyncAccessScope {
 public:
  TSyncAccessScope(TSyncThreadAccessManager* Manager, int32_t& Thread_Index, bool Exclusive,
                   uint32_t TimeOut = TSyncThreadAccessManager::INFINITE)
      : FManager(Manager), FThreadIndex(Thread_Index), FExclusive(Exclusive),
        FHeld(Manager != nullptr && Manager->SyncAccess(true, Thread_Index, Exclusive, {}, TimeOut)) {}
  static TSyncAccessScope Global(int32_t& Thread_Index, bool Exclusive,
                                 uint32_t TimeOut = TSyncThreadAccessManager::INFINITE) {
    return TSyncAccessScope(Thread_Index, Exclusive, TimeOut);
  }
  ~TSyncAccessScope() { Release(); }
  TSyncAccessScope(const TSyncAccessScope&) = delete;
  TSyncAccessScope& operator=(const TSyncAccessScope&) = delete;

  bool Held() const { return FHeld; }
  explicit operator bool() const { return FHeld; }
  // Leaves early; later calls do nothing.
  void Release() {
    if (!FHeld) return;
    FHeld = false;
    if (FGlobal)
      GlobalSyncAccess(false, FThreadIndex, FExclusive);
    else
      FManager->SyncAccess(false, FThreadIndex, FExclusive);
  }

 private:
  TSyncAccessScope(int32_t& Thread_Index, bool Exclusive, uint32_t TimeOut)
      : FManager(nullptr), FThreadIndex(Thread_Index), FExclusive(Exclusive), FGlobal(true),
        FHeld(GlobalSyncAccess(true, Thread_Index, Exclusive, {}, TimeOut)) {}

  TSyncThreadAccessManager* FManager;
  int32_t& FThreadIndex;
  bool FExclusive;
  bool FGlobal = false;
  bool FHeld;
};

class TQMTMultiReadSingleWriteAccessSection {
 public:
  TQMTMultiReadSingleWriteAccessSection();
  // Waits without limit for every holder to leave.
  ~TQMTMultiReadSingleWriteAccessSection();
  TQMTMultiReadSingleWriteAccessSection(const TQMTMultiReadSingleWriteAccessSection&) = delete;
  TQMTMultiReadSingleWriteAccessSection& operator=(const TQMTMultiReadSingleWriteAccessSection&) = delete;

  // Shared access; at once for a nested entry and for the writer.
  bool Enter(uint32_t WaitingTime);
  void Leave();
  // Exclusive access; recursive for the writer, also allowed while holding shared access.
  bool EnterForWriting(uint32_t WaitingTime);
  void LeaveFromWriting();

  uint32_t RevisionLevel() const { return FRevisionLevel.load(); }

 private:
  // One thread's shared entries. Counted: its share is subtracted from FSentinel (false for a
  // share taken while the thread was the writer).
  struct TThreadShare {
    uint32_t ThreadID;
    int32_t Depth;
    bool Counted;
  };
  bool TryWriteAttempt(uint32_t WaitingTime, uint32_t ThreadID);
  bool HasCountedShare(uint32_t ThreadID);
  // Both expect tlsLock held.
  TThreadShare* FindShare(uint32_t ThreadID);
  void RemoveShare(uint32_t ThreadID);

  static constexpr int32_t FreeSentinel = 65535;

  std::atomic<int32_t> FSentinel{FreeSentinel};
  TSyncEvent FReadSignal{true, true};
  TSyncEvent FWriteSignal{false, false};
  std::atomic<int32_t> FWriteRecursionCount{0};
  std::mutex tlsLock;
  std::vector<TThreadShare> tls;
  std::atomic<uint32_t> FWriterID{0};
  std::atomic<uint32_t> FRevisionLevel{0};
};
