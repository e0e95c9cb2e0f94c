#pragma once
// TOutputSheduler: paces device output on the show's play position. While playing, every
// PeriodMS (50) of play position it raises the output event for the next buffer of a ring of
// NumBuffers (20) on its time-critical thread "ORV TOutputSheduler", and hands that buffer to
// "ORV TPrepareEventThread", which calls the client's filler again. Both threads wait on
// queues of their own (messages 1054 "prepare" and 1055 "look at the status") while the
// scheduler is stopped, which is always in this program: no device manager plays it yet.
//
// The client's handlers: OutputEvent runs on the scheduler thread and only emits; UpdateProc
// runs on the preparation thread (and, during the pause step, on the caller's thread once per
// buffer with (i, i)) and calls IncPreparedBuffers for each buffer made ready.

#include "platform/Win32_Types.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

enum class TSchedulerStatus : int32_t { msStopped = 1, msPaused = 2, msPlaying = 3 };

using TOutputEvent = std::function<void(int32_t EventNr, int32_t BufferNr)>;
using TOutputSchedulerUpdateProc = std::function<void(int32_t EventNr, int32_t BufferNr)>;

class TOutputSheduler {
 public:
  // PlayPositionMS: the transport's play position in ms, read on the scheduler thread.
  explicit TOutputSheduler(std::function<int64_t()> PlayPositionMS);
  ~TOutputSheduler();
  TOutputSheduler(const TOutputSheduler&) = delete;
  TOutputSheduler& operator=(const TOutputSheduler&) = delete;

  TSchedulerStatus Status() const { return FStatus.load(); }
  // Owner's thread; false when the threads did not confirm (after the timed box).
  bool SetStatus(TSchedulerStatus Value);
  int32_t PeriodMS() const { return FPeriodMS.load(); }
  void SetPeriodMS(int32_t Value);
  int32_t NumBuffers() const { return FNumBuffers.load(); }
  void SetNumBuffers(int32_t Value);
  // Set while stopped.
  void SetOutputEvent(TOutputEvent Handler) { FOutputEvent = std::move(Handler); }
  void SetUpdateProc(TOutputSchedulerUpdateProc Handler) { FUpdateProc = std::move(Handler); }

  void IncPreparedBuffers() { ++FPreparedBuffers; }
  void EnterCriticalSection_PreparingBuffers() { CS_PreparingBuffers.lock(); }
  void LeaveCriticalSection_PreparingBuffers() { CS_PreparingBuffers.unlock(); }

  int32_t Errors() const { return FErrors.load(); }
  int32_t PreparedBuffers() const { return FPreparedBuffers.load(); }
  int32_t MinPreparedBuffers() const { return FMinPreparedBuffers.load(); }
  int32_t OutputDelay() const { return FOutputDelay.load(); }
  int32_t MaxOutputDelay() const { return FMaxOutputDelay.load(); }
  int32_t EventNr() const { return FEventNr.load(); }
  int32_t BufferNr() const { return FBufferNr.load(); }
  // The two threads' IDs as the thread-name registry knows them (0 until they ran).
  uint32_t SchedulerThreadID() const { return FSchedulerThreadID.load(); }
  uint32_t PrepareThreadID() const { return FPrepareThreadID.load(); }

 private:
  struct TMessage {
    uint32_t Number;
    int32_t EventNr, BufferNr;
  };
  // A thread's own message queue; a quit message ends its loop.
  struct TQueue {
    std::mutex Lock;
    std::condition_variable Posted;
    std::deque<TMessage> Messages;
    void Post(TMessage M);
    // Waits at most TimeOutMS (negative: no limit); false on time-out.
    bool Take(TMessage& M, int64_t TimeOutMS);
    void DiscardPrepareRequests();
  };

  bool PauseStep();
  bool PlayStep();
  bool StopStep();
  void SchedulerExecute();
  void PrepareExecute();
  void ShowInternalError(const char* Text);
  // Until the scheduler thread took the status asked for, at most TimeOutMS; false when not.
  bool WaitForThreadStatus(int64_t TimeOutMS);

  std::function<int64_t()> FPlayPositionMS;
  std::recursive_mutex CS_SetStatus;
  std::mutex CS_PreparingBuffers;
  std::atomic<TSchedulerStatus> FStatus{TSchedulerStatus::msStopped};
  std::atomic<TSchedulerStatus> FThreadStatus{TSchedulerStatus::msStopped};
  std::mutex FThreadStatusLock;
  std::condition_variable FThreadStatusChanged;
  std::atomic<int64_t> NextWakeUpTime{2147483647};
  std::atomic<int32_t> FBufferNr{0}, FEventNr{0};
  std::atomic<int32_t> FOutputDelay{0}, FMaxOutputDelay{0}, FErrors{0};
  std::atomic<int32_t> FPreparedBuffers{0}, FMinPreparedBuffers{0};
  std::atomic<int32_t> FPeriodMS{50}, FNumBuffers{20};
  std::atomic<uint32_t> FSchedulerThreadID{0}, FPrepareThreadID{0};
  TOutputEvent FOutputEvent;
  TOutputSchedulerUpdateProc FUpdateProc;
  std::atomic<bool> FTerminated{false};
  TQueue FSchedulerQueue, FPrepareQueue;
  std::thread FPrepareThread, FSchedulerThread;
};
