/*
 * Runs routines on a set of worker threads, each with its own queue. A call takes a task data
 * object and puts one copy of itself into the queue of every used worker except the calling one;
 * the copies then settle among themselves who prepares, works or has nothing to do.
 * FExecuteAccessCS guards the queues together with FStackIndex, the number of queued but
 * unfinished copies, and FAllWorkDoneEvent follows that number reaching zero. Every copy taken
 * must pass through FinishItem, because waiting callers, SetThreadCount and the reuse of task data
 * depend on its counting.
 */
#include "core/QMT_MultithreadExecuter_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <chrono>

#include <sys/resource.h>

namespace {

// While the program closes, calls run on the caller.
bool ProgramIsShuttingDown() { return ProgramClosing.load(); }

void LogGlobal(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("Global")); }

QString ExceptionText(std::exception_ptr Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown exception");
  }
}

// One step below the normal priority, for the calling thread only (best effort).
void LowerOwnPriority(uint32_t ThreadID) {
  // getpriority can return -1 as a genuine nice value, so only errno, cleared beforehand, tells an
  // error from a result.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, ThreadID);
  if (errno == 0 && nice < 19 && setpriority(PRIO_PROCESS, ThreadID, nice + 1) != 0)
    LogGlobal(QStringLiteral("TQMT_MultithreadExecuter_Thread: lower priority refused"));
}

}  // namespace


// ---- events ----

void TQMTWakeup::Notify() {
  {
    // The number changes under the lock, so a waiter that noted the old one sees the difference
    // even when the notification comes before it starts to wait.
    std::scoped_lock lock(Lock);
    ++Generation;
  }
  Changed.notify_all();
}

void TQMTEvent::Set() {
  std::vector<TQMTWakeup*> wakeups;
  {
    std::scoped_lock lock(FLock);
    FState = true;
    wakeups = FWakeups;
  }
  FChanged.notify_all();
  // Outside the event's lock: a waiter holds its wakeup's lock while it asks this event.
  for (TQMTWakeup* w : wakeups) w->Notify();
}

void TQMTEvent::Reset() {
  std::scoped_lock lock(FLock);
  FState = false;
}

bool TQMTEvent::IsSet() const {
  std::scoped_lock lock(FLock);
  return FState;
}

bool TQMTEvent::WaitFor(uint32_t TimeOutMSec) {
  std::unique_lock lock(FLock);
  const auto ready = [this] { return FState; };
  bool got = true;
  if (TimeOutMSec == kQMTWaitInfinite) FChanged.wait(lock, ready);
  else got = FChanged.wait_for(lock, std::chrono::milliseconds(TimeOutMSec), ready);
  // Still under the lock, so an automatic event lets at most one waiter through per Set. After a
  // timeout the state is left alone.
  if (got && !FManualReset) FState = false;
  return got;
}

void TQMTEvent::AddWakeup(TQMTWakeup* Wakeup) {
  std::scoped_lock lock(FLock);
  FWakeups.push_back(Wakeup);
}

void TQMTEvent::RemoveWakeup(TQMTWakeup* Wakeup) {
  std::scoped_lock lock(FLock);
  FWakeups.erase(std::remove(FWakeups.begin(), FWakeups.end(), Wakeup), FWakeups.end());
}

// ---- worker ----

TQMT_MultithreadExecuter_Thread::TQMT_MultithreadExecuter_Thread(TQMT_MultithreadExecuter_ThreadManager* Manager)
    : FAssigned_Manager(Manager), FFunctionList(1000) {
  FThread = std::thread([this] { Execute(); });
}

TQMT_MultithreadExecuter_Thread::~TQMT_MultithreadExecuter_Thread() {
  // The flag goes first, because the thread looks at it straight after waking. Items still queued
  // would be dropped, so SetThreadCount ends workers only when none are open.
  FTerminated.store(true);
  FDoRenderEvent.Set();
  if (FThread.joinable()) FThread.join();
}

bool TQMT_MultithreadExecuter_Thread::QueueFunction(
    uint32_t CallerThreadID, const TQMT_MultithreadExecuter_ThreadFunction& ThreadFunction,
    const TQMT_MultithreadExecuter_ThreadFunction& InitalizeWorkerData_Function,
    const TQMT_MultithreadExecuter_ThreadFunction& FinishedWork_Function, std::atomic<int32_t>* WorkingCounter,
    std::atomic<int32_t>* QueueCounter, bool FullAsyncExecution, TQMT_MultithreadExecuter_PerTaskData* TaskData) {
  if (CallerThreadID == FSelfThreadID.load()) return false;
  std::scoped_lock lock(FAssigned_Manager->FExecuteAccessCS);
  // Taken slots are not reused before the queue has run empty, so the count can reach the size, at
  // first 1000; the list then grows to 1100. The reference is taken afterwards because resizing
  // moves the items.
  if (FFunctionList_Count >= int32_t(FFunctionList.size())) FFunctionList.resize(FFunctionList.size() + 100);
  TQMT_MultithreadExecuter_ThreadFunctionListItem& item = FFunctionList[size_t(FFunctionList_Count)];
  item.ThreadFunction = ThreadFunction;
  item.InitalizeWorkerData_Function = InitalizeWorkerData_Function;
  item.FinishedWork_Function = FinishedWork_Function;
  item.SubCallAsyncMode_InternalTaskData = TaskData;
  item.SubCallAsyncMode_NumThreadsWorkingCounter = WorkingCounter;
  item.SubCallAsyncMode_NumThreadsInQeueCounter = QueueCounter;
  item.FullAsyncExecution_For_Start_Ones = FullAsyncExecution;
  if (QueueCounter) ++*QueueCounter;
  // The first open item, 0 to 1, closes the event and FinishItem opens it at 1 to 0. Both happen
  // under the same lock, or a late Set could announce an idle pool while work is queued.
  if (FAssigned_Manager->FStackIndex.fetch_add(1) == 0) FAssigned_Manager->FAllWorkDoneEvent.Reset();
  ++FFunctionList_Count;
  FDoRenderEvent.Set();
  FQueueWakeup.Notify();
  return true;
}

bool TQMT_MultithreadExecuter_Thread::NextFunction(bool Consume, TQMT_MultithreadExecuter_ThreadFunctionListItem* Item) {
  std::scoped_lock lock(FAssigned_Manager->FExecuteAccessCS);
  if (FFunctionList_ReadIndex < FFunctionList_Count) {
    TQMT_MultithreadExecuter_ThreadFunctionListItem& slot = FFunctionList[size_t(FFunctionList_ReadIndex)];
    if (!Consume) {
      if (Item) *Item = slot;
      return true;
    }
    // WorkingThreadsCounter counts the workers inside this call. It can fall to 0 and rise again
    // when a worker takes its copy late; WorkIsDoneEvent then prevents a second preparation.
    TQMT_MultithreadExecuter_PerTaskData* data = slot.SubCallAsyncMode_InternalTaskData;
    if (!slot.FullAsyncExecution_For_Start_Ones && data) {
      // The first taker prepares, holding the lock, so nobody works before it is done.
      if (data->WorkingThreadsCounter.fetch_add(1) == 0 && !data->WorkIsDoneEvent.IsSet() &&
          slot.InitalizeWorkerData_Function) {
        // The held lock stops queueing and taking in the whole pool, so the preparation must not
        // wait for another worker. It may queue work itself: the lock is recursive and
        // QueueFunction refuses this worker, so slot stays valid. If it throws, the work still
        // runs.
        try {
          slot.InitalizeWorkerData_Function();
        } catch (...) {
          LogGlobal(QStringLiteral("TQMT_MultithreadExecuter_Thread.Execute(InitalizeWorkerData) Exception: ") +
                    ExceptionText(std::current_exception()));
        }
      }
    }
    if (Item) *Item = std::move(slot);
    slot = {};  // releases what the routines hold
    ++FFunctionList_ReadIndex;
    FDoRenderEvent.Set();
    return true;
  }
  // The slots can now be used again from the start. QueueFunction sets the event under this same
  // lock, so the reset cannot swallow the signal for a new item.
  if (Consume) {
    FFunctionList_ReadIndex = 0;
    FFunctionList_Count = 0;
    FDoRenderEvent.Reset();
  }
  return false;
}

// The working counter serves as a claim here: fetch_add gives 0 to one worker and 1, 2 and so on
// to the others, which leave. NextFunction therefore does not count such items.
void TQMT_MultithreadExecuter_Thread::RunFullAsync(TQMT_MultithreadExecuter_ThreadFunctionListItem& Item) {
  // Queued on every used worker; only the first to reach it runs it.
  if (!Item.SubCallAsyncMode_NumThreadsWorkingCounter || Item.SubCallAsyncMode_NumThreadsWorkingCounter->fetch_add(1) != 0)
    return;
  try {
    Item.ThreadFunction();
  } catch (...) {
    LogGlobal(QStringLiteral("TQMT_MultithreadExecuter_Thread.Execute Exception: ") +
              ExceptionText(std::current_exception()));
  }
  ++FAssigned_Manager->FNumThreadLoops;
}

// Needed once for each item taken, whether its routine ran, was skipped or threw. The last copy of
// a call, queue counter 1 to 0, hands the task data back; until then it stays valid for the
// workers still in the call.
void TQMT_MultithreadExecuter_Thread::FinishItem(TQMT_MultithreadExecuter_ThreadFunctionListItem& Item) {
  if (Item.SubCallAsyncMode_NumThreadsInQeueCounter && Item.SubCallAsyncMode_NumThreadsInQeueCounter->fetch_sub(1) == 1) {
    if (Item.FinishedWork_Function) {
      try {
        Item.FinishedWork_Function();
      } catch (...) {
        LogGlobal(QStringLiteral("TQMT_MultithreadExecuter_Thread.Execute Exception: ") +
                  ExceptionText(std::current_exception()));
      }
    }
    FAssigned_Manager->ReleaseTaskData(Item.SubCallAsyncMode_InternalTaskData);
  }
  // Comes after the task data is back in the free list, since a waiter released by this event may
  // go on to end the pool.
  std::scoped_lock lock(FAssigned_Manager->FExecuteAccessCS);
  if (FAssigned_Manager->FStackIndex.fetch_sub(1) == 1) FAssigned_Manager->FAllWorkDoneEvent.Set();
}

void TQMT_MultithreadExecuter_Thread::HelpUntilStageDone(TQMT_MultithreadExecuter_PerTaskData* TaskData) {
  TQMTEvent& stageDone = TaskData->SubCallerStageIsDoneSyncEvent;
  // Registered before the first check, so a Set from here on raises the generation. The loop reads
  // that number before it looks at the event and the queue; a change after the reading makes the
  // wait below return at once instead of being lost.
  stageDone.AddWakeup(&FQueueWakeup);
  for (;;) {
    uint64_t generation;
    {
      std::scoped_lock lock(FQueueWakeup.Lock);
      generation = FQueueWakeup.Generation;
    }
    if (stageDone.IsSet()) break;
    TQMT_MultithreadExecuter_ThreadFunctionListItem next;
    bool take = false;
    {
      // Looks and takes under one hold of the recursive lock. Only the item at the read position
      // counts: a copy of shared work there stays for the main loop, and so does everything behind
      // it.
      std::scoped_lock lock(FAssigned_Manager->FExecuteAccessCS);
      if (NextFunction(false, &next) && next.FullAsyncExecution_For_Start_Ones) {
        take = true;
        FFunctionList[size_t(FFunctionList_ReadIndex)] = {};
        ++FFunctionList_ReadIndex;
      }
    }
    if (take) {
      RunFullAsync(next);
      FinishItem(next);
      continue;
    }
    std::unique_lock lock(FQueueWakeup.Lock);
    FQueueWakeup.Changed.wait(lock, [&] { return FQueueWakeup.Generation != generation; });
  }
  // The event is reused with its task data, so a wakeup left registered would be notified by later
  // calls, even after this worker has ended.
  stageDone.RemoveWakeup(&FQueueWakeup);
}

void TQMT_MultithreadExecuter_Thread::HandleItem(TQMT_MultithreadExecuter_ThreadFunctionListItem& Item) {
  if (Item.FullAsyncExecution_For_Start_Ones) {
    RunFullAsync(Item);
    return;
  }
  TQMT_MultithreadExecuter_PerTaskData* data = Item.SubCallAsyncMode_InternalTaskData;
  if (!data) return;
  // The first routine to return marks the work as done for the whole call, and copies taken later
  // skip it. A work routine must therefore return only when no share is left to hand out.
  if (!data->WorkIsDoneEvent.IsSet()) {
    try {
      Item.ThreadFunction();
    } catch (...) {
      LogGlobal(QStringLiteral("TQMT_MultithreadExecuter_Thread.Execute(ThreadFunction) Exception: ") +
                ExceptionText(std::current_exception()));
    }
    ++FAssigned_Manager->FNumThreadLoops;
    data->WorkIsDoneEvent.Set();
  }
  // With three workers inside, the first two to finish bring the counter to 2 and 1 and help out;
  // the third brings it to 0 and releases them. A late copy goes from 0 to 1 and back and sets the
  // event again.
  if (data->WorkingThreadsCounter.fetch_sub(1) == 1) data->SubCallerStageIsDoneSyncEvent.Set();
  else HelpUntilStageDone(data);
}

void TQMT_MultithreadExecuter_Thread::Execute() {
  const uint32_t id = GetCurrentThreadId();
  RegisterThreadName(QStringLiteral("ORV TQMT_MultithreadExecuter_Thread[") + QString::number(id) + QLatin1Char(']'),
                     id, true);
  FSelfThreadID.store(id);
  fedisableexcept(FE_ALL_EXCEPT);
  bool lowered = false;
  while (!FTerminated.load()) {
    // The event stays set until NextFunction finds the queue empty, so item after item is taken
    // without waiting. A timeout only leads back to the termination check.
    if (!FDoRenderEvent.WaitFor(10000)) continue;
    if (FTerminated.load()) break;
    if (!lowered && !ProgramIsShuttingDown()) {
      LowerOwnPriority(id);
      lowered = true;
    }
    TQMT_MultithreadExecuter_ThreadFunctionListItem item;
    if (!NextFunction(true, &item)) continue;
    try {
      if (item.ThreadFunction) HandleItem(item);
    } catch (...) {
      LogGlobal(QStringLiteral("TQMT_MultithreadExecuter_Thread.Execute Exception: ") +
                ExceptionText(std::current_exception()));
    }
    // Every taken item is finished, also one without code, or the pool would wait for it forever.
    FinishItem(item);
  }
}

// ---- pool ----

TQMT_MultithreadExecuter_ThreadManager::TQMT_MultithreadExecuter_ThreadManager(int32_t aNumThreads) {
  SetThreadCount(std::max(aNumThreads, 3));
  SetThreadCount_Used(ThreadCount());
}

TQMT_MultithreadExecuter_ThreadManager::~TQMT_MultithreadExecuter_ThreadManager() {
  SetThreadCount(0);
  std::scoped_lock lock(FSubCallerWaitEventListLock);
  for (TQMT_MultithreadExecuter_PerTaskData*& data : FSubCallerWaitEventList) FreeAndNilLogged(data);
  FSubCallerWaitEventList.clear();
}

// Must not be called from a routine the pool is running: that routine's own item stays open, and
// the wait would never end.
void TQMT_MultithreadExecuter_ThreadManager::SetThreadCount(int32_t Value) {
  std::scoped_lock stackLock(FStackAccessCS);
  const size_t m = size_t(std::max(Value, 0));
  std::vector<std::unique_ptr<TQMT_MultithreadExecuter_Thread>> ending;
  for (;;) {
    FAllWorkDoneEvent.WaitFor(kQMTWaitInfinite);
    // Nothing can be queued while the queueing lock is held, so no worker that ends here
    // leaves work behind.
    std::scoped_lock executeLock(FExecuteAccessCS);
    // Another thread may have queued work between the end of the wait and taking the lock; the
    // wait then starts over.
    if (FStackIndex.load() != 0) continue;
    while (FThreads.size() < m) FThreads.push_back(std::make_unique<TQMT_MultithreadExecuter_Thread>(this));
    while (FThreads.size() > m) {
      ending.push_back(std::move(FThreads.back()));
      FThreads.pop_back();
    }
    FStackCapacity_Length.store(int32_t(m));
    // The used number is only cut here, never raised: 8 workers with 6 used, set to 4, leave 4
    // used, and going back to 8 keeps 4.
    if (FThreadCount_Used.load() > int32_t(m)) FThreadCount_Used.store(int32_t(m));
    break;
  }
  // Last first, outside the queueing lock (an ending worker may still need it once).
  ending.clear();
}

void TQMT_MultithreadExecuter_ThreadManager::SetThreadCount_Used(int32_t Value) {
  std::scoped_lock lock(FExecuteAccessCS);
  FThreadCount_Used.store(std::clamp(Value, 0, ThreadCount()));
}

TQMT_MultithreadExecuter_PerTaskData* TQMT_MultithreadExecuter_ThreadManager::AcquireTaskData(bool CreateIfNone) {
  TQMT_MultithreadExecuter_PerTaskData* data = nullptr;
  {
    std::scoped_lock lock(FSubCallerWaitEventListLock);
    if (!FSubCallerWaitEventList.empty()) {
      data = FSubCallerWaitEventList.front();
      FSubCallerWaitEventList.erase(FSubCallerWaitEventList.begin());
    }
  }
  if (!data && CreateIfNone) data = new TQMT_MultithreadExecuter_PerTaskData();
  if (data) {
    // A reused object still carries the state of its last call. Left set, WorkIsDoneEvent would
    // make every worker skip the new work.
    data->SubCallerStageIsDoneSyncEvent.Reset();
    data->WorkIsDoneEvent.Reset();
    data->WorkingThreadsCounter.store(0);
    data->QeuedThreadsCounter.store(0);
  }
  return data;
}

void TQMT_MultithreadExecuter_ThreadManager::ReleaseTaskData(TQMT_MultithreadExecuter_PerTaskData*& TaskData) {
  if (TaskData && !TaskData->FUsedByOwnerCaller) {
    std::scoped_lock lock(FSubCallerWaitEventListLock);
    FSubCallerWaitEventList.push_back(TaskData);
  }
  TaskData = nullptr;
}

int32_t TQMT_MultithreadExecuter_ThreadManager::QueueOnUsedWorkers(const TQMT_MultithreadExecuter_ThreadFunction& DoTheWork,
                                                                   const TQMT_MultithreadExecuter_ThreadFunction& InitWorker,
                                                                   bool FullAsync,
                                                                   TQMT_MultithreadExecuter_PerTaskData* TaskData) {
  const uint32_t caller = GetCurrentThreadId();
  // Held over the whole loop, so no copy is taken before all are queued. Otherwise a quick first
  // copy could bring QeuedThreadsCounter from 1 to 0 and release the task data while more copies
  // are being added. With 4 used workers, a call from outside queues 4 copies and a call from one
  // of them 3.
  std::scoped_lock lock(FExecuteAccessCS);
  const size_t used = std::min(size_t(std::max(FThreadCount_Used.load(), 0)), FThreads.size());
  int32_t queued = 0;
  for (size_t i = 0; i < used; ++i)
    if (FThreads[i]->QueueFunction(caller, DoTheWork, InitWorker, {}, &TaskData->WorkingThreadsCounter,
                                   &TaskData->QeuedThreadsCounter, FullAsync, TaskData))
      ++queued;
  return queued;
}

bool TQMT_MultithreadExecuter_ThreadManager::Execute_Multithreaded(
    const TQMT_MultithreadExecuter_ThreadFunction& aMultithreadedCalled_DoTheWork_Function,
    const TQMT_MultithreadExecuter_ThreadFunction& aInitalizeWorkerData_Function, bool DoMultithreading,
    bool FullAsync_Enter, bool FullAsync_Leave, uint32_t WaitingTime) {
  // An empty preparation routine means there is nothing to prepare; the work still runs.
  if (!aMultithreadedCalled_DoTheWork_Function) return false;
  // Run this way, an exception from a routine reaches the caller; on a worker it is only logged.
  if (!DoMultithreading || ThreadCount_Used() == 0 || ProgramIsShuttingDown()) {
    if (aInitalizeWorkerData_Function) aInitalizeWorkerData_Function();
    aMultithreadedCalled_DoTheWork_Function();
    return false;
  }
  // The counter covers the whole pool, so calls from other threads count as well. A nested call
  // must not wait, because the worker making it still holds an open item.
  const bool outermost = FOwnerSubCallerCounter.fetch_add(1) == 0;
  // A local object, so the wait and the count also happen when a routine run here throws. The
  // counter falls after the wait, which keeps calls made by the work meanwhile nested.
  struct TCallerGuard {
    TQMT_MultithreadExecuter_ThreadManager& Pool;
    bool Wait;
    uint32_t Time;
    ~TCallerGuard() {
      if (Wait) Pool.FAllWorkDoneEvent.WaitFor(Time);
      --Pool.FOwnerSubCallerCounter;
    }
  } guard{*this, outermost && !FullAsync_Leave, WaitingTime};
  // The results of both waits are ignored. After WaitingTime the call goes on or returns with work
  // still running, so whatever the routines refer to must outlive them.
  if (outermost && !FullAsync_Enter) FAllWorkDoneEvent.WaitFor(WaitingTime);

  TQMT_MultithreadExecuter_PerTaskData* data = AcquireTaskData(true);
  if (QueueOnUsedWorkers(aMultithreadedCalled_DoTheWork_Function, aInitalizeWorkerData_Function, false, data) == 0) {
    // The caller is the only used worker: nobody else would ever run the work.
    ReleaseTaskData(data);
    if (aInitalizeWorkerData_Function) aInitalizeWorkerData_Function();
    aMultithreadedCalled_DoTheWork_Function();
  }
  return false;
}

bool TQMT_MultithreadExecuter_ThreadManager::Start_One(
    const TQMT_MultithreadExecuter_ThreadFunction& aMultithreadedCalled_DoTheWork_Function, bool DoMultithreading) {
  if (!aMultithreadedCalled_DoTheWork_Function) return false;
  if (!DoMultithreading || ThreadCount_Used() == 0 || ProgramIsShuttingDown()) {
    aMultithreadedCalled_DoTheWork_Function();
    return false;
  }
  TQMT_MultithreadExecuter_PerTaskData* data = AcquireTaskData(true);
  // Each used worker gets a copy, so one busy worker does not delay the start while another is
  // free. The other copies stay open until their workers take and drop them.
  if (QueueOnUsedWorkers(aMultithreadedCalled_DoTheWork_Function, {}, true, data) == 0) {
    ReleaseTaskData(data);
    aMultithreadedCalled_DoTheWork_Function();
  }
  return false;
}

bool TQMT_MultithreadExecuter_ThreadManager::Wait_ForAllStarted_Ones(uint32_t WaitingTime) {
  // Covers shared work as well as started routines. Inside a routine of the pool it cannot
  // succeed, as that routine's own item is open; without a limit it would never return.
  return FAllWorkDoneEvent.WaitFor(WaitingTime);
}
