// The shared runner's own check: one bench that does its work and one that errors, as a bench
// does when its work went missing. Run whole, the program must fail; run on the working bench
// alone, pass (ctest runs both, see CMakeLists.txt).

#include "BenchRunner.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DoesItsWork(benchmark::State& State) {
  int sum = 0;
  for (auto _ : State) benchmark::DoNotOptimize(sum += 1);
  State.counters["work"] = benchmark::Counter(double(sum));
}
BENCHMARK(BM_DoesItsWork)->Iterations(10);

void BM_DidNoWork(benchmark::State& State) {
  for (auto _ : State) {
  }
  State.SkipWithError("no work was done");
}
BENCHMARK(BM_DidNoWork)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
