#pragma once
// Runs the event loop until Done, for at most 10 s: then the bench errors with What (a send or a
// connection that never arrives would spin for ever).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

inline bool SpinUntil(benchmark::State& State, const std::function<bool()>& Done, const char* What) {
  const QDeadlineTimer deadline(10000);
  while (!Done()) {
    if (deadline.hasExpired()) {
      State.SkipWithError(What);
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return true;
}
