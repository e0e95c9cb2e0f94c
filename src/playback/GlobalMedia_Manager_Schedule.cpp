// Schedule events: a wake-up at a program-clock time (released by the timer thread) and
// wake-ups at play positions (released by a position check). Any thread.

#include "playback/GlobalMedia_Manager_Schedule.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

// The ID is built from the address of the event handle, so two events with the same handle get the
// same ID and cannot be in the list together. The same goes for two events without a handle, which
// both have the ID "0".
TTimeSheduleEvent::TTimeSheduleEvent(int64_t WakeUpTime, TSyncEvent* aEventHandle, TProcedureOfObject aEventProc)
    : TheID(QString::number(reinterpret_cast<quintptr>(aEventHandle))),
      TheEvent(aEventHandle),
      TheTime(WakeUpTime),
      TheEventProc(std::move(aEventProc)) {}

namespace {

using TEventList = std::vector<std::pair<QString, TTimeSheduleEvent*>>;

// Binary search, which works only because AddSorted keeps the list in the same text order. That
// order is not numeric: "10" comes before "9".
TEventList::iterator FindID(TEventList& List, const QString& ID) {
  auto it = std::lower_bound(List.begin(), List.end(), ID,
                             [](const auto& entry, const QString& key) { return entry.first < key; });
  return it != List.end() && it->first == ID ? it : List.end();
}

// The list is sorted by ID text and refuses a second entry with the same ID.
void AddSorted(TEventList& List, TTimeSheduleEvent* Event) {
  // Finds the first entry whose ID is not smaller. This is either the duplicate to refuse or the
  // place where the insertion keeps the order.
  auto it = std::lower_bound(List.begin(), List.end(), Event->TheID,
                             [](const auto& entry, const QString& key) { return entry.first < key; });
  if (it != List.end() && it->first == Event->TheID)
    throw std::runtime_error("Schedule event list does not allow duplicates (" + Event->TheID.toStdString() + ")");
  List.insert(it, {Event->TheID, Event});
}

}  // namespace

bool TGlobalMediaManager::WaitFor_SystemTimeForSheduleEvent(int64_t WakeUpTime, int32_t WaitingTime,
                                                            TSyncEvent* aEventHandle) {
  // A negative waiting time ends the call before anything is registered, even if the wake-up time
  // has already passed.
  if (WaitingTime < 0) return false;
  // For a time already reached the handle is set as well, so that code looking at the handle sees
  // the same as after a real wake-up.
  if (WakeUpTime - GMM_Clock() <= 0) {
    if (aEventHandle) aEventHandle->SetEvent();
    return true;
  }
  {
    // There is one slot, so a new call replaces the request registered before it. The reset
    // happens under the lock that the timer thread needs for releasing; done after the lock, it
    // could erase a wake-up that had just been given.
    std::scoped_lock lock(LumaVISO_NextFrame_CS);
    LumaVISO_NextFrameEvent = aEventHandle;
    LumaVISO_NextFrameTime = WakeUpTime;
    if (aEventHandle) aEventHandle->ResetEvent();
  }
  return aEventHandle && aEventHandle->WaitFor(uint32_t(WaitingTime));
}

void TGlobalMediaManager::CheckSystemTimeForSheduleEvents() {
  // A cheap test without the lock for the usual case that nobody waits. The event is loaded again
  // under the lock, because it may have been released or replaced in between.
  if (!LumaVISO_NextFrameEvent.load()) return;
  std::scoped_lock lock(LumaVISO_NextFrame_CS);
  TSyncEvent* event = LumaVISO_NextFrameEvent.load();
  if (!event || FTimerCurrentMS.load() - LumaVISO_NextFrameTime < 0) return;
  // The slot is emptied before the event is set, so a request is released once. The next wait has
  // to register again.
  LumaVISO_NextFrameEvent = nullptr;
  event->SetEvent();
}

bool TGlobalMediaManager::WaitFor_PlayPositionForSheduleEvent(int64_t WakeUpTime, int32_t WaitingTime,
                                                              int32_t MinSleepTime, TSyncEvent* aEventHandle,
                                                              std::function<void()> aEventProc,
                                                              TTimeSheduleEvent*& GivenEvent,
                                                              bool ClearEventIfWaitedSuccessfully) {
  // The event has fired since an earlier call. The object stays with the caller, who has to free
  // it.
  if (GivenEvent && GivenEvent->EventRemovedFromList) return true;
  if (GetPlayPosition() < WakeUpTime) {
    {
      std::scoped_lock lock(FPlaypositionSheduleEventList_CS);
      // A repeated call with a pending event only moves its time; the handle and callback of the
      // first call stay in force. No sorting is needed, as the list is ordered by ID and not by
      // time.
      if (GivenEvent) {
        GivenEvent->TheTime = WakeUpTime;
      } else {
        auto* event = new TTimeSheduleEvent(WakeUpTime, aEventHandle, std::move(aEventProc));
        try {
          // AddSorted throws on a duplicate ID. The new object is then in neither the list nor
          // GivenEvent, so it has to be deleted here.
          AddSorted(FPlaypositionSheduleEventList, event);
        } catch (...) {
          delete event;
          throw;
        }
        GivenEvent = event;
      }
    }
    // With a negative waiting time or no handle the call registers the event and returns false at
    // once. The caller can call again later with the same GivenEvent. After a timeout the entry
    // stays in the list too.
    const bool woken = aEventHandle && WaitingTime >= 0 && aEventHandle->WaitFor(uint32_t(WaitingTime));
    if (woken && ClearEventIfWaitedSuccessfully && GivenEvent->EventRemovedFromList) {
      delete GivenEvent;
      GivenEvent = nullptr;
    }
    return woken;
  }
  {
    // The position has been reached without waiting. A pending event is taken out and freed, which
    // locks the same mutex again, so the mutex has to be recursive. The second branch covers an
    // event that fired after the test at the top.
    std::scoped_lock lock(FPlaypositionSheduleEventList_CS);
    if (GivenEvent && !GivenEvent->EventRemovedFromList) {
      RemoveAndFreePlayPositionSheduleEvent(GivenEvent);
    } else if (GivenEvent && ClearEventIfWaitedSuccessfully) {
      delete GivenEvent;
      GivenEvent = nullptr;
    }
    if (aEventHandle) aEventHandle->SetEvent();
  }
  // Sleeps after the lock is released, so position checks are not held up. A negative value skips
  // the sleep.
  if (MinSleepTime >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(MinSleepTime));
  return true;
}

// Callbacks run on the calling thread with the list lock held. They may call back into these
// methods, because the lock can be taken again by its own thread, but a long callback blocks other
// threads that register or remove events.
void TGlobalMediaManager::CheckPlayPositionForSheduleEvents(int64_t aPlayPosition) {
  std::scoped_lock lock(FPlaypositionSheduleEventList_CS);
  FWithinCheckPlayPositionForSheduleEvents = true;
  FPlaypositionSheduleEventDynamicRunAheadOffset = 0;
  // The walk goes from the end to the front, so erasing the current entry does not shift those
  // still to be visited. With three entries the indexes are 2, 1 and 0.
  FPlayPositionSheduleEventCheckCurrentIndex = int32_t(FPlaypositionSheduleEventList.size());
  // Resets the walk's state also when a callback throws; otherwise the flag would still report a
  // running walk.
  struct TEndCheck {
    TGlobalMediaManager& Self;
    ~TEndCheck() {
      Self.FWithinCheckPlayPositionForSheduleEvents = false;
      Self.FPlaypositionSheduleEventDynamicRunAheadOffset = 0;
    }
  } endCheck{*this};
  while (FPlayPositionSheduleEventCheckCurrentIndex > 0) {
    --FPlayPositionSheduleEventCheckCurrentIndex;
    TTimeSheduleEvent* event = FPlaypositionSheduleEventList[size_t(FPlayPositionSheduleEventCheckCurrentIndex)].second;
    if (aPlayPosition + FPlaypositionSheduleEventDynamicRunAheadOffset < event->TheTime) continue;
    // The entry goes also when the callback raises; a callback that restarted the walk has moved
    // the index past the end, and the entry is then deleted when the walk reaches it again.
    struct TDeleteEntry {
      TGlobalMediaManager& Self;
      ~TDeleteEntry() {
        const int32_t index = Self.FPlayPositionSheduleEventCheckCurrentIndex;
        if (index >= 0 && index < int32_t(Self.FPlaypositionSheduleEventList.size()))
          Self.FPlaypositionSheduleEventList.erase(Self.FPlaypositionSheduleEventList.begin() + index);
      }
    } deleteEntry{*this};
    if (!event->EventRemovedFromList) {
      // Marked before the callback runs, so that the event is not fired a second time if the entry
      // is visited again.
      event->EventRemovedFromList = true;
      if (event->TheEventProc) event->TheEventProc();
      if (event->TheEvent) event->TheEvent->SetEvent();
    }
  }
}

void TGlobalMediaManager::StartDynamicOffsetForActualPlayPositionSheduleEvent(int32_t OffsetTime) {
  std::scoped_lock lock(FPlaypositionSheduleEventList_CS);
  // Works only from within a callback of the running check: another thread waits for the lock and
  // then finds the flag cleared. An offset already set is kept, which limits a non-zero offset to
  // one restart per check. Example: at position 1000 an offset of 50 also releases an event due at
  // 1040.
  if (!FWithinCheckPlayPositionForSheduleEvents || FPlaypositionSheduleEventDynamicRunAheadOffset != 0) return;
  FPlaypositionSheduleEventDynamicRunAheadOffset = OffsetTime;
  FPlayPositionSheduleEventCheckCurrentIndex = int32_t(FPlaypositionSheduleEventList.size());
}

void TGlobalMediaManager::RemoveAndFreePlayPositionSheduleEvent(TTimeSheduleEvent*& GivenEvent) {
  if (!GivenEvent) return;
  TTimeSheduleEvent* event = GivenEvent;
  GivenEvent = nullptr;
  // Declared before the lock and therefore destroyed after it: the object is deleted once the
  // mutex is released, also if the search throws. An event no longer in the list is freed just the
  // same.
  struct TFree {
    TTimeSheduleEvent* Event;
    ~TFree() { delete Event; }
  } freeEvent{event};
  std::scoped_lock lock(FPlaypositionSheduleEventList_CS);
  auto it = FindID(FPlaypositionSheduleEventList, event->TheID);
  if (it != FPlaypositionSheduleEventList.end()) FPlaypositionSheduleEventList.erase(it);
}

int32_t TGlobalMediaManager::PlaypositionSheduleEventCount() {
  std::scoped_lock lock(FPlaypositionSheduleEventList_CS);
  return int32_t(FPlaypositionSheduleEventList.size());
}
