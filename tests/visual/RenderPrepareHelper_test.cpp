// The frame-preparation pool: every item taken once, late copies dropped, nested calls that do
// not wait and joined nested calls that do, raising work functions, thread counts.

#include "common/LogCapture.h"
#include "platform/PlatformThreads.h"
#include "visual/LumaVISO_Manager_RenderPrepareHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A job over N items: each copy takes the next free index until none is left.
struct TItemJob {
  explicit TItemJob(int N) : Hits(size_t(N)) {}
  std::vector<std::atomic<int>> Hits;
  std::atomic<int> Next{0};
  std::atomic<int> Calls{0};
  TQMT_RenderPrepareHelperThreadFunction Work() {
    return [this] {
      ++Calls;
      for (int i; (i = Next.fetch_add(1)) < int(Hits.size());) ++Hits[size_t(i)];
    };
  }
  TQMT_RenderPrepareHelperThreadFunction Init() {
    return [this] { Next = 0; };
  }
  bool EachOnce() const {
    for (const std::atomic<int>& h : Hits)
      if (h.load() != 1) return false;
    return true;
  }
};

TEST(RenderPrepareHelper, WithoutWorkersInUseTheCallerDoesEverything) {
  TQMT_RenderPrepareHelperThreadManager pool(3);
  pool.SetRenderPrepareHelperThreadCount_Used(0);
  TItemJob job(10);
  int inits = 0;
  EXPECT_FALSE(pool.Execute_Multithreaded(job.Work(), [&] { ++inits; }, true, false, false, nullptr, kQMTWaitInfinite));
  EXPECT_EQ(inits, 1);
  EXPECT_TRUE(job.EachOnce());
}

TEST(RenderPrepareHelper, EveryItemIsTakenOnceAndTheOutermostCallWaitsForAllCopies) {
  // Fault: an item processed twice or not at all, or the caller back before a worker finished.
  for (int used : {1, 3}) {
    TQMT_RenderPrepareHelperThreadManager pool(5);
    pool.SetRenderPrepareHelperThreadCount_Used(used);
    for (int round = 0; round < 100; ++round) {
      TItemJob job(1000);
      std::atomic<int> running{0}, overlapAfterReturn{0};
      auto work = [&, w = job.Work()] {
        ++running;
        w();
        --running;
      };
      EXPECT_TRUE(pool.Execute_Multithreaded(work, job.Init(), true, false, false, nullptr, kQMTWaitInfinite));
      overlapAfterReturn += running.load();
      ASSERT_TRUE(job.EachOnce()) << "round " << round;
      ASSERT_EQ(overlapAfterReturn.load(), 0);
    }
  }
}

TEST(RenderPrepareHelper, ACopyArrivingAfterTheItemsAreGoneIsDropped) {
  TQMT_RenderPrepareHelperThreadManager pool(2);  // one worker, in use
  pool.SetRenderPrepareHelperThreadCount_Used(1);
  std::atomic<bool> release{false};
  pool.Start_One([&] {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }, true);
  TItemJob job(50);
  EXPECT_TRUE(pool.Execute_Multithreaded(job.Work(), job.Init(), true, false, false, nullptr, kQMTWaitInfinite));
  release = true;
  ASSERT_TRUE(pool.Wait_ForAllStarted_Ones(10000));
  EXPECT_EQ(job.Calls.load(), 1);
  EXPECT_TRUE(job.EachOnce());
}

TEST(RenderPrepareHelper, ANestedCallFromAWorkerQueuesToTheOthersAndDoesNotWait) {
  TQMT_RenderPrepareHelperThreadManager pool(5);  // four workers
  pool.SetRenderPrepareHelperThreadCount_Used(3);
  const uint32_t main = GetCurrentThreadId();
  std::atomic<bool> nestedStarted{false}, nestedReturned{false}, waitedTooLong{false};
  std::atomic<uint32_t> nestingThread{0};
  std::atomic<int> nestedOnNestingThread{0};
  std::atomic<bool> outerTaken{false};
  auto nestedWork = [&] {
    if (GetCurrentThreadId() == nestingThread.load()) {
      ++nestedOnNestingThread;
      return;
    }
    // Another worker's copy holds on until the nested call has returned.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!nestedReturned.load())
      if (std::chrono::steady_clock::now() > end) {
        waitedTooLong = true;
        return;
      }
  };
  auto outer = [&] {
    if (GetCurrentThreadId() == main || outerTaken.exchange(true)) return;
    nestingThread = GetCurrentThreadId();
    nestedStarted = true;
    pool.Execute_Multithreaded(nestedWork, [] {}, true, false, false, nullptr, kQMTWaitInfinite);
    nestedReturned = true;
  };
  // The caller's copy waits until a worker took the outer job.
  auto outerWithCaller = [&] {
    if (GetCurrentThreadId() == main) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!nestedStarted.load() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
      return;
    }
    outer();
  };
  pool.Execute_Multithreaded(outerWithCaller, [] {}, true, false, false, nullptr, kQMTWaitInfinite);
  EXPECT_TRUE(nestedReturned.load());
  EXPECT_FALSE(waitedTooLong.load());
  EXPECT_EQ(nestedOnNestingThread.load(), 1);  // its own inline copy only
  pool.Wait_ForAllStarted_Ones(10000);
}

// The image objects' form: a call from inside every copy of a frame job waits for its own copies.
TEST(RenderPrepareHelper, AJoinedCallNestedInEveryCopyReturnsOnlyWithAllItsItemsDone) {
  // Fault: the nested call returns while another worker still works on its items, so its caller
  // reads half-done results; or two nested calls wait on each other for ever.
  TQMT_RenderPrepareHelperThreadManager pool(5);  // four workers, all in use
  pool.SetRenderPrepareHelperThreadCount_Used(4);
  for (int round = 0; round < 30; ++round) {
    constexpr int kOuter = 12;
    std::atomic<int> next{0}, unfinished{0}, nested{0};
    auto outer = [&] {
      for (int i; (i = next.fetch_add(1)) < kOuter;) {
        TItemJob inner(400);
        std::atomic<int> running{0};
        auto work = [&, w = inner.Work()] {
          ++running;
          w();
          std::this_thread::sleep_for(std::chrono::microseconds(200));  // a copy still busy after the caller
          --running;
        };
        pool.Execute_MultithreadedJoined(work, inner.Init(), true);
        ++nested;
        if (running.load() != 0 || !inner.EachOnce()) ++unfinished;
      }
    };
    pool.Execute_Multithreaded(outer, [&] { next = 0; }, true, false, false, nullptr, kQMTWaitInfinite);
    ASSERT_EQ(nested.load(), kOuter) << "round " << round;
    ASSERT_EQ(unfinished.load(), 0) << "round " << round;
  }
  EXPECT_TRUE(pool.Wait_ForAllStarted_Ones(10000));
}

// Fault: while another thread's call runs, a frame job counts as nested and comes back before
// the workers have finished its items.
TEST(RenderPrepareHelper, AJoinedCallWaitsAlsoWhileAnotherThreadsCallIsRunning) {
  TQMT_RenderPrepareHelperThreadManager pool(5);
  pool.SetRenderPrepareHelperThreadCount_Used(4);
  std::atomic<bool> release{false}, holding{false}, taken{false};
  std::thread other([&] {
    // Whichever copy comes first holds the call open; the others find no item left.
    pool.Execute_Multithreaded(
        [&] {
          if (taken.exchange(true)) return;
          holding = true;
          while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [] {}, true, false, false, nullptr, kQMTWaitInfinite);
  });
  while (!holding.load()) std::this_thread::yield();
  for (int round = 0; round < 20; ++round) {
    TItemJob job(400);
    std::atomic<int> running{0};
    auto work = [&, w = job.Work()] {
      ++running;
      w();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      --running;
    };
    pool.Execute_MultithreadedJoined(work, job.Init(), true);
    EXPECT_EQ(running.load(), 0) << "round " << round;
    EXPECT_TRUE(job.EachOnce()) << "round " << round;
  }
  release = true;
  other.join();
}

TEST(RenderPrepareHelper, ARaisingWorkFunctionIsLoggedAndTheCallerStillReturns) {
  lvtest::TLogCapture log;
  TQMT_RenderPrepareHelperThreadManager pool(3);
  pool.SetRenderPrepareHelperThreadCount_Used(2);
  const uint32_t main = GetCurrentThreadId();
  std::atomic<bool> thrown{false};
  auto work = [&] {
    if (GetCurrentThreadId() == main) {
      // Give a worker the chance to take its copy before the caller's ends the work.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!thrown.load() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
      return;
    }
    if (!thrown.exchange(true)) throw std::runtime_error("bad vertex");
  };
  pool.Execute_Multithreaded(work, [] {}, true, false, false, nullptr, kQMTWaitInfinite);
  ASSERT_TRUE(log.WaitFor(QStringLiteral("bad vertex"), std::chrono::seconds(5)));
  EXPECT_TRUE(log.Has(QStringLiteral(
      "TQMT_RenderPrepareHelperThread.Execute(RenderPrepareHelperThreadFunction) Exception: bad vertex")));
  // The pool goes on.
  TItemJob job(100);
  EXPECT_TRUE(pool.Execute_Multithreaded(job.Work(), job.Init(), true, false, false, nullptr, kQMTWaitInfinite));
  EXPECT_TRUE(job.EachOnce());
}

TEST(RenderPrepareHelper, ThreadCountsAreClamped) {
  TQMT_RenderPrepareHelperThreadManager pool(8);
  EXPECT_EQ(pool.GetRenderPrepareHelperThreadCount(), 7);
  EXPECT_EQ(pool.GetRenderPrepareHelperThreadCount_Used(), 6);
  pool.SetRenderPrepareHelperThreadCount_Used(100);
  EXPECT_EQ(pool.GetRenderPrepareHelperThreadCount_Used(), 7);
  pool.SetRenderPrepareHelperThreadCount(-3);
  EXPECT_EQ(pool.GetRenderPrepareHelperThreadCount(), 0);
  EXPECT_EQ(pool.GetRenderPrepareHelperThreadCount_Used(), 0);
  TItemJob job(10);
  EXPECT_FALSE(pool.Execute_Multithreaded(job.Work(), job.Init(), true, false, false, nullptr, kQMTWaitInfinite));
  EXPECT_TRUE(job.EachOnce());
}

TEST(RenderPrepareHelper, StartOneRunsItsWorkOnceAndAHandedOutTaskDataIsWaitedFor) {
  TQMT_RenderPrepareHelperThreadManager pool(4);
  pool.SetRenderPrepareHelperThreadCount_Used(3);
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> runs{0};
    EXPECT_FALSE(pool.Start_One([&] { ++runs; }, true));
    ASSERT_TRUE(pool.Wait_ForAllStarted_Ones(10000));
    ASSERT_EQ(runs.load(), 1);
  }
  TItemJob job(500);
  TQMT_RenderPrepareHelperPerTaskData* data = nullptr;
  pool.Execute_Multithreaded(job.Work(), job.Init(), true, false, true, &data, kQMTWaitInfinite);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(pool.Wait_ForEventTaskData(data, 10000));
  EXPECT_EQ(data, nullptr);
  EXPECT_TRUE(job.EachOnce());
}

}  // namespace
