#pragma once
// A pool of worker threads for splitting one piece of work across processor cores.
// Execute_Multithreaded lets every used worker call the work routine at once (the routine
// shares the work out itself) after an optional preparation run once, and waits until all are
// through; Start_One hands a routine to the first free worker and returns at once.
//
// Callers may call from any thread, also from inside a work routine (only the outermost call
// waits; a worker never gets a copy of work it queued itself). The work routine must be safe
// to run on several threads at the same time.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A routine without arguments bound to its data; empty when it has no code.
using TQMT_MultithreadExecuter_ThreadFunction = std::function<void()>;

// Waiting as "infinite" in the system's convention.
inline constexpr uint32_t kQMTWaitInfinite = 0xFFFFFFFF;


// Something a thread can be woken through: a generation counter under a lock.
struct TQMTWakeup {
  std::mutex Lock;
  std::condition_variable Changed;
  uint64_t Generation = 0;
  void Notify();
};

// An event as the system has them: manual or automatic reset. Wakeups registered on it are
// notified when it is set, so one thread can wait for this event or something else.
class TQMTEvent {
 public:
  TQMTEvent(bool ManualReset, bool InitialState) : FManualReset(ManualReset), FState(InitialState) {}
  void Set();
  void Reset();
  bool IsSet() const;
  // kQMTWaitInfinite waits without limit; true when set (an automatic event is then reset).
  bool WaitFor(uint32_t TimeOutMSec);
  void AddWakeup(TQMTWakeup* Wakeup);
  void RemoveWakeup(TQMTWakeup* Wakeup);

 private:
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  const bool FManualReset;
  bool FState;
  std::vector<TQMTWakeup*> FWakeups;
};

class TQMT_MultithreadExecuter_ThreadManager;

// One per call, reused through the manager's free list.
class TQMT_MultithreadExecuter_PerTaskData {
 public:
  TQMTEvent SubCallerStageIsDoneSyncEvent{true, false};
  TQMTEvent WorkIsDoneEvent{true, false};
  std::atomic<int32_t> WorkingThreadsCounter{0};
  std::atomic<int32_t> QeuedThreadsCounter{0};
  bool FUsedByOwnerCaller = false;
};

// One queued item of one worker.
struct TQMT_MultithreadExecuter_ThreadFunctionListItem {
  TQMT_MultithreadExecuter_ThreadFunction ThreadFunction;
  TQMT_MultithreadExecuter_ThreadFunction InitalizeWorkerData_Function;
  TQMT_MultithreadExecuter_ThreadFunction FinishedWork_Function;
  TQMT_MultithreadExecuter_PerTaskData* SubCallAsyncMode_InternalTaskData = nullptr;
  std::atomic<int32_t>* SubCallAsyncMode_NumThreadsWorkingCounter = nullptr;
  std::atomic<int32_t>* SubCallAsyncMode_NumThreadsInQeueCounter = nullptr;
  bool FullAsyncExecution_For_Start_Ones = false;
};

class TQMT_MultithreadExecuter_Thread {
 public:
  // Starts the thread at once.
  explicit TQMT_MultithreadExecuter_Thread(TQMT_MultithreadExecuter_ThreadManager* Manager);
  // Wakes the thread, ends it and waits for it.
  ~TQMT_MultithreadExecuter_Thread();
  TQMT_MultithreadExecuter_Thread(const TQMT_MultithreadExecuter_Thread&) = delete;
  TQMT_MultithreadExecuter_Thread& operator=(const TQMT_MultithreadExecuter_Thread&) = delete;

  // Called with the manager's FExecuteAccessCS held. False (nothing queued) when the caller is
  // this worker's own thread.
  bool QueueFunction(uint32_t CallerThreadID, const TQMT_MultithreadExecuter_ThreadFunction& ThreadFunction,
                     const TQMT_MultithreadExecuter_ThreadFunction& InitalizeWorkerData_Function,
                     const TQMT_MultithreadExecuter_ThreadFunction& FinishedWork_Function,
                     std::atomic<int32_t>* WorkingCounter, std::atomic<int32_t>* QueueCounter,
                     bool FullAsyncExecution, TQMT_MultithreadExecuter_PerTaskData* TaskData);
  uint32_t SelfThreadID() const { return FSelfThreadID.load(); }

 private:
  // "ORV TQMT_MultithreadExecuter_Thread[id]": the worker's loop.
  void Execute();
  // Takes FExecuteAccessCS. With Consume the item is taken (the first taker of a call runs its
  // preparation here, still holding the lock); false when the queue is empty.
  bool NextFunction(bool Consume, TQMT_MultithreadExecuter_ThreadFunctionListItem* Item);
  void HandleItem(TQMT_MultithreadExecuter_ThreadFunctionListItem& Item);
  void RunFullAsync(TQMT_MultithreadExecuter_ThreadFunctionListItem& Item);
  // Until the call's stage is done, takes the Start_One items next in this worker's queue.
  void HelpUntilStageDone(TQMT_MultithreadExecuter_PerTaskData* TaskData);
  void FinishItem(TQMT_MultithreadExecuter_ThreadFunctionListItem& Item);

  TQMT_MultithreadExecuter_ThreadManager* FAssigned_Manager;
  std::atomic<uint32_t> FSelfThreadID{0};
  TQMTEvent FDoRenderEvent{true, false};
  TQMTWakeup FQueueWakeup;
  std::vector<TQMT_MultithreadExecuter_ThreadFunctionListItem> FFunctionList;
  int32_t FFunctionList_Count = 0;
  int32_t FFunctionList_ReadIndex = 0;
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
};

class TQMT_MultithreadExecuter_ThreadManager {
 public:
  // At least 3 workers, all used.
  explicit TQMT_MultithreadExecuter_ThreadManager(int32_t aNumThreads);
  // Waits for all work, ends every worker.
  ~TQMT_MultithreadExecuter_ThreadManager();
  TQMT_MultithreadExecuter_ThreadManager(const TQMT_MultithreadExecuter_ThreadManager&) = delete;
  TQMT_MultithreadExecuter_ThreadManager& operator=(const TQMT_MultithreadExecuter_ThreadManager&) = delete;

  int32_t ThreadCount() const { return FStackCapacity_Length.load(); }
  // Waits without limit until no work is in flight, then starts or ends workers.
  void SetThreadCount(int32_t Value);
  int32_t ThreadCount_Used() const { return FThreadCount_Used.load(); }
  // Clamped to 0..ThreadCount.
  void SetThreadCount_Used(int32_t Value);
  int32_t Info_NumThreadLoops() const { return FNumThreadLoops.load(); }

  // Runs DoTheWork on the used workers after InitWorker ran once; the outermost call waits up
  // to WaitingTime ms before (unless FullAsync_Enter) and after (unless FullAsync_Leave).
  // Without multithreading, without used workers or while shutting down, both run here.
  // Does nothing when either routine is empty. Always false.
  bool Execute_Multithreaded(const TQMT_MultithreadExecuter_ThreadFunction& aMultithreadedCalled_DoTheWork_Function,
                             const TQMT_MultithreadExecuter_ThreadFunction& aInitalizeWorkerData_Function,
                             bool DoMultithreading, bool FullAsync_Enter, bool FullAsync_Leave, uint32_t WaitingTime);
  // Runs the routine once on the first free worker, in the background. Always false.
  bool Start_One(const TQMT_MultithreadExecuter_ThreadFunction& aMultithreadedCalled_DoTheWork_Function,
                 bool DoMultithreading);
  // True when no queued item is unfinished within WaitingTime ms.
  bool Wait_ForAllStarted_Ones(uint32_t WaitingTime);

  TQMT_MultithreadExecuter_PerTaskData* AcquireTaskData(bool CreateIfNone);
  void ReleaseTaskData(TQMT_MultithreadExecuter_PerTaskData*& TaskData);

 private:
  friend class TQMT_MultithreadExecuter_Thread;
  // Queues on the used workers; the number of copies queued. Takes FExecuteAccessCS.
  int32_t QueueOnUsedWorkers(const TQMT_MultithreadExecuter_ThreadFunction& DoTheWork,
                             const TQMT_MultithreadExecuter_ThreadFunction& InitWorker, bool FullAsync,
                             TQMT_MultithreadExecuter_PerTaskData* TaskData);

  std::atomic<int32_t> FNumThreadLoops{0};
  std::vector<std::unique_ptr<TQMT_MultithreadExecuter_Thread>> FThreads;
  std::atomic<int32_t> FStackCapacity_Length{0};
  std::atomic<int32_t> FThreadCount_Used{0};
  std::atomic<int32_t> FStackIndex{0};
  std::recursive_mutex FStartOnesToDoListAccessCS;
  std::recursive_mutex FExecuteAccessCS;
  std::recursive_mutex FStackAccessCS;
  std::atomic<int32_t> FOwnerSubCallerCounter{0};
  TQMTEvent FAllWorkDoneEvent{true, true};
  std::mutex FSubCallerWaitEventListLock;
  std::vector<TQMT_MultithreadExecuter_PerTaskData*> FSubCallerWaitEventList;
};
