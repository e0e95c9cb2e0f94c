#pragma once
// The visual engine's pool of frame-preparation workers. A job is a work function that takes
// items itself from a shared index (an atomic increment per item) and an initialiser that
// resets that index. Execute_Multithreaded runs the initialiser once, queues the work function
// to every worker in use, runs it on the caller as well and, for the outermost call, waits
// until every copy that started has finished. A call from inside a work function (a picture's
// geometry loop inside a frame job) queues the same way but never waits. Copies that arrive
// after the items are gone are dropped unstarted.

#include "core/QMT_MultithreadExecuter_Manager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using TQMT_RenderPrepareHelperThreadFunction = std::function<void()>;

class TQMT_RenderPrepareHelperThreadManager;

// The handshake of one call, recycled through the pool's free list.
class TQMT_RenderPrepareHelperPerTaskData {
 public:
  TQMTEvent SubCallerStageIsDoneSyncEvent{true, false};  // the last started copy finished
  TQMTEvent WorkIsDoneEvent{true, false};                // a copy returned: all items taken
  std::atomic<int32_t> WorkingThreadsCounter{0};
  std::atomic<int32_t> QeuedThreadsCounter{0};  // queued copies + the caller while it holds it
  // The call's work function, kept here so that a copy still running after a caller that did
  // not wait has returned runs a live object.
  TQMT_RenderPrepareHelperThreadFunction Work;
  std::atomic<bool> StartOneClaimed{false};  // a worker took the one copy of Start_One
};

struct TQMT_RenderPrepareHelperThreadFunctionListItem {
  int32_t ItemTaskGUID = 0;
  TQMT_RenderPrepareHelperPerTaskData* SubCallAsyncMode_InternalTaskData = nullptr;
  bool FullAsyncExecution_For_Start_Ones = false;  // only one copy is to run
};

class TQMT_RenderPrepareHelperThread {
 public:
  explicit TQMT_RenderPrepareHelperThread(TQMT_RenderPrepareHelperThreadManager* Manager);
  ~TQMT_RenderPrepareHelperThread();  // stops the thread and waits for its end
  // False, queuing nothing, when the caller is this worker itself.
  bool AddFunction(uint32_t CallerThreadID, TQMT_RenderPrepareHelperThreadFunctionListItem Item);
  uint32_t SelfThreadID() const { return FSelfThreadID.load(); }
  int32_t ThreadIndex = 0;

 private:
  void Execute();
  bool TakeNextFunction(TQMT_RenderPrepareHelperThreadFunctionListItem& Item);
  void RunItem(TQMT_RenderPrepareHelperThreadFunctionListItem& Item);

  TQMT_RenderPrepareHelperThreadManager* FAssigned_Manager;
  std::atomic<uint32_t> FSelfThreadID{0};
  TQMTEvent FDoRenderEvent{true, false};
  TQMTEvent FFinishedRenderEvent{false, false};
  TQMTEvent FStarted{true, false};
  std::atomic<bool> FTerminated{false};
  std::recursive_mutex FFunctionListCS;
  int32_t FFunctionList_Count = 0;
  int32_t FFunctionList_ReadIndex = 0;
  std::vector<TQMT_RenderPrepareHelperThreadFunctionListItem> FFunctionList;
  std::thread FThread;
};

class TQMT_RenderPrepareHelperThreadManager {
 public:
  // NumCores - 1 threads, of which one fewer in use.
  explicit TQMT_RenderPrepareHelperThreadManager(int32_t NumCores);
  ~TQMT_RenderPrepareHelperThreadManager();
  TQMT_RenderPrepareHelperThreadManager(const TQMT_RenderPrepareHelperThreadManager&) = delete;
  TQMT_RenderPrepareHelperThreadManager& operator=(const TQMT_RenderPrepareHelperThreadManager&) = delete;

  int32_t GetRenderPrepareHelperThreadCount() const { return FStackCapacity_Length.load(); }
  // Waits until no copy is outstanding; negative counts as 0.
  void SetRenderPrepareHelperThreadCount(int32_t Value);
  int32_t GetRenderPrepareHelperThreadCount_Used() const { return FThreadCount_Used.load(); }
  void SetRenderPrepareHelperThreadCount_Used(int32_t Value);

  // True when the caller's copy finished last, or the caller waited and every copy finished
  // within WaitingTime (ms). With FullAsync_Leave and WaitForEventTaskData the caller keeps its
  // hold on the task data and gives it up through Wait_ForEventTaskData.
  bool Execute_Multithreaded(const TQMT_RenderPrepareHelperThreadFunction& Work,
                             const TQMT_RenderPrepareHelperThreadFunction& Initialize, bool DoMultithreading,
                             bool FullAsync_Enter, bool FullAsync_Leave,
                             TQMT_RenderPrepareHelperPerTaskData** WaitForEventTaskData, uint32_t WaitingTime);
  // As Execute_Multithreaded without a time limit, but the call waits for the copies of its own
  // that started also when it is nested, so its caller may use the results at once. Only copies
  // already running are waited for, and a waiting thread starts no new copy: each wait points at
  // copies started after it, so waits cannot form a cycle.
  bool Execute_MultithreadedJoined(const TQMT_RenderPrepareHelperThreadFunction& Work,
                                   const TQMT_RenderPrepareHelperThreadFunction& Initialize, bool DoMultithreading);
  // One worker runs Work once; the caller does not wait. Always false.
  bool Start_One(TQMT_RenderPrepareHelperThreadFunction Work, bool DoMultithreading);
  bool Wait_ForAllStarted_Ones(uint32_t WaitingTime);
  bool Wait_ForEventTaskData(TQMT_RenderPrepareHelperPerTaskData*& WaitForEventTaskData, uint32_t WaitingTime);

  int32_t NumThreadLoops() const { return FNumThreadLoops.load(); }
  void ResetNumThreadLoops() { FNumThreadLoops.exchange(0); }

 private:
  friend class TQMT_RenderPrepareHelperThread;
  bool Run(const TQMT_RenderPrepareHelperThreadFunction& Work, const TQMT_RenderPrepareHelperThreadFunction& Initialize,
           bool DoMultithreading, bool FullAsync_Leave, TQMT_RenderPrepareHelperPerTaskData** WaitForEventTaskData,
           uint32_t WaitingTime, bool JoinNested);
  TQMT_RenderPrepareHelperPerTaskData* TakeTaskData();
  void ReleaseTaskData(TQMT_RenderPrepareHelperPerTaskData* Data);  // one holder lets go
  void CopyQueued();
  void FunctionDone(const TQMT_RenderPrepareHelperThreadFunctionListItem& Item);

  std::atomic<int32_t> FNumThreadLoops{0};
  std::vector<std::unique_ptr<TQMT_RenderPrepareHelperThread>> FRenderPrepareHelperThreads;
  std::atomic<int32_t> FItemTaskGUID{0};
  std::atomic<int32_t> FStackCapacity_Length{0};
  std::atomic<int32_t> FThreadCount_Used{0};
  std::atomic<int32_t> FStackIndex{0};
  std::recursive_mutex FExecuteAccessCS;
  std::recursive_mutex FStackAccessCS;
  std::atomic<int32_t> FOwnerSubCallerCounter{0};
  TQMTEvent FAllWorkDoneEvent{true, true};
  std::mutex FFreeListLock;
  std::vector<std::unique_ptr<TQMT_RenderPrepareHelperPerTaskData>> FAllTaskData;  // owned, freed by the pool
  std::vector<TQMT_RenderPrepareHelperPerTaskData*> FSubCallerWaitEventList;       // free list
};
