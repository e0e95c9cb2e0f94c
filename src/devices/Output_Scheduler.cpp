/*
 * Drives timed device output with two threads that talk through message queues. The scheduler
 * thread compares the play position with NextWakeUpTime, raises the output event for a due buffer
 * and posts that buffer to the preparation thread, which refills it through FUpdateProc. Status
 * changes are requested by writing FStatus and posting WM_LOOK, and the scheduler thread confirms
 * them by copying FStatus to FThreadStatus. The counters are atomics, because both threads and the
 * owner touch them while output runs.
 */
#include "devices/Output_Scheduler.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "ui/ORVDialogMessage.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

constexpr uint32_t WM_PREPARE = 1054;
constexpr uint32_t WM_LOOK = 1055;
constexpr uint32_t WM_QUIT_THREAD = 0x0012;
// Longest wait for the scheduler thread to confirm a status before the error box comes up.
constexpr int64_t kConfirmMS = 5000;

const QString kTag = QStringLiteral("Global");

// Shared by all schedulers of the process, so a refused priority is logged once and not per
// instance.
std::atomic<bool> g_PriorityRefusalLogged{false};

void RaiseToTimeCritical() {
  sched_param p{};
  p.sched_priority = sched_get_priority_max(SCHED_FIFO);
  const int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
  if (rc != 0 && !g_PriorityRefusalLogged.exchange(true))
    LogEntry(QStringLiteral("ORV TOutputSheduler: time-critical priority refused (SCHED_FIFO), running at normal priority"),
             true, false, kTag);
}

}  // namespace

void TOutputSheduler::TQueue::Post(TMessage M) {
  {
    std::scoped_lock lock(Lock);
    Messages.push_back(M);
  }
  // Notified after the lock is released, so the woken thread does not run straight into a held
  // mutex.
  Posted.notify_one();
}

// The predicate covers spurious wake-ups and messages posted before the wait began. On a time-out
// M stays as it was.
bool TOutputSheduler::TQueue::Take(TMessage& M, int64_t TimeOutMS) {
  std::unique_lock lock(Lock);
  const auto ready = [this] { return !Messages.empty(); };
  if (TimeOutMS < 0) Posted.wait(lock, ready);
  else if (!Posted.wait_for(lock, std::chrono::milliseconds(TimeOutMS), ready)) return false;
  M = Messages.front();
  Messages.pop_front();
  return true;
}

void TOutputSheduler::TQueue::DiscardPrepareRequests() {
  std::scoped_lock lock(Lock);
  // A quit message must survive this, or the preparation thread would never leave its unlimited
  // wait.
  std::erase_if(Messages, [](const TMessage& m) { return m.Number == WM_PREPARE; });
}

TOutputSheduler::TOutputSheduler(std::function<int64_t()> PlayPositionMS) : FPlayPositionMS(std::move(PlayPositionMS)) {
  FPrepareThread = std::thread([this] { PrepareExecute(); });
  FSchedulerThread = std::thread([this] { SchedulerExecute(); });
}

TOutputSheduler::~TOutputSheduler() {
  FTerminated = true;
  NextWakeUpTime = 0;
  // FTerminated alone would not wake a thread blocked in Take(-1), so each queue gets a quit
  // message before the joins.
  FPrepareQueue.Post({WM_QUIT_THREAD, 0, 0});
  FSchedulerQueue.Post({WM_QUIT_THREAD, 0, 0});
  if (FPrepareThread.joinable()) FPrepareThread.join();
  if (FSchedulerThread.joinable()) FSchedulerThread.join();
}

void TOutputSheduler::SetPeriodMS(int32_t Value) { FPeriodMS = std::max(Value, 10); }

// Keeps the ring within 2 to 200 buffers: 1 becomes 2 and 500 becomes 200. Output is stopped first
// because the size is the modulus that maps events to buffers.
void TOutputSheduler::SetNumBuffers(int32_t Value) {
  Value = std::max(Value, 2);
  if (FStatus.load() != TSchedulerStatus::msStopped) SetStatus(TSchedulerStatus::msStopped);
  FNumBuffers = std::min(Value, 200);
}

bool TOutputSheduler::SetStatus(TSchedulerStatus Value) {
  // The mutex is recursive: the steps called below lock it again, and PlayStep may itself run
  // PauseStep.
  std::scoped_lock lock(CS_SetStatus);
  switch (Value) {
    case TSchedulerStatus::msStopped: return StopStep();
    case TSchedulerStatus::msPaused: return PauseStep();
    case TSchedulerStatus::msPlaying: return PlayStep();
  }
  return false;
}

void TOutputSheduler::ShowInternalError(const char* Text) {
  TORVDialogWithTimeOut::MessageBox(QString::fromLatin1(Text), QStringLiteral("Output sheduler internal error"), MB_OK,
                                    20000);
}

bool TOutputSheduler::PauseStep() {
  std::scoped_lock lock(CS_SetStatus);
  if (FStatus.load() == TSchedulerStatus::msPlaying) StopStep();
  bool result = false;
  if (FStatus.load() == TSchedulerStatus::msStopped) {
    FPrepareQueue.DiscardPrepareRequests();
    FStatus = TSchedulerStatus::msPaused;
    FMaxOutputDelay = 0;
    FEventNr = 0;
    FBufferNr = 0;
    FPreparedBuffers = 0;
    FErrors = 0;
    // Starts at the full ring, so the minimum can only fall: with 20 filled buffers the first
    // output brings it to 19. The counters are reset before the fill, as FUpdateProc raises
    // FPreparedBuffers.
    FMinPreparedBuffers = FNumBuffers.load();
    if (FUpdateProc)
      for (int32_t i = 0; i < FNumBuffers.load(); ++i) FUpdateProc(i, i);
    FSchedulerQueue.Post({WM_LOOK, 0, 0});
    result = WaitForThreadStatus(kConfirmMS);
  }
  if (!result) ShowInternalError("Could not start Event-Sheduler-Thread");
  return result;
}

bool TOutputSheduler::PlayStep() {
  std::scoped_lock lock(CS_SetStatus);
  if (FStatus.load() == TSchedulerStatus::msStopped) PauseStep();
  if (FStatus.load() == TSchedulerStatus::msPaused) {
    // The first event is due at the current position. This is set before FStatus, since the
    // scheduler thread may read it as soon as it sees msPlaying.
    NextWakeUpTime = FPlayPositionMS ? FPlayPositionMS() : 0;
    FStatus = TSchedulerStatus::msPlaying;
    FSchedulerQueue.Post({WM_LOOK, 0, 0});
  }
  return FStatus.load() == TSchedulerStatus::msPlaying;
}

bool TOutputSheduler::StopStep() {
  std::scoped_lock lock(CS_SetStatus);
  const TSchedulerStatus s = FStatus.load();
  if (s != TSchedulerStatus::msPaused && s != TSchedulerStatus::msPlaying) return true;
  FPrepareQueue.DiscardPrepareRequests();
  FStatus = TSchedulerStatus::msStopped;
  const int64_t start = GetGlobalMSecClock();
  bool result = false;
  // Asked again every 100 ms: a thread inside its output step sees the first look late.
  do {
    FSchedulerQueue.Post({WM_LOOK, 0, 0});
    // Each wait lasts 1 to 100 ms and respects the total: after 4950 ms only 50 ms are left.
    result = WaitForThreadStatus(std::min<int64_t>(100, std::max<int64_t>(1, kConfirmMS - (GetGlobalMSecClock() - start))));
  } while (!result && GetGlobalMSecClock() - start < kConfirmMS);
  // Discarded a second time because the scheduler thread may have posted one more request before
  // it saw the stop.
  FPrepareQueue.DiscardPrepareRequests();
  if (!result) ShowInternalError("Could not stop Event-Sheduler-Thread");
  return result;
}

bool TOutputSheduler::WaitForThreadStatus(int64_t TimeOutMS) {
  // FThreadStatus is written under the same lock, so a confirmation cannot slip in between the
  // check and the wait.
  std::unique_lock lock(FThreadStatusLock);
  return FThreadStatusChanged.wait_for(lock, std::chrono::milliseconds(TimeOutMS),
                                       [this] { return FThreadStatus.load() == FStatus.load(); });
}

void TOutputSheduler::SchedulerExecute() {
  RegisterThreadName(QStringLiteral("ORV TOutputSheduler"), GetCurrentThreadId(), true);
  FSchedulerThreadID = GetCurrentThreadId();
  RaiseToTimeCritical();
  TMessage m{};
  while (!FTerminated.load()) {
    try {
      if (const TSchedulerStatus now = FStatus.load(); FThreadStatus.load() != now) {
        std::lock_guard confirm(FThreadStatusLock);
        FThreadStatus = now;
        FThreadStatusChanged.notify_all();
      }
      if (FStatus.load() != TSchedulerStatus::msPlaying) {
        // Any message but quit only ends the wait; the loop then reads FStatus anew.
        if (FSchedulerQueue.Take(m, -1) && m.Number == WM_QUIT_THREAD) break;
        continue;
      }
      const int64_t p = FPlayPositionMS();
      if (p < NextWakeUpTime.load()) {
        // Aims 1 ms before the due time: at 1000 with the next event at 1050 it waits 49 ms. The
        // limit of 100 ms makes it read the play position again regularly.
        const int64_t w = std::clamp<int64_t>(NextWakeUpTime.load() - p - 1, 10, 100);
        if (FSchedulerQueue.Take(m, w) && m.Number == WM_QUIT_THREAD) break;
        continue;
      }
      // With 20 buffers event 23 uses buffer 3.
      const int32_t buffer = FEventNr.load() % FNumBuffers.load();
      FBufferNr = buffer;
      if (FOutputEvent) FOutputEvent(FEventNr.load(), buffer);
      FPrepareQueue.Post({WM_PREPARE, FEventNr.load(), buffer});
      ++FEventNr;
      FOutputDelay = int32_t(p - NextWakeUpTime.load());
      FMaxOutputDelay = std::max(FMaxOutputDelay.load(), FOutputDelay.load());
      const int32_t prepared = --FPreparedBuffers;
      FMinPreparedBuffers = std::min(FMinPreparedBuffers.load(), prepared);
      // Below zero means more buffers were output than made ready.
      if (prepared < 0) ++FErrors;
      // Events stay on the grid even when one was late.
      NextWakeUpTime += FPeriodMS.load();
      // An event due at 1000 but raised at 1012 has a delay of 12; the next stays at 1050, about
      // 38 ms away.
      const int64_t d = std::clamp<int64_t>(NextWakeUpTime.load() - FPlayPositionMS(), 10, 50);
      if (FSchedulerQueue.Take(m, d) && m.Number == WM_QUIT_THREAD) break;
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TOutputSheduler.Execute exception: ") + QString::fromUtf8(e.what()), true, false, kTag);
    }
  }
}

void TOutputSheduler::PrepareExecute() {
  RegisterThreadName(QStringLiteral("ORV TPrepareEventThread"), GetCurrentThreadId(), true);
  FPrepareThreadID = GetCurrentThreadId();
  // One step above normal, where the user may raise it; a refusal leaves it normal.
  (void)setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) - 1);
  int32_t threadIndex = -1;
  TSyncThreadAccessManager* access = GlobalSyncThreadAccessManager();
  if (access) access->AccessInit(threadIndex);
  TMessage m{};
  while (!FTerminated.load()) {
    try {
      if (!FPrepareQueue.Take(m, -1) || m.Number == WM_QUIT_THREAD) break;
      if (m.Number != WM_PREPARE || !FUpdateProc) continue;
      const TSyncAccessScope held(access, threadIndex, false);
      // Without access the request is dropped, and the buffer is not refilled in this round.
      if (access && !held) continue;
      // Clients can hold the filler off with EnterCriticalSection_PreparingBuffers.
      std::scoped_lock lock(CS_PreparingBuffers);
      FUpdateProc(m.EventNr, m.BufferNr);
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TPrepareEventThread.Execute exception: ") + QString::fromUtf8(e.what()), true, false, kTag);
    }
  }
}
