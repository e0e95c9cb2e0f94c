#include "core/Global_SyncThreadAccessManager.h"

#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/PlatformThreads.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr uint32_t kInfinite = TSyncThreadAccessManager::INFINITE;
// Bounds the list of refused threads that were already logged.
constexpr size_t kMaxRefusalsLogged = 1024;

const QString& GlobalTag() {
  static const QString tag = QStringLiteral("Global");
  return tag;
}

// Waits on a condition variable for a Windows-style time-out in ms.
template <typename Pred>
bool WaitMs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t timeOutMs, Pred ready) {
  if (timeOutMs == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(timeOutMs), ready);
}

}  // namespace

// ---- stand-ins ----

TSyncEvent::TSyncEvent(bool ManualReset, bool InitialState)
    : fManualReset(ManualReset), fSignaled(InitialState), fSignaledFast(InitialState) {}

void TSyncEvent::SetEvent() {
  {
    std::scoped_lock lock(fLock);
    fSignaled = true;
    fSignaledFast.store(true, std::memory_order_release);
  }
  if (fManualReset)
    fChanged.notify_all();
  else
    fChanged.notify_one();
}

void TSyncEvent::ResetEvent() {
  std::scoped_lock lock(fLock);
  fSignaled = false;
  fSignaledFast.store(false, std::memory_order_release);
}

bool TSyncEvent::WaitForSignal(uint32_t TimeOutMs) {
  std::unique_lock lock(fLock);
  // A look without a wait: a timed wait that is already over still sleeps until the timer fires.
  if (TimeOutMs == 0 ? !fSignaled : !WaitMs(fChanged, lock, TimeOutMs, [this] { return fSignaled; })) return false;
  if (!fManualReset) {
    fSignaled = false;
    fSignaledFast.store(false, std::memory_order_release);
  }
  return true;
}

bool TThreadMutex::WaitFor(uint32_t TimeOutMs) { return WaitFor(TimeOutMs, GetCurrentThreadId()); }

bool TThreadMutex::Release() { return Release(GetCurrentThreadId()); }

bool TThreadMutex::WaitUntilTaken(uint32_t TimeOutMs, uint32_t Self) {
  std::unique_lock lock(fLock);
  // Counted before each try, so a release either sees this waiter or leaves the mutex free for
  // its try (both sequentially consistent).
  fWaiters.fetch_add(1);
  fQueue.push_back(Self);
  const bool taken = WaitMs(fFreed, lock, TimeOutMs, [this, Self] {
    uint32_t none = 0;
    return fQueue.front() == Self && fOwner.compare_exchange_strong(none, Self);
  });
  fQueue.erase(std::find(fQueue.begin(), fQueue.end(), Self));
  fWaiters.fetch_sub(1);
  // A waiter that gave up may have been first in line: the next one looks for itself.
  if (!taken && !fQueue.empty()) fFreed.notify_all();
  return taken;
}

void TThreadMutex::WakeWaiters() {
  // Taking the lock once puts the notification after a waiter's failed try.
  { std::scoped_lock lock(fLock); }
  fFreed.notify_all();
}

// ---- TSyncThreadAccessManager ----

TSyncThreadAccessManager::TSyncThreadAccessManager() {
  SyncAccess_ThreadExclusiveAccessAtCallNr.fill(-1);
  SyncAccess_ThreadNumMutexesForExclusiveAccess.fill(-1);
  int32_t index = -1;
  AccessInit(index);
}

TSyncThreadAccessManager::~TSyncThreadAccessManager() {
  std::scoped_lock lock(SyncAccess_CS);
  for (auto& m : SyncAccess_ThreadMutexes) m.reset();
}

void TSyncThreadAccessManager::AccessInit(int32_t& Thread_Index) {
  std::scoped_lock lock(AccessInit_CS);
  if (SyncAccess(true, Thread_Index, true, {}, INFINITE)) SyncAccess(false, Thread_Index, true, {}, INFINITE);
}

bool TSyncThreadAccessManager::SyncAccess(bool TrueEnter_FalseLeave, int32_t& Thread_Index,
                                          bool ExclusiveAccessMode,
                                          const TSyncAccessNotifyEvent& EvExclusiveAccessEnterLeave,
                                          uint32_t TimeOut) {
  const uint32_t threadID = GetCurrentThreadId();
  // Most calls are a shared entry or a leave of a thread that has its slot, holds no exclusive
  // level and is not inside a leave callback: answered here, without the general steps and
  // with the same effect. Only the slot's own thread writes its entries, so they are read
  // without a lock; a first entry still finds no exclusive holder and takes its own mutex, as
  // EnterSlot does (with no wait: else the general case waits).
  if (const int32_t i = Thread_Index;
      (!TrueEnter_FalseLeave || !ExclusiveAccessMode) && i >= 0 &&
      i < SyncAccess_ThreadCount.load(std::memory_order_acquire) && SyncAccess_ThreadIDs[i] == threadID &&
      !SyncAccess_Rekursion_ThreadCallingHerFromWithin[i] && SyncAccess_ThreadExclusiveAccessAtCallNr[i] < 0) {
    int32_t& depth = SyncAccess_ThreadNumberOfCalls[i];
    if (TrueEnter_FalseLeave) {
      if (depth > 0 || (depth == 0 && SyncAccess_ExclusiveAccessAvailable.WaitFor(0) &&
                        SyncAccess_ThreadMutexes[i]->WaitFor(0, threadID))) {
        ++depth;
        return true;
      }
    } else if (depth > 0) {
      if (--depth == 0) SyncAccess_ThreadMutexes[i]->Release(threadID);
      return true;
    }
  }
  const int32_t index = FindOrRegisterSlot(Thread_Index, threadID);
  if (index < 0) return false;
  Thread_Index = index;

  // A call from within (the leave callback entering again) is answered at once.
  bool& fromWithin = SyncAccess_Rekursion_ThreadCallingHerFromWithin[index];
  if (fromWithin) return true;
  fromWithin = true;
  struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
  } clearOnExit{fromWithin};

  try {
    return TrueEnter_FalseLeave ? EnterSlot(index, ExclusiveAccessMode, TimeOut)
                                : LeaveSlot(index, EvExclusiveAccessEnterLeave);
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TSyncThreadAccessManager.SyncAccess"),
                       QStringLiteral("Index[%1]").arg(index), QString::fromUtf8(e.what()));
  } catch (...) {
    LogGlobalException(QStringLiteral("TSyncThreadAccessManager.SyncAccess"),
                       QStringLiteral("Index[%1]").arg(index), QStringLiteral("unknown exception"));
  }
  return false;
}

int32_t TSyncThreadAccessManager::FindOrRegisterSlot(int32_t Thread_Index, uint32_t ThreadID) {
  const int32_t count = SyncAccess_ThreadCount.load(std::memory_order_acquire);
  if (Thread_Index >= 0 && Thread_Index < count && SyncAccess_ThreadIDs[Thread_Index] == ThreadID)
    return Thread_Index;
  for (int32_t i = 0; i < count; ++i)
    if (SyncAccess_ThreadIDs[i] == ThreadID) return i;

  int32_t slot = -1;
  {
    std::scoped_lock lock(SyncAccess_CS);
    slot = SyncAccess_ThreadCount.load();
    if (slot < MaxThreadSlots) {
      SyncAccess_ThreadIDs[slot] = ThreadID;
      SyncAccess_ThreadNumberOfCalls[slot] = 0;
      SyncAccess_ThreadExclusiveAccessAtCallNr[slot] = -1;
      SyncAccess_ThreadMutexes[slot] = std::make_unique<TThreadMutex>();
      SyncAccess_ThreadNumMutexesForExclusiveAccess[slot] = -1;
      SyncAccess_Rekursion_ThreadCallingHerFromWithin[slot] = false;
      SyncAccess_ThreadCount.fetch_add(1, std::memory_order_release);
    }
  }
  if (slot >= MaxThreadSlots) {
    RefuseUnregisteredThread(ThreadID);
    return -1;
  }
  if (IsStartupFinished())
    LogEntry(QStringLiteral(
                 "ORV SyncThreadAccessManager: First SyncAccess for thread @ID[%1] receiving Index[%2]...")
                 .arg(ThreadID)
                 .arg(slot),
             true, false, GlobalTag());
  return slot;
}

void TSyncThreadAccessManager::RefuseUnregisteredThread(uint32_t ThreadID) {
  // Slots are never freed during a run; a thread beyond the last slot is kept out (logged once).
  bool firstRefusal = false;
  {
    std::scoped_lock lock(SyncAccess_CS);
    if (fRefusedThreadIDs.size() < kMaxRefusalsLogged &&
        std::find(fRefusedThreadIDs.begin(), fRefusedThreadIDs.end(), ThreadID) == fRefusedThreadIDs.end()) {
      fRefusedThreadIDs.push_back(ThreadID);
      firstRefusal = true;
    }
  }
  if (firstRefusal)
    LogEntry(
        QStringLiteral("ORV SyncThreadAccessManager: no free slot for thread @ID[%1] (all %2 slots in use), "
                       "access refused")
            .arg(ThreadID)
            .arg(MaxThreadSlots),
        true, false, GlobalTag());
}

bool TSyncThreadAccessManager::EnterSlot(int32_t Index, bool ExclusiveAccessMode, uint32_t TimeOut) {
  int32_t& depth = SyncAccess_ThreadNumberOfCalls[Index];
  bool granted = false;
  if (depth > 0 && (!ExclusiveAccessMode || SyncAccess_ThreadExclusiveAccessAtCallNr[Index] >= 0))
    granted = true;
  else if (ExclusiveAccessMode)
    granted = EnterExclusive(Index, TimeOut);
  else  // first shared entry: no exclusive holder, then the own mutex
    granted = SyncAccess_ExclusiveAccessAvailable.WaitFor(TimeOut) &&
              SyncAccess_ThreadMutexes[Index]->WaitFor(TimeOut, uint32_t(SyncAccess_ThreadIDs[Index]));

  if (depth < 0) throw ESyncThreadAccessManager("Enter SyncAccess_ThreadNumberOfCalls[Index] < 0");
  if (granted) ++depth;
  return granted;
}

bool TSyncThreadAccessManager::EnterExclusive(int32_t Index, uint32_t TimeOut) {
  const int32_t depth = SyncAccess_ThreadNumberOfCalls[Index];
  int32_t& exclusiveAt = SyncAccess_ThreadExclusiveAccessAtCallNr[Index];
  int32_t& numMutexes = SyncAccess_ThreadNumMutexesForExclusiveAccess[Index];
  TThreadMutex& own = *SyncAccess_ThreadMutexes[Index];

  exclusiveAt = depth;
  numMutexes = SyncAccess_ThreadCount.load();
  // Only a bounded wait reads the clock: every store edit enters here.
  const int64_t start = TimeOut != INFINITE ? GetGlobalMSecClock() : 0;
  // An upgrading thread gives up its shared hold while it waits.
  if (depth > 0) own.Release();
  FExclusiveAccessInUse = true;

  if (!SyncAccess_ExclusiveUsage.WaitFor(TimeOut)) {
    // The event and the flag belong to the thread that holds the usage mutex: left alone.
    exclusiveAt = -1;
    numMutexes = -1;
    if (depth > 0) own.WaitFor(INFINITE);
    return false;
  }

  bool granted = false;
  for (;;) {
    SyncAccess_ExclusiveAccessAvailable.ResetEvent();
    if (TryCollectSlotMutexes(Index)) {
      granted = true;
      break;
    }
    if (TimeOut != INFINITE && GetGlobalMSecClock() - start >= static_cast<int64_t>(TimeOut)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (granted) {
    FExclusiveAccessInUse = true;
    SyncAccess_ExclusiveAccessAvailable.ResetEvent();
    return true;
  }
  exclusiveAt = -1;
  numMutexes = -1;
  // Event first, while this thread still holds the usage mutex, so that it never opens the
  // door for shared entrants while a later exclusive holder is inside.
  FExclusiveAccessInUse = false;
  SyncAccess_ExclusiveAccessAvailable.SetEvent();
  SyncAccess_ExclusiveUsage.Release();
  if (depth > 0) own.WaitFor(INFINITE);
  return false;
}

bool TSyncThreadAccessManager::TryCollectSlotMutexes(int32_t Index) {
  // Counted after the event was reset: a thread registered later sees the reset event, an
  // earlier one is collected here.
  const int32_t count = SyncAccess_ThreadCount.load();
  SyncAccess_ThreadNumMutexesForExclusiveAccess[Index] = count;
  int32_t taken = 0;
  while (taken < count && SyncAccess_ThreadMutexes[taken]->WaitFor(1)) ++taken;
  if (taken == count) return true;
  for (int32_t i = 0; i < taken; ++i) SyncAccess_ThreadMutexes[i]->Release();
  return false;
}

bool TSyncThreadAccessManager::LeaveSlot(int32_t Index,
                                         const TSyncAccessNotifyEvent& EvExclusiveAccessEnterLeave) {
  int32_t& depth = SyncAccess_ThreadNumberOfCalls[Index];
  int32_t& exclusiveAt = SyncAccess_ThreadExclusiveAccessAtCallNr[Index];
  int32_t& numMutexes = SyncAccess_ThreadNumMutexesForExclusiveAccess[Index];

  if (depth <= 0) throw ESyncThreadAccessManager("Leave SyncAccess_ThreadNumberOfCalls[Index] <= 0");
  --depth;
  if (depth == exclusiveAt) {
    if (EvExclusiveAccessEnterLeave) {
      // A failing callback must not leave every other thread locked out.
      try {
        EvExclusiveAccessEnterLeave(this);
      } catch (const std::exception& e) {
        LogGlobalException(QStringLiteral("TSyncThreadAccessManager.SyncAccess"),
                           QStringLiteral("EvExclusiveAccessEnterLeave"), QString::fromUtf8(e.what()));
      } catch (...) {
        LogGlobalException(QStringLiteral("TSyncThreadAccessManager.SyncAccess"),
                           QStringLiteral("EvExclusiveAccessEnterLeave"),
                           QStringLiteral("unknown exception"));
      }
    }
    exclusiveAt = -1;
    for (int32_t i = 0; i < numMutexes; ++i) {
      if (i == Index && depth > 0) continue;  // its shared access goes on
      SyncAccess_ThreadMutexes[i]->Release();
    }
    numMutexes = -1;
    FExclusiveAccessInUse = false;
    SyncAccess_ExclusiveAccessAvailable.SetEvent();
    SyncAccess_ExclusiveUsage.Release();
  } else if (depth == 0) {
    SyncAccess_ThreadMutexes[Index]->Release(uint32_t(SyncAccess_ThreadIDs[Index]));
  }
  if (depth < 0) throw ESyncThreadAccessManager("Leave SyncAccess_ThreadNumberOfCalls[Index] < 0");
  return true;
}

// ---- the global instance ----

namespace {
std::atomic<TSyncThreadAccessManager*> g_GlobalManager{nullptr};
std::atomic<bool> g_MissingManagerLogged{false};

TSyncThreadAccessManager* GlobalManagerOrLog() {
  TSyncThreadAccessManager* manager = g_GlobalManager.load();
  if (!manager && !g_MissingManagerLogged.exchange(true))
    LogEntry(QStringLiteral("ORV SyncThreadAccessManager: no global access manager (not the first program "
                            "instance, or already freed): access refused"),
             true, false, GlobalTag());
  return manager;
}
}  // namespace

TSyncThreadAccessManager* GlobalSyncThreadAccessManager() { return g_GlobalManager.load(); }

void CreateGlobalSyncThreadAccessManager() {
  if (g_GlobalManager.load()) return;
  InitGlobalDefinitions();
  auto* manager = new TSyncThreadAccessManager();
  TSyncThreadAccessManager* expected = nullptr;
  if (!g_GlobalManager.compare_exchange_strong(expected, manager)) {
    delete manager;
    return;
  }
  g_MissingManagerLogged = false;
}

void FreeGlobalSyncThreadAccessManager() {
  TSyncThreadAccessManager* manager = g_GlobalManager.exchange(nullptr);
  FreeAndNilLogged(manager);
}

bool GlobalSyncAccess(bool TrueEnter_FalseLeave, int32_t& Thread_Index, bool ExclusiveAccessMode,
                      const TSyncAccessNotifyEvent& EvExclusiveAccessEnterLeave, uint32_t TimeOut) {
  TSyncThreadAccessManager* manager = GlobalManagerOrLog();
  return manager && manager->SyncAccess(TrueEnter_FalseLeave, Thread_Index, ExclusiveAccessMode,
                                        EvExclusiveAccessEnterLeave, TimeOut);
}

bool GlobalAccessInit(int32_t& Thread_Index) {
  TSyncThreadAccessManager* manager = GlobalManagerOrLog();
  if (!manager) return false;
  manager->AccessInit(Thread_Index);
  return true;
}

// ---- TQMTMultiReadSingleWriteAccessSection ----

TQMTMultiReadSingleWriteAccessSection::TQMTMultiReadSingleWriteAccessSection() = default;

TQMTMultiReadSingleWriteAccessSection::~TQMTMultiReadSingleWriteAccessSection() {
  EnterForWriting(kInfinite);
  LeaveFromWriting();
}

TQMTMultiReadSingleWriteAccessSection::TThreadShare* TQMTMultiReadSingleWriteAccessSection::FindShare(
    uint32_t ThreadID) {
  for (auto& share : tls)
    if (share.ThreadID == ThreadID) return &share;
  return nullptr;
}

void TQMTMultiReadSingleWriteAccessSection::RemoveShare(uint32_t ThreadID) {
  // Expects tlsLock held. Swap-and-pop keeps the vector's capacity, so steady use does not
  // allocate.
  for (size_t i = 0; i < tls.size(); ++i) {
    if (tls[i].ThreadID != ThreadID) continue;
    tls[i] = tls.back();
    tls.pop_back();
    return;
  }
}

bool TQMTMultiReadSingleWriteAccessSection::HasCountedShare(uint32_t ThreadID) {
  std::scoped_lock lock(tlsLock);
  const TThreadShare* share = FindShare(ThreadID);
  return share && share->Depth > 0 && share->Counted;
}

bool TQMTMultiReadSingleWriteAccessSection::Enter(uint32_t WaitingTime) {
  const uint32_t self = GetCurrentThreadId();
  const bool isWriter = FWriterID.load() == self;
  {
    std::scoped_lock lock(tlsLock);
    TThreadShare* share = FindShare(self);
    if (!share) {
      tls.push_back({self, 0, false});
      share = &tls.back();
    }
    ++share->Depth;
    if (share->Depth > 1) return true;
    share->Counted = false;
    if (isWriter) return true;
  }
  // The waiting time bounds the whole entry: the read signal can be set while a writer still
  // holds the lock (a rival writer's attempt ran out), and a reader that loses every race must
  // not spin past its time.
  const int64_t start = GetGlobalMSecClock();
  uint32_t wait = WaitingTime;
  for (;;) {
    if (FReadSignal.WaitFor(wait)) {
      if (FSentinel.fetch_sub(1) - 1 > 0) {
        std::scoped_lock lock(tlsLock);
        if (TThreadShare* share = FindShare(self)) share->Counted = true;
        return true;
      }
      if (FSentinel.fetch_add(1) + 1 == FreeSentinel) FWriteSignal.SetEvent();
      if (WaitingTime == kInfinite) {
        std::this_thread::yield();
        continue;
      }
      const auto elapsed = static_cast<uint32_t>(GetGlobalMSecClock() - start);
      if (elapsed < WaitingTime) {
        wait = WaitingTime - elapsed;
        std::this_thread::yield();
        continue;
      }
    }
    std::scoped_lock lock(tlsLock);
    RemoveShare(self);
    return false;
  }
}

void TQMTMultiReadSingleWriteAccessSection::Leave() {
  const uint32_t self = GetCurrentThreadId();
  bool counted = false;
  {
    std::scoped_lock lock(tlsLock);
    TThreadShare* share = FindShare(self);
    if (!share) {
      // An unpaired leave would add a phantom free share and lock every writer out.
      LogEntry(QStringLiteral("TQMTMultiReadSingleWriteAccessSection.Leave: thread @ID[%1] holds no shared "
                              "access, ignored")
                   .arg(self),
               true, false, GlobalTag());
      return;
    }
    if (--share->Depth > 0) return;
    counted = share->Counted;
    RemoveShare(self);
  }
  // A share taken while writing was never counted, one taken before writing was.
  if (!counted) return;
  const int32_t now = FSentinel.fetch_add(1) + 1;
  if (now == FreeSentinel || (now <= 0 && now % FreeSentinel == 0)) FWriteSignal.SetEvent();
}

bool TQMTMultiReadSingleWriteAccessSection::TryWriteAttempt(uint32_t WaitingTime, uint32_t ThreadID) {
  if (FWriterID.load() == ThreadID) {
    ++FWriteRecursionCount;
    return true;
  }
  FReadSignal.ResetEvent();
  const uint32_t revision = FRevisionLevel.load();
  const bool setAside = HasCountedShare(ThreadID);
  if (setAside) FSentinel.fetch_add(1);

  bool taken = false;
  for (;;) {
    if (FSentinel.fetch_add(-FreeSentinel) == FreeSentinel) {
      taken = true;
      break;
    }
    if (FSentinel.fetch_add(FreeSentinel) != 0 && !FWriteSignal.WaitFor(WaitingTime == 0 ? 0 : 1)) break;
  }
  bool success = false;
  if (taken) {
    if (FRevisionLevel.fetch_add(1) == revision)
      success = true;
    else  // another writer came in between
      FSentinel.fetch_add(FreeSentinel);
  }
  if (success) FReadSignal.ResetEvent();
  if (setAside) FSentinel.fetch_sub(1);
  if (!success) {
    FReadSignal.SetEvent();
    return false;
  }
  FWriterID = ThreadID;
  ++FWriteRecursionCount;
  return true;
}

bool TQMTMultiReadSingleWriteAccessSection::EnterForWriting(uint32_t WaitingTime) {
  const int64_t start = GetGlobalMSecClock();
  const uint32_t self = GetCurrentThreadId();
  bool success = TryWriteAttempt(WaitingTime, self);
  while (!success && WaitingTime > 0 && static_cast<uint32_t>(GetGlobalMSecClock() - start) < WaitingTime)
    success = TryWriteAttempt(WaitingTime, self);
  return success;
}

void TQMTMultiReadSingleWriteAccessSection::LeaveFromWriting() {
  const uint32_t self = GetCurrentThreadId();
  if (FWriterID.load() != self) {
    // Another thread's leave would end the writer's access under its feet.
    LogEntry(
        QStringLiteral("TQMTMultiReadSingleWriteAccessSection.LeaveFromWriting: thread @ID[%1] is not the "
                       "writer, ignored")
            .arg(self),
        true, false, GlobalTag());
    return;
  }
  if (--FWriteRecursionCount > 0) return;
  // Shared entries taken while writing and still open become a counted share now, so no
  // other writer can get in while this thread still reads.
  bool keepShare = false;
  {
    std::scoped_lock lock(tlsLock);
    TThreadShare* share = FindShare(self);
    if (share && share->Depth > 0 && !share->Counted) {
      share->Counted = true;
      keepShare = true;
    }
  }
  FWriterID = 0;
  FSentinel.fetch_add(keepShare ? FreeSentinel - 1 : FreeSentinel);
  FWriteSignal.SetEvent();
  FReadSignal.SetEvent();
}
