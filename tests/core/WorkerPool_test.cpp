// The worker pool: thread counts, work shared by every used worker after one preparation,
// Start_One running once, waiting with time-outs, exceptions logged without stopping the pool,
// nested calls, and a shutdown that leaves no thread behind.

#include "core/QMT_MultithreadExecuter_Manager.h"

#include "common/LogCapture.h"
#include "common/RunState.h"
#include "core/Globale_Definitionen_Log.h"
#include "platform/PlatformThreads.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

QStringList ThreadsOfProcess() {
  return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}
// Threads started since Before was taken; threads of earlier tests that end meanwhile do not count.
// A joined thread can linger in /proc for a moment after the join, so this waits (up to 5 s)
// for the count to reach Want and returns the last count seen.
int ThreadsStartedSince(const QStringList& Before, int Want) {
  int n = -1;
  for (int tries = 0; tries < 500; ++tries) {
    n = 0;
    for (const QString& t : ThreadsOfProcess()) n += Before.contains(t) ? 0 : 1;
    if (n == Want) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return n;
}

// A gate the test opens by hand; waiting ends after a generous guard so a broken pool fails
// the test instead of hanging it.
class TGate {
 public:
  void Open() {
    {
      std::scoped_lock lock(FLock);
      FOpen = true;
    }
    FChanged.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, std::chrono::seconds(30), [&] { return FOpen; });
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FOpen = false;
};

class WorkerPool : public testing::Test {
 protected:
  void SetUp() override {
    Log.emplace();
  }
  void TearDown() override { Log.reset(); }
  bool Logged(const QString& Start) const {
    for (const QString& l : Log->Texts())
      if (l.startsWith(Start)) return true;
    return false;
  }
  std::optional<lvtest::TLogCapture> Log;
};

struct CountCase {
  int create;
  int used;
  int wantCount;
  int wantUsed;
};
class WorkerPoolCounts : public testing::TestWithParam<CountCase> {};

// Fault: fewer than three workers made, or a used count beyond the pool (or negative) kept.
TEST_P(WorkerPoolCounts, ClampsThreadCounts) {
  TQMT_MultithreadExecuter_ThreadManager pool(GetParam().create);
  EXPECT_EQ(pool.ThreadCount(), GetParam().wantCount);
  EXPECT_EQ(pool.ThreadCount_Used(), GetParam().wantCount);
  pool.SetThreadCount_Used(GetParam().used);
  EXPECT_EQ(pool.ThreadCount_Used(), GetParam().wantUsed);
}
INSTANTIATE_TEST_SUITE_P(Sizes, WorkerPoolCounts,
                         testing::Values(CountCase{1, 10, 3, 3}, CountCase{3, -1, 3, 0}, CountCase{5, 2, 5, 2},
                                         CountCase{-7, 3, 3, 3}));

// Fault: work split over the workers runs a chunk twice or not at all, the preparation runs per
// worker or after a worker started, or the call returns before the work is through.
TEST_F(WorkerPool, SharesWorkAfterOnePreparationAndWaitsForIt) {
  TQMT_MultithreadExecuter_ThreadManager pool(4);
  constexpr int kChunks = 1000;
  for (int round = 0; round < 20; ++round) {
    std::vector<std::atomic<int>> done(kChunks);
    std::atomic<int> next{0}, preparations{0}, workBeforePreparation{0};
    std::mutex threadsLock;
    std::set<uint32_t> threads;
    const auto prepare = [&] { ++preparations; };
    const auto work = [&] {
      if (preparations.load() == 0) ++workBeforePreparation;
      {
        std::scoped_lock lock(threadsLock);
        threads.insert(GetCurrentThreadId());
      }
      for (int i; (i = next.fetch_add(1)) < kChunks;) ++done[size_t(i)];
    };
    pool.Execute_Multithreaded(work, prepare, true, false, false, kQMTWaitInfinite);
    for (int i = 0; i < kChunks; ++i) ASSERT_EQ(done[size_t(i)].load(), 1) << "chunk " << i;
    EXPECT_EQ(preparations.load(), 1);
    EXPECT_EQ(workBeforePreparation.load(), 0);
    EXPECT_EQ(threads.count(GetCurrentThreadId()), 0u) << "the caller does not work on this path";
  }
  EXPECT_TRUE(pool.Wait_ForAllStarted_Ones(0));
}

// Fault: a worker skips the routine although no other has returned from it yet, so work that
// needs every worker (each takes its own share) is left undone.
TEST_F(WorkerPool, EveryUsedWorkerCallsTheRoutineWhileNoneHasReturned) {
  TQMT_MultithreadExecuter_ThreadManager pool(3);
  std::mutex lock;
  std::condition_variable allIn;
  int inside = 0;
  bool sawAll = true;
  const auto work = [&] {
    std::unique_lock l(lock);
    ++inside;
    allIn.notify_all();
    if (!allIn.wait_for(l, std::chrono::seconds(30), [&] { return inside == 3; })) sawAll = false;
  };
  pool.Execute_Multithreaded(work, [] {}, true, false, false, kQMTWaitInfinite);
  EXPECT_EQ(inside, 3);
  EXPECT_TRUE(sawAll);
}

struct CallerCase {
  bool doMultithreading;
  int used;
  bool closing;
};
class WorkerPoolOnCaller : public WorkerPool, public testing::WithParamInterface<CallerCase> {};

// Fault: without multithreading or used workers, or while the program closes, the routines are
// dropped or sent to a worker.
TEST_P(WorkerPoolOnCaller, RunsPreparationThenWorkOnTheCallingThread) {
  lvtest::TRunStateScope runState;
  ProgramClosing = GetParam().closing;
  TQMT_MultithreadExecuter_ThreadManager pool(3);
  pool.SetThreadCount_Used(GetParam().used);
  std::vector<std::pair<char, uint32_t>> calls;
  pool.Execute_Multithreaded([&] { calls.emplace_back('w', GetCurrentThreadId()); },
                             [&] { calls.emplace_back('p', GetCurrentThreadId()); }, GetParam().doMultithreading,
                             false, false, kQMTWaitInfinite);
  const uint32_t me = GetCurrentThreadId();
  EXPECT_EQ(calls, (std::vector<std::pair<char, uint32_t>>{{'p', me}, {'w', me}}));
  int single = 0;
  pool.Start_One([&] { single += GetCurrentThreadId() == me; }, GetParam().doMultithreading);
  EXPECT_EQ(single, 1);
}
INSTANTIATE_TEST_SUITE_P(Paths, WorkerPoolOnCaller, testing::Values(CallerCase{false, 3, false}, CallerCase{true, 0, false},
                                                              CallerCase{true, 3, true}));

// Fault: an empty work routine still runs the preparation; an empty preparation drops the work.
TEST_F(WorkerPool, EmptyWorkDoesNothingAndEmptyPreparationMeansNone) {
  TQMT_MultithreadExecuter_ThreadManager pool(3);
  int calls = 0;
  pool.Execute_Multithreaded({}, [&] { ++calls; }, true, false, false, kQMTWaitInfinite);
  pool.Execute_Multithreaded({}, [&] { ++calls; }, false, false, false, kQMTWaitInfinite);
  pool.Start_One({}, true);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(pool.Info_NumThreadLoops(), 0);
  for (const bool multithreaded : {true, false}) {
    std::atomic<int> work{0};
    pool.Execute_Multithreaded([&] { ++work; }, {}, multithreaded, false, false, kQMTWaitInfinite);
    // Workers that take the item after one has returned skip it, so at least one call.
    EXPECT_GE(work.load(), 1) << multithreaded;
    EXPECT_LE(work.load(), pool.ThreadCount_Used()) << multithreaded;
  }
}

// Fault: a background routine queued on every worker runs once per worker.
TEST_F(WorkerPool, StartOneRunsOnceAndCanBeWaitedFor) {
  TQMT_MultithreadExecuter_ThreadManager pool(4);
  std::atomic<int> runs{0};
  for (int i = 0; i < 50; ++i) pool.Start_One([&] { ++runs; }, true);
  EXPECT_TRUE(pool.Wait_ForAllStarted_Ones(kQMTWaitInfinite));
  EXPECT_EQ(runs.load(), 50);
  EXPECT_EQ(pool.Info_NumThreadLoops(), 50);
}

// Fault: the waits ignore their time-out (a blocked routine hangs the caller) or report
// success while work is still running.
TEST_F(WorkerPool, WaitsEndAtTheirTimeOut) {
  TQMT_MultithreadExecuter_ThreadManager pool(3);
  TGate gate;
  std::atomic<bool> finished{false};
  pool.Start_One([&] {
    gate.Wait();
    finished = true;
  }, true);
  EXPECT_FALSE(pool.Wait_ForAllStarted_Ones(0));
  std::atomic<int> work{0};
  // The earlier work is still running: both waits of this call end after 0 ms.
  pool.Execute_Multithreaded([&] { ++work; }, [] {}, true, false, false, 0);
  EXPECT_FALSE(finished.load());
  gate.Open();
  EXPECT_TRUE(pool.Wait_ForAllStarted_Ones(kQMTWaitInfinite));
  EXPECT_TRUE(finished.load());
  EXPECT_GE(work.load(), 1);
}

// Fault: an exception in a routine ends the worker or leaves the call waiting forever.
TEST_F(WorkerPool, ExceptionIsLoggedAndThePoolGoesOn) {
  TQMT_MultithreadExecuter_ThreadManager pool(3);
  pool.Execute_Multithreaded([] { throw std::runtime_error("boom"); }, [] {}, true, false, false, kQMTWaitInfinite);
  pool.Start_One([] { throw std::runtime_error("bang"); }, true);
  ASSERT_TRUE(pool.Wait_ForAllStarted_Ones(kQMTWaitInfinite));
  EXPECT_TRUE(Logged(QStringLiteral("TQMT_MultithreadExecuter_Thread.Execute(ThreadFunction) Exception: boom")));
  EXPECT_TRUE(Logged(QStringLiteral("TQMT_MultithreadExecuter_Thread.Execute Exception: bang")));
  std::atomic<int> next{0};
  pool.Execute_Multithreaded([&] { while (next.fetch_add(1) < 100) {} }, [] {}, true, false, false, kQMTWaitInfinite);
  EXPECT_GE(next.load(), 100);
}

// Fault: a call made from inside a work routine, when the calling worker is the only used one,
// is queued for nobody and never runs.
TEST_F(WorkerPool, NestedCallRunsAlsoWhenTheCallerIsTheOnlyUsedWorker) {
  TQMT_MultithreadExecuter_ThreadManager pool(3);
  for (int used : {1, 3}) {
    pool.SetThreadCount_Used(used);
    std::atomic<int> inner{0}, innerPreparations{0};
    pool.Execute_Multithreaded(
        [&] {
          pool.Execute_Multithreaded([&] { ++inner; }, [&] { ++innerPreparations; }, true, false, false,
                                     kQMTWaitInfinite);
        },
        [] {}, true, false, false, kQMTWaitInfinite);
    EXPECT_TRUE(pool.Wait_ForAllStarted_Ones(kQMTWaitInfinite));
    EXPECT_GE(inner.load(), 1) << used << " used";
    EXPECT_GE(innerPreparations.load(), 1);
  }
}

// Fault: shrinking, growing or freeing the pool leaves threads running or drops queued work.
TEST_F(WorkerPool, ResizingAndShutdownLeaveNoThreadBehind) {
  const QStringList before = ThreadsOfProcess();
  auto pool = std::make_unique<TQMT_MultithreadExecuter_ThreadManager>(5);
  EXPECT_EQ(ThreadsStartedSince(before, 5), 5);
  pool->SetThreadCount(3);
  EXPECT_EQ(ThreadsStartedSince(before, 3), 3);
  pool->SetThreadCount(6);
  EXPECT_EQ(pool->ThreadCount(), 6);
  EXPECT_EQ(ThreadsStartedSince(before, 6), 6);
  std::atomic<int> runs{0};
  for (int i = 0; i < 20; ++i) pool->Start_One([&] { ++runs; }, true);
  pool.reset();  // waits for the queued work first
  EXPECT_EQ(runs.load(), 20);
  EXPECT_EQ(ThreadsStartedSince(before, 0), 0);
}

}  // namespace
