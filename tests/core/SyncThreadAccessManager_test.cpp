// The shared locks must keep exclusive access apart from every other access, let shared
// holders overlap, nest and upgrade per thread, and answer false when a wait runs out.

#include "common/LogCapture.h"
#include "common/StepThread.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using lvtest::TWorker;

constexpr uint32_t kInf = TSyncThreadAccessManager::INFINITE;

template <typename F>
auto OnNewThread(F f) -> decltype(f()) {
  std::optional<decltype(f())> result;
  std::thread([&] { result = f(); }).join();
  return *result;
}

// ---- the stand-ins: a free mutex and a set event answer without their locks ----

TEST(SyncThreadMutex, OwnedByOneThreadReentrantAndReleasedOnlyByIt) {
  TThreadMutex m;
  ASSERT_TRUE(m.WaitFor(0));
  ASSERT_TRUE(m.WaitFor(0));
  std::thread other([&] {
    EXPECT_FALSE(m.WaitFor(20)) << "held by the test thread";
    EXPECT_FALSE(m.Release()) << "not the owner";
  });
  other.join();
  EXPECT_TRUE(m.Release());
  std::thread stillHeld([&] { EXPECT_FALSE(m.WaitFor(0)) << "one of two entries left"; });
  stillHeld.join();
  EXPECT_TRUE(m.Release());
  EXPECT_FALSE(m.Release()) << "an unpaired release";
  std::thread now([&] {
    EXPECT_TRUE(m.WaitFor(0));
    EXPECT_TRUE(m.Release());
  });
  now.join();
}

TEST(SyncThreadMutex, WaitersAreWokenAndNeverOverlap) {
  // A release racing a waiter's failed try must not leave it asleep, and untimed, short-timed
  // and immediate tries must never hold the mutex together.
  TThreadMutex m;
  std::atomic<int> inside{0}, violations{0};
  std::atomic<int64_t> rounds{0};
  int64_t plain = 0;  // written only inside
  auto work = [&] {
    if (inside.fetch_add(1) != 0) violations.fetch_add(1);
    ++plain;
    inside.fetch_sub(1);
    rounds.fetch_add(1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const uint32_t wait = t == 0 ? kInf : t == 1 ? 1u : 0u;
      for (int i = 0; i < 20000; ++i) {
        if (!m.WaitFor(wait)) continue;
        work();
        EXPECT_TRUE(m.Release());
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(violations.load(), 0);
  EXPECT_EQ(plain, rounds.load());
  EXPECT_GE(rounds.load(), 20000) << "the untimed thread got in every time";
}

TEST(SyncThreadMutex, AWaitingThreadGoesBeforeTheOwnerAskingAgainAtOnce) {
  // The render loop gives the Rendering lock back and asks again at once: a thread already
  // waiting for it must get it first, or a timed wait (a thaw of the screen) runs out.
  TThreadMutex m;
  ASSERT_TRUE(m.WaitFor(0));
  std::atomic<bool> waiterWasIn{false};
  std::thread waiter([&] {
    if (!m.WaitFor(kInf)) return;
    waiterWasIn = true;
    EXPECT_TRUE(m.Release());
  });
  while (m.Waiting() == 0) std::this_thread::yield();
  ASSERT_TRUE(m.Release());
  const bool tookAgain = m.WaitFor(0);
  // Taken again at once only when the waiter has been in and out already.
  EXPECT_TRUE(!tookAgain || waiterWasIn.load()) << "the owner took the mutex back before the waiting thread";
  if (!tookAgain) ASSERT_TRUE(m.WaitFor(kInf));
  EXPECT_TRUE(waiterWasIn.load()) << "the owner got in again only after the waiter";
  EXPECT_EQ(m.Waiting(), 0);
  EXPECT_TRUE(m.Release());
  waiter.join();
}

TEST(SyncEventTest, AManualEventAnswersUntilResetAndAnAutoEventOnce) {
  TSyncEvent manual(true, true);
  EXPECT_TRUE(manual.WaitFor(0));
  EXPECT_TRUE(manual.WaitFor(0));
  manual.ResetEvent();
  EXPECT_FALSE(manual.WaitFor(10));
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    manual.SetEvent();
  });
  EXPECT_TRUE(manual.WaitFor(kInf));
  setter.join();
  TSyncEvent once(false, true);
  EXPECT_TRUE(once.WaitFor(0));
  EXPECT_FALSE(once.WaitFor(0));
  once.SetEvent();
  EXPECT_TRUE(once.WaitFor(0));
  EXPECT_FALSE(once.WaitFor(0));
}

// ---- TSyncThreadAccessManager ----

class SyncManager : public testing::Test {
 protected:
  bool Enter(bool exclusive, uint32_t timeOut, int32_t& index) {
    return m.SyncAccess(true, index, exclusive, {}, timeOut);
  }
  bool Leave(int32_t& index) { return m.SyncAccess(false, index, false); }
  // One attempt from a thread of its own that leaves again at once when granted.
  bool FreshThreadGets(bool exclusive, uint32_t timeOut) {
    return OnNewThread([&] {
      int32_t index = -1;
      const bool granted = Enter(exclusive, timeOut, index);
      if (granted) Leave(index);
      return granted;
    });
  }
  TSyncThreadAccessManager m;
};

struct AccessCase {
  const char* name;
  bool holderExclusive;
  bool requesterExclusive;
  uint32_t timeOut;
  bool granted;
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class SyncAccessModes : public SyncManager, public testing::WithParamInterface<AccessCase> {};

TEST_P(SyncAccessModes, RequestWhileAnotherThreadHolds) {
  // Guards against exclusive access overlapping any other access, shared holders blocking
  // each other, and a run-out request disturbing the holder.
  const AccessCase& c = GetParam();
  TWorker holder, requester;
  int32_t holderIndex = -1, requesterIndex = -1;
  ASSERT_TRUE(holder.Run([&] { return Enter(c.holderExclusive, kInf, holderIndex); }));

  EXPECT_EQ(requester.Run([&] { return Enter(c.requesterExclusive, c.timeOut, requesterIndex); }), c.granted);
  if (c.granted) {
    EXPECT_TRUE(requester.Run([&] { return Leave(requesterIndex); }));
  }

  // The holder's access is as before: it nests and leaves normally.
  EXPECT_TRUE(holder.Run([&] { return Enter(false, 0, holderIndex) && Leave(holderIndex); }));
  EXPECT_EQ(m.ExclusiveAccessInUse(), c.holderExclusive);
  EXPECT_TRUE(holder.Run([&] { return Leave(holderIndex); }));
  EXPECT_FALSE(m.ExclusiveAccessInUse());

  EXPECT_TRUE(requester.Run([&] { return Enter(c.requesterExclusive, 0, requesterIndex); }));
  EXPECT_TRUE(requester.Run([&] { return Leave(requesterIndex); }));
}

INSTANTIATE_TEST_SUITE_P(SyncHolders, SyncAccessModes,
                         testing::Values(AccessCase{"SharedBesideShared", false, false, 0, true},
                                         AccessCase{"ExclusiveBesideShared", false, true, 0, false},
                                         AccessCase{"ExclusiveBesideSharedWaits", false, true, 30, false},
                                         AccessCase{"SharedBesideExclusive", true, false, 0, false},
                                         AccessCase{"SharedBesideExclusiveWaits", true, false, 30, false},
                                         AccessCase{"ExclusiveBesideExclusive", true, true, 30, false}),
                         [](const testing::TestParamInfo<AccessCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(SyncManager, WaitingEntrantGetsInWhenHolderLeaves) {
  // Guards against a waiting entry that never wakes when the exclusive holder leaves.
  TWorker holder, waiter;
  int32_t holderIndex = -1, waiterIndex = -1;
  ASSERT_TRUE(holder.Run([&] { return Enter(true, kInf, holderIndex); }));
  auto shared = waiter.Start([&] { return Enter(false, kInf, waiterIndex); });
  EXPECT_TRUE(holder.Run([&] { return Leave(holderIndex); }));
  EXPECT_TRUE(shared.get());
  EXPECT_FALSE(FreshThreadGets(true, 0));
  EXPECT_TRUE(waiter.Run([&] { return Leave(waiterIndex); }));
  EXPECT_TRUE(FreshThreadGets(true, 0));
}

TEST_F(SyncManager, UpgradeKeepsSharedLevelUntilItsOwnLeave) {
  // Guards against an upgrade that drops the thread's shared hold when the exclusive level
  // ends, letting another thread's exclusive access in while it still reads.
  int32_t index = -1;
  ASSERT_TRUE(Enter(false, kInf, index));
  ASSERT_TRUE(Enter(true, kInf, index));
  EXPECT_TRUE(m.ExclusiveAccessInUse());
  EXPECT_FALSE(FreshThreadGets(false, 0));

  ASSERT_TRUE(Leave(index));  // ends the exclusive level
  EXPECT_FALSE(m.ExclusiveAccessInUse());
  EXPECT_FALSE(FreshThreadGets(true, 0));
  EXPECT_TRUE(FreshThreadGets(false, 0));

  ASSERT_TRUE(Leave(index));
  EXPECT_TRUE(FreshThreadGets(true, 0));
}

TEST_F(SyncManager, FailedUpgradeKeepsSharedAccess) {
  // Guards against an upgrade that runs out and leaves the thread without the shared hold it
  // had before.
  TWorker other;
  int32_t index = -1, otherIndex = -1;
  ASSERT_TRUE(Enter(false, kInf, index));
  ASSERT_TRUE(other.Run([&] { return Enter(false, kInf, otherIndex); }));
  EXPECT_FALSE(Enter(true, 20, index));
  EXPECT_FALSE(m.ExclusiveAccessInUse());
  EXPECT_TRUE(other.Run([&] { return Leave(otherIndex); }));
  EXPECT_FALSE(FreshThreadGets(true, 0));  // still held shared by this thread
  ASSERT_TRUE(Leave(index));
  EXPECT_FALSE(Leave(index));
  EXPECT_TRUE(FreshThreadGets(true, 0));
}

struct NestingCase {
  const char* name;
  std::vector<bool> entries;  // true: exclusive
};

void PrintTo(const NestingCase& c, std::ostream* os) { *os << c.name; }

class SyncNesting : public SyncManager, public testing::WithParamInterface<NestingCase> {};

TEST_P(SyncNesting, AccessEndsOnlyWithTheLastLeave) {
  // Guards against a nested leave that ends the access early, or a leave count that never
  // brings it to an end.
  const auto& entries = GetParam().entries;
  int32_t index = -1;
  for (bool exclusive : entries) ASSERT_TRUE(Enter(exclusive, 0, index));
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    ASSERT_TRUE(Leave(index));
    EXPECT_FALSE(FreshThreadGets(true, 0)) << "after leave " << i + 1;
  }
  ASSERT_TRUE(Leave(index));
  EXPECT_TRUE(FreshThreadGets(true, 0));
  EXPECT_FALSE(Leave(index));
}

INSTANTIATE_TEST_SUITE_P(SyncSequences, SyncNesting,
                         testing::Values(NestingCase{"SharedThrice", {false, false, false}},
                                         NestingCase{"ExclusiveThenShared", {true, false, true}},
                                         NestingCase{"SharedThenExclusiveTwice", {false, true, true, false}}),
                         [](const testing::TestParamInfo<NestingCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(SyncManager, LeaveWithoutEnterIsRefusedAndChangesNothing) {
  // Guards against an unbalanced leave that drives the depth negative or releases a lock the
  // thread does not hold.
  lvtest::TLogCapture log;
  TWorker worker;
  int32_t index = -1;
  EXPECT_FALSE(worker.Run([&] { return Leave(index); }));
  EXPECT_EQ(
      log.Count(QStringLiteral("Leave SyncAccess_ThreadNumberOfCalls[Index] <= 0"), QStringLiteral("Global")),
      1);
  EXPECT_TRUE(worker.Run([&] { return Enter(false, 0, index); }));
  EXPECT_TRUE(worker.Run([&] { return Leave(index); }));
  EXPECT_FALSE(worker.Run([&] { return Leave(index); }));
  EXPECT_TRUE(FreshThreadGets(true, 0));
}

TEST_F(SyncManager, CachedIndexIsCheckedAgainstTheCallingThread) {
  // Guards against a thread taking over another thread's slot through a shared or stale index
  // variable (it would count as nested and be granted at once).
  TWorker a, b;
  int32_t shared = -1;
  ASSERT_TRUE(a.Run([&] { return Enter(false, kInf, shared); }));
  const int32_t slotOfA = shared;
  EXPECT_FALSE(b.Run([&] { return Enter(true, 0, shared); }));
  EXPECT_NE(shared, slotOfA);
  for (int32_t stale : {-5, 9999, slotOfA}) {
    int32_t index = stale;
    EXPECT_TRUE(b.Run([&] { return Enter(false, 0, index) && Leave(index); })) << stale;
  }
  int32_t index = slotOfA;
  EXPECT_TRUE(a.Run([&] { return Leave(index); }));
  EXPECT_TRUE(FreshThreadGets(true, 0));
}

TEST_F(SyncManager, LeaveCallbackRunsAtTheEndOfTheExclusiveLevelOnly) {
  // Guards against a callback that is skipped, runs at the wrong leave, or deadlocks when it
  // enters the manager again from within.
  int calls = 0;
  bool nestedAnswers = false;
  int32_t index = -1;
  const TSyncAccessNotifyEvent callback = [&](TSyncThreadAccessManager* sender) {
    ++calls;
    EXPECT_EQ(sender, &m);
    nestedAnswers = m.SyncAccess(true, index, true, {}, 0) && m.SyncAccess(false, index, false);
  };
  ASSERT_TRUE(Enter(false, kInf, index));
  ASSERT_TRUE(Enter(true, kInf, index));
  ASSERT_TRUE(Enter(true, kInf, index));
  EXPECT_TRUE(m.SyncAccess(false, index, false, callback));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(m.SyncAccess(false, index, false, callback));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(nestedAnswers);
  EXPECT_FALSE(FreshThreadGets(true, 0));  // the nested enter changed nothing: still shared
  EXPECT_TRUE(m.SyncAccess(false, index, false, callback));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(FreshThreadGets(true, 0));
}

TEST_F(SyncManager, ThrowingLeaveCallbackStillEndsTheExclusiveLevel) {
  // Guards against a failing callback that keeps every other thread locked out for good.
  lvtest::TLogCapture log;
  int32_t index = -1;
  ASSERT_TRUE(Enter(true, kInf, index));
  EXPECT_TRUE(
      m.SyncAccess(false, index, false, [](TSyncThreadAccessManager*) { throw std::runtime_error("boom"); }));
  EXPECT_EQ(log.Count(QStringLiteral("exception: boom"), QStringLiteral("Global")), 1);
  EXPECT_FALSE(m.ExclusiveAccessInUse());
  EXPECT_TRUE(FreshThreadGets(false, 0));
  EXPECT_TRUE(FreshThreadGets(true, 0));
}

TEST_F(SyncManager, RunOutExclusiveWaitOfAnotherThreadKeepsNewThreadsOut) {
  // Guards against a request that runs out waiting for the holder and then reopens the door:
  // a thread registered after the holder took the slots would get shared access beside it.
  TWorker holder;
  int32_t holderIndex = -1;
  ASSERT_TRUE(holder.Run([&] { return Enter(true, kInf, holderIndex); }));
  EXPECT_FALSE(FreshThreadGets(true, 0));
  EXPECT_TRUE(m.ExclusiveAccessInUse());
  EXPECT_FALSE(FreshThreadGets(false, 0));
  EXPECT_FALSE(FreshThreadGets(false, 20));
  EXPECT_TRUE(holder.Run([&] { return Leave(holderIndex); }));
  EXPECT_TRUE(FreshThreadGets(false, 0));
}

TEST_F(SyncManager, AccessInitRegistersTheThreadAndHoldsNothing) {
  // Guards against a registration that leaves the thread inside the lock.
  TWorker worker;
  int32_t index = -1;
  const int32_t before = m.ThreadCount();
  worker.Run([&] {
    m.AccessInit(index);
    return 0;
  });
  EXPECT_EQ(m.ThreadCount(), before + 1);
  EXPECT_EQ(index, before);
  EXPECT_FALSE(m.ExclusiveAccessInUse());
  EXPECT_TRUE(FreshThreadGets(true, 0));
  EXPECT_FALSE(worker.Run([&] { return Leave(index); }));
}

TEST_F(SyncManager, ThreadBeyondTheLastSlotIsRefusedAndLoggedOnce) {
  // Guards against the 257th thread writing past the 256 slots.
  lvtest::TLogCapture log;
  while (m.ThreadCount() < TSyncThreadAccessManager::MaxThreadSlots) ASSERT_TRUE(FreshThreadGets(false, 0));
  EXPECT_EQ(m.ThreadCount(), 256);

  const bool refused = OnNewThread([&] {
    int32_t index = -1;
    const bool first = Enter(false, 0, index);
    const bool second = Enter(true, 0, index);
    const bool leave = Leave(index);
    m.AccessInit(index);
    return !first && !second && !leave;
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(m.ThreadCount(), 256);
  EXPECT_EQ(log.Count(QStringLiteral("no free slot for thread"), QStringLiteral("Global")), 1);

  // The registered threads are not disturbed.
  int32_t index = -1;
  EXPECT_TRUE(Enter(true, 0, index));
  EXPECT_TRUE(Leave(index));
}

TEST_F(SyncManager, ExclusiveNeverOverlapsOtherAccessWhileThreadsRegister) {
  // Guards against exclusive access granted beside a shared holder, in particular one that
  // registered while the exclusive request was already waiting.
  std::atomic<int> exclusiveInside{0}, sharedInside{0}, violations{0};
  auto exclusiveWork = [&] {
    exclusiveInside.fetch_add(1);
    if (sharedInside.load() > 0 || exclusiveInside.load() > 1) violations.fetch_add(1);
    std::this_thread::yield();
    exclusiveInside.fetch_sub(1);
  };
  auto sharedWork = [&] {
    sharedInside.fetch_add(1);
    if (exclusiveInside.load() > 0) violations.fetch_add(1);
    std::this_thread::yield();
    sharedInside.fetch_sub(1);
  };
  std::atomic<bool> readersDone{false};
  std::atomic<int> exclusiveRounds{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w)
    writers.emplace_back([&, w] {
      int32_t index = -1;
      for (int i = 0; !readersDone.load(); ++i) {
        const bool upgrade = (i + w) % 3 == 0;
        if (upgrade) {
          ASSERT_TRUE(Enter(false, kInf, index));
        }
        ASSERT_TRUE(Enter(true, kInf, index));
        exclusiveWork();
        exclusiveRounds.fetch_add(1);
        ASSERT_TRUE(Leave(index));
        if (upgrade) {
          ASSERT_TRUE(Leave(index));
        }
      }
    });
  // A stream of fresh threads, each registering with its first shared entry.
  for (int n = 0; n < 100; ++n) {
    std::vector<std::thread> batch;
    for (int k = 0; k < 2; ++k)
      batch.emplace_back([&] {
        int32_t index = -1;
        ASSERT_TRUE(Enter(false, kInf, index));
        sharedWork();
        Leave(index);
      });
    for (auto& t : batch) t.join();
  }
  readersDone = true;
  for (auto& t : writers) t.join();
  EXPECT_GT(exclusiveRounds.load(), 0);
  EXPECT_EQ(violations.load(), 0);
  EXPECT_FALSE(m.ExclusiveAccessInUse());
}

// ---- the access scope ----

class SyncScopeThrow : public SyncManager, public testing::WithParamInterface<bool> {};

TEST_P(SyncScopeThrow, AThrowInsideTheScopeLeavesNothingHeld) {
  // A leave written by hand after the work was skipped by a throw, and every later exclusive
  // access (the lists' sort) waited for ever.
  const bool exclusive = GetParam();
  int32_t index = -1;
  EXPECT_THROW(
      {
        const TSyncAccessScope outer(&m, index, exclusive);
        EXPECT_TRUE(outer.Held());
        const TSyncAccessScope nested(&m, index, false, 0);
        EXPECT_TRUE(nested.Held());
        EXPECT_FALSE(FreshThreadGets(true, 0)) << "held while inside";
        throw std::runtime_error("the update failed");
      },
      std::runtime_error);
  EXPECT_FALSE(m.ExclusiveAccessInUse());
  EXPECT_TRUE(FreshThreadGets(true, 0)) << "another thread's exclusive access gets in at once";
  const TSyncAccessScope none(nullptr, index, true);
  EXPECT_FALSE(none.Held());
}

INSTANTIATE_TEST_SUITE_P(SyncScopes, SyncScopeThrow, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "Exclusive" : "Shared");
});

// ---- the global manager ----

TEST(SyncGlobalManager, AbsentManagerRefusesAndCreateFreeWork) {
  // Guards against a crash when the global manager does not exist (a second program instance,
  // or after shutdown), and a log flooded by every refused call.
  // Runs in a child process because creating the manager runs the global set-up.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        lvtest::TLogCapture log;
        const QString missing = QStringLiteral("no global access manager");
        int32_t index = -1;
        bool ok = GlobalSyncThreadAccessManager() == nullptr;
        ok = ok && !GlobalSyncAccess(true, index, false) && !GlobalSyncAccess(true, index, true, {}, 0);
        ok = ok && !GlobalSyncAccess(false, index, false) && !GlobalAccessInit(index);
        ok = ok && log.Count(missing, QStringLiteral("Global")) == 1;

        CreateGlobalSyncThreadAccessManager();
        lvtest::TLogCapture logAfterSetUp;  // the set-up installs its own log callback
        TSyncThreadAccessManager* manager = GlobalSyncThreadAccessManager();
        CreateGlobalSyncThreadAccessManager();
        ok = ok && manager && GlobalSyncThreadAccessManager() == manager;
        ok = ok && GlobalAccessInit(index) && GlobalSyncAccess(true, index, true, {}, 0) &&
             GlobalSyncAccess(false, index, false);

        FreeGlobalSyncThreadAccessManager();
        ok = ok && GlobalSyncThreadAccessManager() == nullptr && !GlobalSyncAccess(true, index, false);
        ok = ok && logAfterSetUp.Count(missing, QStringLiteral("Global")) == 1;
        FreeGlobalSyncThreadAccessManager();
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// ---- TQMTMultiReadSingleWriteAccessSection ----

class MultiReadSection : public testing::Test {
 protected:
  bool OtherThreadReads(uint32_t waitingTime) {
    return OnNewThread([&] {
      const bool granted = s.Enter(waitingTime);
      if (granted) s.Leave();
      return granted;
    });
  }
  bool OtherThreadWrites(uint32_t waitingTime) {
    return OnNewThread([&] {
      const bool granted = s.EnterForWriting(waitingTime);
      if (granted) s.LeaveFromWriting();
      return granted;
    });
  }
  // A lock broken by a fault would make the destructor wait for ever; leave it then.
  void TearDown() override {
    if (HasFailure()) owned.release();
  }
  std::unique_ptr<TQMTMultiReadSingleWriteAccessSection> owned =
      std::make_unique<TQMTMultiReadSingleWriteAccessSection>();
  TQMTMultiReadSingleWriteAccessSection& s = *owned;
};

TEST_F(MultiReadSection, ReadersShareAndKeepWritersOut) {
  // Guards against readers that block each other, and a writer that gets in beside a reader.
  TWorker reader;
  ASSERT_TRUE(reader.Run([&] { return s.Enter(kInf); }));
  EXPECT_TRUE(OtherThreadReads(0));
  EXPECT_FALSE(OtherThreadWrites(0));
  EXPECT_FALSE(OtherThreadWrites(20));
  EXPECT_TRUE(OtherThreadReads(0));  // a run-out writer lets readers in again
  reader.Run([&] {
    s.Leave();
    return 0;
  });
  EXPECT_TRUE(OtherThreadWrites(0));
}

TEST_F(MultiReadSection, WriterKeepsEveryoneElseOut) {
  // Guards against a reader or second writer that gets in beside the writer.
  const uint32_t revision = s.RevisionLevel();
  ASSERT_TRUE(s.EnterForWriting(0));
  EXPECT_EQ(s.RevisionLevel(), revision + 1);
  EXPECT_FALSE(OtherThreadReads(0));
  EXPECT_FALSE(OtherThreadReads(20));
  EXPECT_FALSE(OtherThreadWrites(0));
  EXPECT_FALSE(OtherThreadWrites(20));
  s.LeaveFromWriting();
  EXPECT_TRUE(OtherThreadReads(0));
  EXPECT_TRUE(OtherThreadWrites(0));
}

TEST_F(MultiReadSection, ReaderTryRunsOutAfterARivalWriterGaveUp) {
  // Guards against a reader's short try that spins for as long as the writer holds the lock,
  // because a rival writer that gave up has set the read signal again.
  ASSERT_TRUE(s.EnterForWriting(0));
  EXPECT_FALSE(OtherThreadWrites(0));
  EXPECT_FALSE(OtherThreadReads(0));
  EXPECT_FALSE(OtherThreadReads(20));
  s.LeaveFromWriting();
  EXPECT_TRUE(OtherThreadReads(0));
}

TEST_F(MultiReadSection, WaitingReaderGetsInWhenWriterLeaves) {
  // Guards against a reader that sleeps on after the writer is gone.
  TWorker reader;
  ASSERT_TRUE(s.EnterForWriting(kInf));
  auto entered = reader.Start([&] { return s.Enter(kInf); });
  s.LeaveFromWriting();
  EXPECT_TRUE(entered.get());
  EXPECT_FALSE(OtherThreadWrites(0));
  reader.Run([&] {
    s.Leave();
    return 0;
  });
  EXPECT_TRUE(OtherThreadWrites(0));
}

// Steps of one thread: R enter shared, W enter for writing, r leave shared, w leave writing.
struct OrderCase {
  const char* name;
  const char* steps;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name << " " << c.steps; }

class MultiReadOrders : public MultiReadSection, public testing::WithParamInterface<OrderCase> {};

TEST_P(MultiReadOrders, MixedEntriesOfOneThreadLeaveTheLockFree) {
  // Guards against a lock count left off by one after a thread mixes shared and write entries
  // (writers then wait for ever), and a writer getting in while the thread still reads.
  int reads = 0, writes = 0;
  for (const char* p = GetParam().steps; *p; ++p) {
    switch (*p) {
      case 'R':
        ASSERT_TRUE(s.Enter(0));
        ++reads;
        break;
      case 'W':
        ASSERT_TRUE(s.EnterForWriting(0));
        ++writes;
        break;
      case 'r':
        s.Leave();
        --reads;
        break;
      case 'w':
        s.LeaveFromWriting();
        --writes;
        break;
    }
    const bool held = reads > 0 || writes > 0;
    EXPECT_EQ(OtherThreadWrites(0), !held) << "after step " << *p;
    EXPECT_EQ(OtherThreadReads(0), writes == 0) << "after step " << *p;
  }
  EXPECT_TRUE(OtherThreadWrites(0));
  EXPECT_TRUE(OtherThreadReads(0));
}

INSTANTIATE_TEST_SUITE_P(
    MultiReadSteps, MultiReadOrders,
    testing::Values(OrderCase{"Reads", "RRrr"}, OrderCase{"Writes", "WWww"},
                    OrderCase{"ReadInsideWrite", "WRrw"}, OrderCase{"WriteInsideRead", "RWwr"},
                    OrderCase{"WriteInsideNestedRead", "RRWRrwrr"}, OrderCase{"ReadOutlivesWrite", "WRwr"},
                    OrderCase{"WriteOutlivesRead", "RWrw"}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(MultiReadSection, UnpairedLeavesAreIgnored) {
  // Guards against a stray leave that corrupts the lock count or ends another thread's write.
  lvtest::TLogCapture log;
  s.Leave();
  TWorker writer;
  ASSERT_TRUE(writer.Run([&] { return s.EnterForWriting(0); }));
  s.LeaveFromWriting();  // this thread is not the writer
  EXPECT_FALSE(OtherThreadReads(0));
  writer.Run([&] {
    s.LeaveFromWriting();
    return 0;
  });
  EXPECT_EQ(log.Count(QStringLiteral("TQMTMultiReadSingleWriteAccessSection"), QStringLiteral("Global")), 2);
  EXPECT_TRUE(OtherThreadWrites(0));
  EXPECT_TRUE(OtherThreadReads(0));
}

TEST_F(MultiReadSection, WritersNeverOverlapReaders) {
  // Guards against a writer and a reader inside at once under contention.
  std::atomic<int> writing{0}, reading{0}, violations{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        if ((i + t) % 4 == 0) {
          if (!s.EnterForWriting(kInf)) {
            violations.fetch_add(1);
            continue;
          }
          writing.fetch_add(1);
          if (reading.load() > 0 || writing.load() > 1) violations.fetch_add(1);
          writing.fetch_sub(1);
          s.LeaveFromWriting();
        } else {
          if (!s.Enter(kInf)) {
            violations.fetch_add(1);
            continue;
          }
          reading.fetch_add(1);
          if (writing.load() > 0) violations.fetch_add(1);
          reading.fetch_sub(1);
          s.Leave();
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(violations.load(), 0);
  EXPECT_TRUE(OtherThreadWrites(0));
}

}  // namespace
