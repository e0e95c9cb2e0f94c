#pragma once
// A wake-up at a play position: the waiting thread owns the object, the transport's list only
// points at it until the event fires (see TGlobalMediaManager::WaitFor_PlayPositionForSheduleEvent).

#include <QString>

#include <cstdint>
#include <functional>

class TSyncEvent;

using TProcedureOfObject = std::function<void()>;

class TTimeSheduleEvent {
 public:
  // TheID is the decimal text of the event handle's value (nullptr: no event, ID "0").
  TTimeSheduleEvent(int64_t WakeUpTime, TSyncEvent* aEventHandle, TProcedureOfObject aEventProc);
  virtual ~TTimeSheduleEvent() = default;
  TTimeSheduleEvent(const TTimeSheduleEvent&) = delete;
  TTimeSheduleEvent& operator=(const TTimeSheduleEvent&) = delete;

  QString TheID;
  TSyncEvent* TheEvent = nullptr;
  int64_t TheTime = 0;  // position
  TProcedureOfObject TheEventProc;
  bool EventRemovedFromList = false;
};
