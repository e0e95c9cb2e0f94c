#pragma once
// A figure next to its floor in the same run: the subject and the floor run alternately in every
// iteration, the subject's time is the benchmark's (manual) time, and the counters give the
// floor's time per iteration ("floor_ms") and the ratio of the two ("ratio", subject / floor).
// Between, when given, runs untimed after both (to put things back for the next iteration).
// Register such benchmarks with ->UseManualTime().

#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>

struct TNothingBetween {
  void operator()() const {}
};

template <class Subject, class Floor, class Between = TNothingBetween>
void RunAgainstFloor(benchmark::State& State, Subject&& RunSubject, Floor&& RunFloor,
                     Between&& RunBetween = {}) {
  using TClock = std::chrono::steady_clock;
  double subjectTotal = 0, floorTotal = 0;
  for (auto _ : State) {
    const TClock::time_point t0 = TClock::now();
    RunSubject();
    const TClock::time_point t1 = TClock::now();
    RunFloor();
    const TClock::time_point t2 = TClock::now();
    const double subject = std::chrono::duration<double>(t1 - t0).count();
    subjectTotal += subject;
    floorTotal += std::chrono::duration<double>(t2 - t1).count();
    State.SetIterationTime(subject);
    RunBetween();
  }
  const double n = double(State.iterations());
  if (n > 0) State.counters["floor_ms"] = benchmark::Counter(floorTotal / n * 1e3);
  if (floorTotal > 0) State.counters["ratio"] = benchmark::Counter(subjectTotal / floorTotal);
}
