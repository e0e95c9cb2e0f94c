// The shared runner's and checks' own check: benches that do their work, beside benches whose
// work went missing, whose answer is not their floor's, or whose wait ran past its deadline, as
// a broken bench's would. Run whole, the program must fail; run on the working benches alone,
// pass (ctest runs each, see CMakeLists.txt).

#include "BenchFloor.h"
#include "BenchRunner.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_DoesItsWork(benchmark::State& State) {
  int sum = 0;
  for (auto _ : State) benchmark::DoNotOptimize(sum += 1);
  State.counters["work"] = benchmark::Counter(double(sum));
  CheckWork(State, sum == int(State.iterations()), "the sum lost a step");
}
BENCHMARK(BM_DoesItsWork)->Iterations(10);

void BM_DidNoWork(benchmark::State& State) {
  for (auto _ : State) {
  }
  State.SkipWithError("no work was done");
}
BENCHMARK(BM_DidNoWork)->Iterations(10);

// Sums 1..100 and, as its floor, takes Gauss's formula; Off moves the subject's answer.
void SumAgainstFormula(benchmark::State& State, int Off) {
  int sum = 0, formula = 0;
  RunAgainstFloor(
      State,
      [&] {
        sum = Off;
        for (int i = 1; i <= 100; ++i) sum += i;
        benchmark::ClobberMemory();
      },
      [&] {
        formula = 100 * 101 / 2;
        benchmark::ClobberMemory();
      });
  CheckWork(State, sum == formula, "the sum is not its floor's");
}
void BM_AnswersAsItsFloor(benchmark::State& State) { SumAgainstFormula(State, 0); }
BENCHMARK(BM_AnswersAsItsFloor)->Iterations(10)->UseManualTime();
void BM_AnswersOtherThanItsFloor(benchmark::State& State) { SumAgainstFormula(State, 1); }
BENCHMARK(BM_AnswersOtherThanItsFloor)->Iterations(10)->UseManualTime();

void BM_WaitsPastItsDeadline(benchmark::State& State) {
  bool came = true;
  for (auto _ : State) came = WaitUntil([] { return false; }, [] {}, std::chrono::milliseconds(20));
  CheckWork(State, came, "the wait ran out");
}
BENCHMARK(BM_WaitsPastItsDeadline)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
