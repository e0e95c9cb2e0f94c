/*
 * Hands copies of one work function to several worker threads and tracks when they have finished.
 * Run and Start_One take a task record from the free list, and AddFunction puts an entry pointing
 * to it into each used worker's own queue; the worker's Execute loop then takes entries and runs
 * them. Two counts keep this in order: the record's holders decide when it may be reused, and the
 * pool-wide number of outstanding entries drives FAllWorkDoneEvent. Each queued entry must
 * therefore pass through FunctionDone exactly once, whether it was run, dropped or left over at
 * shutdown. Changing the number of threads waits for that count to reach zero first.
 */
#include "visual/LumaVISO_Manager_RenderPrepareHelper.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <exception>

namespace {

constexpr int32_t kInitialQueueLength = 1000;
// A frame's jobs follow each other within microseconds: a worker that ran out of work, and a
// caller waiting for the last copies, look again for this long before they sleep, so the next
// job or the last copy's end needs no wake-up through the kernel.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(250);

// True when Event became set while spinning.
bool SpinUntilSet(const TQMTEvent& Event, const std::atomic<bool>* Stop = nullptr) {
  // Spinning ends after 250 microseconds, or earlier through Stop. False only means that the event
  // was not seen in time, so callers go on to a real wait or check the stop flag themselves.
  const auto end = std::chrono::steady_clock::now() + kSpinBeforeSleep;
  while (!Event.IsSet()) {
    if ((Stop && Stop->load()) || std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::yield();
  }
  return true;
}

void LogPool(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("ORV lumaVISO manager")); }

// Runs Work; an exception is logged with Prefix and swallowed, so the counters stay right.
void RunLogged(const TQMT_RenderPrepareHelperThreadFunction& Work, const QString& Prefix) {
  try {
    Work();
  } catch (const std::exception& e) {
    LogPool(Prefix + QString::fromUtf8(e.what()));
  } catch (...) {
    LogPool(Prefix + QStringLiteral("unknown exception"));
  }
}

}  // namespace

// ---- worker thread ----

TQMT_RenderPrepareHelperThread::TQMT_RenderPrepareHelperThread(TQMT_RenderPrepareHelperThreadManager* Manager)
    : FAssigned_Manager(Manager) {
  FFunctionList.resize(kInitialQueueLength);
  FThread = std::thread([this] { Execute(); });
  FStarted.WaitFor(kQMTWaitInfinite);  // the thread's ID is known before anything is queued
}

TQMT_RenderPrepareHelperThread::~TQMT_RenderPrepareHelperThread() {
  FFinishedRenderEvent.Reset();
  // The flag is stored before the event is set, so the woken thread finds it and leaves its loop
  // instead of waiting again.
  FTerminated.store(true);
  FDoRenderEvent.Set();
  FFinishedRenderEvent.WaitFor(kQMTWaitInfinite);
  FThread.join();
  // Copies still queued are let go unstarted, so their task data returns to the pool.
  std::lock_guard<std::recursive_mutex> lock(FFunctionListCS);
  // Example: with a read index of 2 and a count of 5, entries 2, 3 and 4 were never taken. Without
  // FunctionDone for them FAllWorkDoneEvent would stay unset.
  for (int32_t i = FFunctionList_ReadIndex; i < FFunctionList_Count; ++i)
    FAssigned_Manager->FunctionDone(FFunctionList[size_t(i)]);
  FFunctionList_ReadIndex = FFunctionList_Count = 0;
}

bool TQMT_RenderPrepareHelperThread::AddFunction(uint32_t CallerThreadID,
                                                 TQMT_RenderPrepareHelperThreadFunctionListItem Item) {
  // A worker that makes a nested call runs that work itself as the caller, so an entry in its own
  // queue would only reach it after the call.
  if (CallerThreadID == FSelfThreadID.load()) return false;
  std::lock_guard<std::recursive_mutex> lock(FFunctionListCS);
  // The queue starts with 1000 places; the entry that finds it full makes it 1100. It never
  // shrinks.
  if (size_t(FFunctionList_Count) >= FFunctionList.size()) FFunctionList.resize(size_t(FFunctionList_Count) + 100);
  Item.SubCallAsyncMode_InternalTaskData->QeuedThreadsCounter.fetch_add(1);
  // Only the step from 0 to 1 outstanding entries resets the event; its counterpart in
  // FunctionDone sets it on the step from 1 to 0.
  if (FAssigned_Manager->FStackIndex.fetch_add(1) == 0) FAssigned_Manager->FAllWorkDoneEvent.Reset();
  FFunctionList[size_t(FFunctionList_Count++)] = Item;
  FDoRenderEvent.Set();
  return true;
}

bool TQMT_RenderPrepareHelperThread::TakeNextFunction(TQMT_RenderPrepareHelperThreadFunctionListItem& Item) {
  std::lock_guard<std::recursive_mutex> lock(FFunctionListCS);
  for (;;) {
    const int32_t index = FFunctionList_ReadIndex++;
    // When the queue has run dry, both indices return to 0, so its places are used again from the
    // front. The event is reset under the lock AddFunction also holds, so a new entry cannot slip
    // in between and go unnoticed.
    if (index >= FFunctionList_Count) {
      FFunctionList_ReadIndex = FFunctionList_Count = 0;
      FDoRenderEvent.Reset();
      return false;
    }
    Item = FFunctionList[size_t(index)];
    TQMT_RenderPrepareHelperPerTaskData* data = Item.SubCallAsyncMode_InternalTaskData;
    if (!data->SubCallerStageIsDoneSyncEvent.IsSet()) {
      // The copy counts as started from here, before its work begins, so a caller that finishes
      // now sees it and can wait for it. Start_One entries are not counted; StartOneClaimed
      // governs them.
      if (!Item.FullAsyncExecution_For_Start_Ones) data->WorkingThreadsCounter.fetch_add(1);
      // Set again so that the loop comes back for further entries.
      FDoRenderEvent.Set();
      return true;
    }
    FAssigned_Manager->FunctionDone(Item);  // the call is over
  }
}

void TQMT_RenderPrepareHelperThread::RunItem(TQMT_RenderPrepareHelperThreadFunctionListItem& Item) {
  static const QString prefix =
      QStringLiteral("TQMT_RenderPrepareHelperThread.Execute(RenderPrepareHelperThreadFunction) Exception: ");
  TQMT_RenderPrepareHelperPerTaskData* data = Item.SubCallAsyncMode_InternalTaskData;
  if (Item.FullAsyncExecution_For_Start_Ones) {
    // Each used worker holds an entry for the same work. The exchange lets exactly one of them run
    // it, and the done event then makes TakeNextFunction drop the others.
    if (!data->StartOneClaimed.exchange(true)) {
      RunLogged(data->Work, prefix);
      FAssigned_Manager->FNumThreadLoops.fetch_add(1);
      data->WorkIsDoneEvent.Set();
      data->SubCallerStageIsDoneSyncEvent.Set();
    }
  } else {
    // If another copy has already returned, the shared items are gone and the work is skipped, but
    // the started count must still go down.
    if (!data->WorkIsDoneEvent.IsSet()) {
      RunLogged(data->Work, prefix);
      data->WorkIsDoneEvent.Set();
      FAssigned_Manager->FNumThreadLoops.fetch_add(1);
    }
    // Example: with three copies started, the counter goes 3, 2, 1, 0, and the copy that finds 1
    // before subtracting signals the end of the stage.
    if (data->WorkingThreadsCounter.fetch_sub(1) == 1) data->SubCallerStageIsDoneSyncEvent.Set();
  }
  // This comes last because the record may be handed to a new call as soon as its final holder
  // lets go.
  FAssigned_Manager->FunctionDone(Item);
}

void TQMT_RenderPrepareHelperThread::Execute() {
  const uint32_t id = GetCurrentThreadId();
  RegisterThreadName(QStringLiteral("ORV lumaVISO_Manager: RenderPrepareHelperThread[") + QString::number(id) +
                         QLatin1Char(']'),
                     id, true);
  FSelfThreadID.store(id);
  // Floating-point traps are turned off for this thread, so a division by zero in a work function
  // gives an infinity and not a signal.
  fedisableexcept(FE_ALL_EXCEPT);
  FStarted.Set();
  while (!FTerminated.load()) {
    try {
      // After ten seconds without an entry the loop starts over and looks at the stop flag again.
      if (!SpinUntilSet(FDoRenderEvent, &FTerminated) && !FDoRenderEvent.WaitFor(10000)) continue;
      if (FTerminated.load()) continue;
      TQMT_RenderPrepareHelperThreadFunctionListItem item;
      if (TakeNextFunction(item)) RunItem(item);
    } catch (const std::exception& e) {
      LogPool(QStringLiteral("TQMT_RenderPrepareHelperThread.Execute Exception: ") + QString::fromUtf8(e.what()));
    }
  }
  FFinishedRenderEvent.Set();
}

// ---- pool ----

TQMT_RenderPrepareHelperThreadManager::TQMT_RenderPrepareHelperThreadManager(int32_t NumCores) {
  // With 8 cores this makes 7 threads, 6 of them in use. With 2 cores one thread exists but none
  // is used, so calls run entirely on the caller.
  SetRenderPrepareHelperThreadCount(NumCores - 1);
  SetRenderPrepareHelperThreadCount_Used(NumCores - 2);
}

TQMT_RenderPrepareHelperThreadManager::~TQMT_RenderPrepareHelperThreadManager() {
  SetRenderPrepareHelperThreadCount(0);
}

// Must not be called from a work function running on a worker: that copy is still counted as
// outstanding, and the wait for all work would never end.
void TQMT_RenderPrepareHelperThreadManager::SetRenderPrepareHelperThreadCount(int32_t Value) {
  std::lock_guard<std::recursive_mutex> stack(FStackAccessCS);
  FAllWorkDoneEvent.WaitFor(kQMTWaitInfinite);
  const int32_t n = std::max(Value, 0);
  if (size_t(n) == FRenderPrepareHelperThreads.size()) return;
  std::vector<std::unique_ptr<TQMT_RenderPrepareHelperThread>> stopping;
  {
    std::lock_guard<std::recursive_mutex> execute(FExecuteAccessCS);
    while (FRenderPrepareHelperThreads.size() < size_t(n)) {
      FRenderPrepareHelperThreads.push_back(std::make_unique<TQMT_RenderPrepareHelperThread>(this));
      FRenderPrepareHelperThreads.back()->ThreadIndex = int32_t(FRenderPrepareHelperThreads.size()) - 1;
    }
    while (FRenderPrepareHelperThreads.size() > size_t(n)) {
      stopping.push_back(std::move(FRenderPrepareHelperThreads.back()));
      FRenderPrepareHelperThreads.pop_back();
    }
    FStackCapacity_Length.store(n);
    // Shrinking lowers the used number where needed, for example from 6 to 3 when three threads
    // remain. Growing leaves it alone.
    FThreadCount_Used.store(std::min(FThreadCount_Used.load(), n));
  }
  // Stopped outside the lock: a work function still running may queue a nested call.
  stopping.clear();
}

void TQMT_RenderPrepareHelperThreadManager::SetRenderPrepareHelperThreadCount_Used(int32_t Value) {
  std::lock_guard<std::recursive_mutex> lock(FExecuteAccessCS);
  FThreadCount_Used.store(std::clamp(Value, 0, FStackCapacity_Length.load()));
}

TQMT_RenderPrepareHelperPerTaskData* TQMT_RenderPrepareHelperThreadManager::TakeTaskData() {
  TQMT_RenderPrepareHelperPerTaskData* data = nullptr;
  {
    std::lock_guard<std::mutex> lock(FFreeListLock);
    if (!FSubCallerWaitEventList.empty()) {
      data = FSubCallerWaitEventList.back();
      FSubCallerWaitEventList.pop_back();
    } else {
      FAllTaskData.push_back(std::make_unique<TQMT_RenderPrepareHelperPerTaskData>());
      data = FAllTaskData.back().get();
    }
  }
  // The record is no longer in the free list, so this thread alone holds it and can reset it
  // outside the lock. Work keeps its old function, with whatever that captured, until the next
  // call assigns a new one.
  data->SubCallerStageIsDoneSyncEvent.Reset();
  data->WorkIsDoneEvent.Reset();
  data->WorkingThreadsCounter.store(0);
  data->QeuedThreadsCounter.store(0);
  data->StartOneClaimed.store(false);
  return data;
}

void TQMT_RenderPrepareHelperThreadManager::ReleaseTaskData(TQMT_RenderPrepareHelperPerTaskData* Data) {
  // Only the last holder returns the record to the free list.
  if (Data->QeuedThreadsCounter.fetch_sub(1) != 1) return;
  std::lock_guard<std::mutex> lock(FFreeListLock);
  if (std::find(FSubCallerWaitEventList.begin(), FSubCallerWaitEventList.end(), Data) == FSubCallerWaitEventList.end())
    FSubCallerWaitEventList.push_back(Data);
}

void TQMT_RenderPrepareHelperThreadManager::FunctionDone(const TQMT_RenderPrepareHelperThreadFunctionListItem& Item) {
  ReleaseTaskData(Item.SubCallAsyncMode_InternalTaskData);
  if (FStackIndex.fetch_sub(1) == 1) FAllWorkDoneEvent.Set();
}

bool TQMT_RenderPrepareHelperThreadManager::Execute_Multithreaded(
    const TQMT_RenderPrepareHelperThreadFunction& Work, const TQMT_RenderPrepareHelperThreadFunction& Initialize,
    bool DoMultithreading, bool /*FullAsync_Enter*/, bool FullAsync_Leave,
    TQMT_RenderPrepareHelperPerTaskData** WaitForEventTaskData, uint32_t WaitingTime) {
  return Run(Work, Initialize, DoMultithreading, FullAsync_Leave, WaitForEventTaskData, WaitingTime, false);
}

bool TQMT_RenderPrepareHelperThreadManager::Execute_MultithreadedJoined(
    const TQMT_RenderPrepareHelperThreadFunction& Work, const TQMT_RenderPrepareHelperThreadFunction& Initialize,
    bool DoMultithreading) {
  return Run(Work, Initialize, DoMultithreading, false, nullptr, kQMTWaitInfinite, true);
}

bool TQMT_RenderPrepareHelperThreadManager::Run(const TQMT_RenderPrepareHelperThreadFunction& Work,
                                                const TQMT_RenderPrepareHelperThreadFunction& Initialize,
                                                bool DoMultithreading, bool FullAsync_Leave,
                                                TQMT_RenderPrepareHelperPerTaskData** WaitForEventTaskData,
                                                uint32_t WaitingTime, bool JoinNested) {
  if (!Work || !Initialize) return false;
  // Without usable workers both functions run here, one after the other. The result is false
  // although the work is complete, so false alone does not mean failure.
  if (!DoMultithreading || FThreadCount_Used.load() < 1 || ProgramClosing.load()) {
    Initialize();
    Work();
    return false;
  }
  // The counter belongs to the pool, not to a thread: a call that begins while another thread's
  // call is running also counts as nested.
  const bool isOutermost = FOwnerSubCallerCounter.fetch_add(1) == 0;
  const int32_t number = FItemTaskGUID.fetch_add(1) + 1;
  const uint32_t callerID = GetCurrentThreadId();
  TQMT_RenderPrepareHelperPerTaskData* data = TakeTaskData();
  data->Work = Work;
  const bool handedOut = FullAsync_Leave && WaitForEventTaskData != nullptr;
  if (handedOut) *WaitForEventTaskData = data;
  // The caller's own hold is taken before queuing, since fast workers could otherwise let go of
  // the last one and recycle the record while this call still uses it.
  data->QeuedThreadsCounter.fetch_add(1);

  bool answer = false;
  auto finish = [&] {
    if (data->WorkingThreadsCounter.fetch_sub(1) == 1) {
      data->SubCallerStageIsDoneSyncEvent.Set();
      answer = true;
    } else if ((isOutermost || JoinNested) && !FullAsync_Leave) {
      // With a waiting time of 0 the event is only tested. Otherwise the short spin comes on top
      // of WaitingTime.
      answer = (WaitingTime > 0 && SpinUntilSet(data->SubCallerStageIsDoneSyncEvent)) ||
               data->SubCallerStageIsDoneSyncEvent.WaitFor(WaitingTime);
    }
    if (!handedOut) ReleaseTaskData(data);
    FOwnerSubCallerCounter.fetch_sub(1);
  };
  bool counted = false;
  try {
    // The shared index must be reset before the first entry is queued, because a worker may start
    // on it at once.
    Initialize();
    {
      std::lock_guard<std::recursive_mutex> lock(FExecuteAccessCS);
      const size_t used = std::min(size_t(FThreadCount_Used.load()), FRenderPrepareHelperThreads.size());
      for (size_t i = 0; i < used; ++i) FRenderPrepareHelperThreads[i]->AddFunction(callerID, {number, data, false});
    }
    data->WorkingThreadsCounter.fetch_add(1);
    counted = true;
    if (!data->WorkIsDoneEvent.IsSet()) {
      Work();
      data->WorkIsDoneEvent.Set();
    }
  } catch (...) {
    // The caller's own copy raised: the workers must still be able to finish and let go.
    data->WorkIsDoneEvent.Set();
    // finish subtracts the caller's share, so it has to be added first if the exception came
    // before the count.
    if (!counted) data->WorkingThreadsCounter.fetch_add(1);
    finish();
    throw;
  }
  finish();
  return answer;
}

bool TQMT_RenderPrepareHelperThreadManager::Start_One(TQMT_RenderPrepareHelperThreadFunction Work,
                                                      bool DoMultithreading) {
  if (!Work) return false;
  if (!DoMultithreading || FThreadCount_Used.load() < 1 || ProgramClosing.load()) {
    Work();
    return false;
  }
  TQMT_RenderPrepareHelperPerTaskData* data = TakeTaskData();
  data->Work = std::move(Work);
  data->QeuedThreadsCounter.fetch_add(1);  // held while queuing
  bool queued = false;
  {
    std::lock_guard<std::recursive_mutex> lock(FExecuteAccessCS);
    const int32_t number = FItemTaskGUID.fetch_add(1) + 1;
    const uint32_t callerID = GetCurrentThreadId();
    const size_t used = std::min(size_t(FThreadCount_Used.load()), FRenderPrepareHelperThreads.size());
    // AddFunction stands left of the "or" so that it runs for each used worker; the other way
    // round, the first success would skip the rest.
    for (size_t i = 0; i < used; ++i)
      queued = FRenderPrepareHelperThreads[i]->AddFunction(callerID, {number, data, true}) || queued;
  }
  if (!queued) data->Work();  // the only worker in use is the caller itself
  ReleaseTaskData(data);
  return false;
}

bool TQMT_RenderPrepareHelperThreadManager::Wait_ForAllStarted_Ones(uint32_t WaitingTime) {
  return FAllWorkDoneEvent.WaitFor(WaitingTime);
}

bool TQMT_RenderPrepareHelperThreadManager::Wait_ForEventTaskData(TQMT_RenderPrepareHelperPerTaskData*& WaitForEventTaskData,
                                                                  uint32_t WaitingTime) {
  if (WaitForEventTaskData == nullptr) return false;
  // On a timeout the pointer and the hold stay with the caller, who can wait again. After success
  // the pointer is cleared, so the hold cannot be given up twice.
  if (!WaitForEventTaskData->SubCallerStageIsDoneSyncEvent.WaitFor(WaitingTime)) return false;
  ReleaseTaskData(WaitForEventTaskData);
  WaitForEventTaskData = nullptr;
  return true;
}
