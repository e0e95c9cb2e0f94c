#pragma once
// A figure next to its floor in the same run: the subject and the floor run alternately in every
// iteration, the subject's time is the benchmark's (manual) time, and the counters give the
// floor's time per iteration ("floor_ms") and the ratio of the two ("ratio", subject / floor).
// Between, when given, runs untimed after both (to put things back for the next iteration).
// Register such benchmarks with ->UseManualTime(). The loop stops at the first error.
//
// CheckWork and WaitUntil are the checks every bench makes of the work it timed, after the timed
// span (or on a copy of the answer), so that no figure holds them: a run that did nothing, failed
// or answered otherwise than its floor errors, and its program ends with 1.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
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
    if (State.error_occurred()) break;
  }
  const double n = double(State.iterations());
  if (n > 0) State.counters["floor_ms"] = benchmark::Counter(floorTotal / n * 1e3);
  if (floorTotal > 0) State.counters["ratio"] = benchmark::Counter(subjectTotal / floorTotal);
}

// Errors the run with What unless Ok (the first error is the one reported); gives Ok.
inline bool CheckWork(benchmark::State& State, bool Ok, const char* What) {
  if (!Ok && !State.error_occurred()) State.SkipWithError(What);
  return Ok;
}
inline bool CheckWork(benchmark::State& State, bool Ok, const std::string& What) {
  return CheckWork(State, Ok, What.c_str());
}

// Runs Step until Done holds or Bound has passed: a wait that cannot go on for ever. False when
// the bound passed first.
template <class Done, class Step>
bool WaitUntil(Done&& IsDone, Step&& RunStep, std::chrono::milliseconds Bound = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + Bound;
  while (!IsDone()) {
    if (std::chrono::steady_clock::now() >= end) return IsDone();
    RunStep();
  }
  return true;
}
