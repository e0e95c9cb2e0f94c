// Schedule events: a waiting thread that is never released, an event that fires twice or not
// at all when its position is passed or jumped over, and a list left inconsistent by a
// callback that raises.

#include "playback/GlobalMedia_Fakes.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager_Schedule.h"

#include <thread>

namespace gmmtest {
namespace {

using GlobalMediaSchedule = GlobalMediaTest;

TEST_F(GlobalMediaSchedule, ATimeWaitIsReleasedByTheTimerPassOnItsMillisecond) {
  // A waiter released early or never misses its frame.
  TSyncEvent event(false, false);
  const int64_t wakeUp = g_Now.load() + 5;
  std::atomic<bool> done{false};
  bool woken = false;
  std::thread waiter([&] {
    woken = T->WaitFor_SystemTimeForSheduleEvent(wakeUp, 60'000, &event);
    done = true;
  });
  // Passes before the wake-up time release nothing; the loop then steps to it.
  while (!done.load()) {
    if (g_Now.load() < wakeUp) {
      T->TimerThread_Pass();
      ASSERT_FALSE(done.load());
      Advance(1);
    } else {
      Advance(1);
      T->TimerThread_Pass();
    }
    std::this_thread::yield();
  }
  waiter.join();
  EXPECT_TRUE(woken);
}

TEST_F(GlobalMediaSchedule, ATimeAlreadyPassedSetsTheEventAtOnceAndANegativeWaitRefuses) {
  // A wait for a past time must not block until its time-out.
  TSyncEvent event(true, false);
  EXPECT_TRUE(T->WaitFor_SystemTimeForSheduleEvent(g_Now.load(), 0, &event));
  EXPECT_TRUE(event.WaitFor(0));
  TSyncEvent other(true, false);
  EXPECT_FALSE(T->WaitFor_SystemTimeForSheduleEvent(g_Now.load() + 100, -1, &other));
  Advance(200);
  T->TimerThread_Pass();
  EXPECT_FALSE(other.WaitFor(0));
}

TEST_F(GlobalMediaSchedule, EventsAtOnePositionFireOnceEachAndLeaveTheList) {
  // An event firing twice, or left in the list, wakes its owner twice.
  TSyncEvent a(true, false), b(true, false);
  int calls = 0;
  TTimeSheduleEvent* ea = nullptr;
  TTimeSheduleEvent* eb = nullptr;
  EXPECT_FALSE(T->WaitFor_PlayPositionForSheduleEvent(1'000, 0, -1, &a, [&] { ++calls; }, ea, false));
  EXPECT_FALSE(T->WaitFor_PlayPositionForSheduleEvent(1'000, 0, -1, &b, [&] { ++calls; }, eb, false));
  EXPECT_EQ(T->PlaypositionSheduleEventCount(), 2);
  T->CheckPlayPositionForSheduleEvents(999);
  EXPECT_EQ(calls, 0);
  T->CheckPlayPositionForSheduleEvents(1'000);
  T->CheckPlayPositionForSheduleEvents(5'000);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(a.WaitFor(0));
  EXPECT_TRUE(b.WaitFor(0));
  EXPECT_EQ(T->PlaypositionSheduleEventCount(), 0);
  // The waiter learns it fired and frees its event.
  EXPECT_TRUE(T->WaitFor_PlayPositionForSheduleEvent(1'000, 0, -1, &a, {}, ea, true));
  EXPECT_TRUE(ea->EventRemovedFromList);
  delete ea;
  delete eb;
}

TEST_F(GlobalMediaSchedule, AJumpPastTheEventFiresItOnTheNextCheck) {
  // An event jumped over would never fire.
  TSyncEvent event(true, false);
  TTimeSheduleEvent* e = nullptr;
  T->WaitFor_PlayPositionForSheduleEvent(50'000'000, 0, -1, &event, {}, e, false);
  T->SetPlayPosition(90'000'000);
  T->CheckPlayPositionForSheduleEvents(T->GetPlayPosition());
  EXPECT_TRUE(event.WaitFor(0));
  T->RemoveAndFreePlayPositionSheduleEvent(e);
  EXPECT_EQ(e, nullptr);
}

TEST_F(GlobalMediaSchedule, ASecondEventWithTheSameHandleIsRefused) {
  // Two entries for one handle would fire it twice and free it twice.
  TSyncEvent event(true, false);
  TTimeSheduleEvent* first = nullptr;
  TTimeSheduleEvent* second = nullptr;
  T->WaitFor_PlayPositionForSheduleEvent(1'000, 0, -1, &event, {}, first, false);
  EXPECT_THROW(T->WaitFor_PlayPositionForSheduleEvent(2'000, 0, -1, &event, {}, second, false), std::runtime_error);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(T->PlaypositionSheduleEventCount(), 1);
  T->RemoveAndFreePlayPositionSheduleEvent(first);
  EXPECT_EQ(T->PlaypositionSheduleEventCount(), 0);
  T->RemoveAndFreePlayPositionSheduleEvent(first);  // an empty reference does nothing
}

TEST_F(GlobalMediaSchedule, ARunAheadOffsetFromACallbackRestartsTheWalk) {
  // An offset that does not restart the walk misses events already passed over.
  TSyncEvent near(true, false), far(true, false);
  TTimeSheduleEvent* en = nullptr;
  TTimeSheduleEvent* ef = nullptr;
  T->WaitFor_PlayPositionForSheduleEvent(900, 0, -1, &near,
                                         [&] { T->StartDynamicOffsetForActualPlayPositionSheduleEvent(300); }, en, false);
  T->WaitFor_PlayPositionForSheduleEvent(1'200, 0, -1, &far, {}, ef, false);
  T->CheckPlayPositionForSheduleEvents(1'000);
  EXPECT_TRUE(near.WaitFor(0));
  EXPECT_TRUE(far.WaitFor(0));
  EXPECT_EQ(T->PlaypositionSheduleEventCount(), 0);
  // Outside a check the offset request does nothing.
  T->StartDynamicOffsetForActualPlayPositionSheduleEvent(300);
  delete en;
  delete ef;
}

TEST_F(GlobalMediaSchedule, ACallbackThatRaisesStillRemovesItsEntry) {
  // A raising callback that left its entry would fire again on every check.
  TSyncEvent event(true, false);
  TTimeSheduleEvent* e = nullptr;
  T->WaitFor_PlayPositionForSheduleEvent(10, 0, -1, &event, [] { throw std::runtime_error("callback"); }, e, false);
  EXPECT_THROW(T->CheckPlayPositionForSheduleEvents(10), std::runtime_error);
  EXPECT_EQ(T->PlaypositionSheduleEventCount(), 0);
  EXPECT_TRUE(e->EventRemovedFromList);
  delete e;
}

TEST_F(GlobalMediaSchedule, APositionAlreadyReachedSetsTheEventAndDropsAWaitingEvent) {
  // A waiter past its position must not block, and its stale entry must go.
  TSyncEvent event(true, false);
  TTimeSheduleEvent* e = nullptr;
  T->WaitFor_PlayPositionForSheduleEvent(5'000'000, 0, -1, &event, {}, e, false);
  ASSERT_NE(e, nullptr);
  T->SetPlayPosition(6'000'000);
  EXPECT_TRUE(T->WaitFor_PlayPositionForSheduleEvent(5'000'000, 0, -1, &event, {}, e, false));
  EXPECT_EQ(e, nullptr);
  EXPECT_TRUE(event.WaitFor(0));
  EXPECT_EQ(T->PlaypositionSheduleEventCount(), 0);
}

TEST_F(GlobalMediaSchedule, AWaiterOnAnotherThreadIsReleasedByTheCheck) {
  // A video thread waiting for a position must wake when it is reached.
  TSyncEvent event(false, false);
  TTimeSheduleEvent* e = nullptr;
  bool woken = false;
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    woken = T->WaitFor_PlayPositionForSheduleEvent(2'000, 60'000, -1, &event, {}, e, true);
    done = true;
  });
  while (!done.load()) {
    T->CheckPlayPositionForSheduleEvents(2'000);
    std::this_thread::yield();
  }
  waiter.join();
  EXPECT_TRUE(woken);
  EXPECT_EQ(e, nullptr);  // freed by the waiter after a successful wait
}

}  // namespace
}  // namespace gmmtest
