// The output scheduler on a play position the test moves: its clamps, the pre-fill of the pause
// step, events on the buffer ring, underruns counted (the counters are written by two threads,
// so they are atomics now), the refused second pause, a standing transport, and its threads.

#include "DevicesFixture.h"
#include "core/Globale_Definitionen_Threads.h"
#include "devices/Output_Scheduler.h"
#include "platform/PlatformThreads.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace devtest;

namespace {

// Drives a TOutputSheduler whose clock is the atomic Position, so each test decides when events
// fall due. Event n is due at 1000 + 50 * n and uses buffer n mod 20. The two callbacks append to
// Events and Fills from the scheduler's threads as well as the test's own, so both lists are
// touched under Lock. Prepare decides whether a fill is reported back as a prepared buffer.
struct Call {
  int32_t Event, Buffer;
  int64_t Position;
  bool OnCaller;
};

class OutputScheduler : public DevicesFixture {
 protected:
  void SetUp() override {
    DevicesFixture::SetUp();
    // A box is noted by its title and answered with OK at once, so a refused status change cannot
    // leave the test waiting for a user.
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      Boxes << Box->windowTitle();
      Box->Press(IDOK);
    });
    S = std::make_unique<TOutputSheduler>([this] { return Position.load(); });
    // The update procedure uses this plain pointer because reset() empties S before the
    // scheduler's destructor runs, and a fill may still be under way then.
    TOutputSheduler* s = S.get();
    S->SetOutputEvent([this](int32_t e, int32_t b) {
      std::scoped_lock lock(Lock);
      Events.push_back({e, b, Position.load(), false});
    });
    S->SetUpdateProc([this, s](int32_t e, int32_t b) {
      {
        std::scoped_lock lock(Lock);
        Fills.push_back({e, b, Position.load(), std::this_thread::get_id() == Caller});
      }
      // Called after the lock is released, so the scheduler is not entered with Lock held.
      if (Prepare) s->IncPreparedBuffers();
    });
  }
  void TearDown() override {
    // The scheduler goes first, since its callbacks use this fixture's lists and lock. The box
    // hook stays until then, so a box raised while stopping is still answered.
    S.reset();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    DevicesFixture::TearDown();
  }
  size_t EventCount() {
    std::scoped_lock lock(Lock);
    return Events.size();
  }
  bool WaitForEvents(size_t N) {
    return Until([&] { return EventCount() >= N; });
  }
  std::atomic<int64_t> Position{1000};
  std::atomic<bool> Prepare{true};
  // Taken while the fixture is built on the test's thread; fills compare against it to tell the
  // pre-fill from the preparation thread's work.
  std::thread::id Caller = std::this_thread::get_id();
  std::mutex Lock;
  std::vector<Call> Events, Fills;
  QStringList Boxes;
  std::unique_ptr<TOutputSheduler> S;
};

TEST_F(OutputScheduler, PeriodAndRingSizeAreClamped) {
  S->SetPeriodMS(5);
  EXPECT_EQ(S->PeriodMS(), 10);
  S->SetNumBuffers(1);
  EXPECT_EQ(S->NumBuffers(), 2);
  S->SetNumBuffers(500);
  EXPECT_EQ(S->NumBuffers(), 200);
  ASSERT_TRUE(S->SetStatus(TSchedulerStatus::msPlaying));
  // A new ring size during play stops the scheduler without a box.
  S->SetNumBuffers(20);
  EXPECT_EQ(S->Status(), TSchedulerStatus::msStopped);
  EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(OutputScheduler, PlayFromStoppedFillsEveryBufferThenStartsWithEventZero) {
  ASSERT_TRUE(S->SetStatus(TSchedulerStatus::msPlaying));
  ASSERT_TRUE(WaitForEvents(1));
  std::scoped_lock lock(Lock);
  ASSERT_GE(Fills.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Fills[size_t(i)].Event, i);
    EXPECT_EQ(Fills[size_t(i)].Buffer, i);
    EXPECT_TRUE(Fills[size_t(i)].OnCaller);
  }
  EXPECT_EQ(Events.front().Event, 0);
  EXPECT_EQ(Events.front().Buffer, 0);
  EXPECT_EQ(Events.front().Position, 1000);
}

TEST_F(OutputScheduler, EventsWalkTheRingAndRefillOnThePreparationThread) {
  ASSERT_TRUE(S->SetStatus(TSchedulerStatus::msPlaying));
  Position = 1000 + 23 * 50;  // 24 events are due
  ASSERT_TRUE(WaitForEvents(24));
  {
    std::scoped_lock lock(Lock);
    EXPECT_EQ(Events[23].Event, 23);
    // The ring has 20 buffers, so event 23 lands on 23 mod 20 = 3.
    EXPECT_EQ(Events[23].Buffer, 3);
  }
  ASSERT_TRUE(Until([&] {
    std::scoped_lock lock(Lock);
    // The pre-fill makes 20 entries and each event adds one refill, so the refill for event 23 is
    // entry 43.
    return Fills.size() >= 20 + 24;
  }));
  std::scoped_lock lock(Lock);
  EXPECT_EQ(Fills[20 + 23].Event, 23);
  EXPECT_EQ(Fills[20 + 23].Buffer, 3);
  EXPECT_FALSE(Fills[20 + 23].OnCaller);
  EXPECT_EQ(S->Errors(), 0);
}

TEST_F(OutputScheduler, FillerThatPreparesNothingMakesEveryEventAnError) {
  Prepare = false;
  ASSERT_TRUE(S->SetStatus(TSchedulerStatus::msPlaying));
  Position = 1000 + 4 * 50;
  ASSERT_TRUE(WaitForEvents(5));
  // Stopped before counting, so that no event comes in between the reads. Each event takes one
  // buffer and none is given back: five events would leave 5 errors and -5 prepared buffers.
  ASSERT_TRUE(S->SetStatus(TSchedulerStatus::msStopped));
  EXPECT_EQ(S->Errors(), int32_t(EventCount()));
  EXPECT_EQ(S->PreparedBuffers(), -int32_t(EventCount()));
  EXPECT_EQ(S->MinPreparedBuffers(), -int32_t(EventCount()));
}

TEST_F(OutputScheduler, PauseWhilePausedIsRefusedWithItsBox) {
  ASSERT_TRUE(S->SetStatus(TSchedulerStatus::msPaused));
  EXPECT_FALSE(S->SetStatus(TSchedulerStatus::msPaused));
  EXPECT_EQ(Boxes, QStringList{QStringLiteral("Output sheduler internal error")});
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("Could not start Event-Sheduler-Thread")), 2);  // asked, answered
}

TEST_F(OutputScheduler, StandingTransportRaisesNoEvent) {
  ASSERT_TRUE(S->SetStatus(TSchedulerStatus::msPlaying));
  ASSERT_TRUE(WaitForEvents(1));
  // The loop runs for 300 ms of real time; the play position stays where the first event was.
  EXPECT_FALSE(Until([&] { return EventCount() > 1; }, 300));
  // One period after the first event at 1000, so the second falls due.
  Position = 1050;
  EXPECT_TRUE(WaitForEvents(2));
}

TEST_F(OutputScheduler, BothThreadsCarryTheirNames) {
  // The threads start on their own time, so the names are looked up once both IDs are set.
  ASSERT_TRUE(Until([&] { return S->SchedulerThreadID() != 0 && S->PrepareThreadID() != 0; }));
  EXPECT_EQ(GetRegisteredThreadName(S->SchedulerThreadID()), QStringLiteral("ORV TOutputSheduler"));
  EXPECT_EQ(GetRegisteredThreadName(S->PrepareThreadID()), QStringLiteral("ORV TPrepareEventThread"));
}

}  // namespace
