#pragma once
// Waiting on the test thread's event loop (sockets, timers, queued calls) with a loose bound.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace lvtest {

// Runs the event loop until Done holds; false after TimeoutMs.
inline bool Until(const std::function<bool()>& Done, int TimeoutMs = 10000) {
  QDeadlineTimer deadline(TimeoutMs);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Lets queued socket events run without waiting for anything in particular.
inline void Pump(int Rounds = 20) {
  for (int i = 0; i < Rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace lvtest
