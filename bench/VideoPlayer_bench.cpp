// The stream position every frame and every paced sample asks for, against the program clock
// it is made from (its floor in the same run).

#include "BenchFloor.h"

#include "core/Globale_Definitionen_Clock.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"

#include <benchmark/benchmark.h>

namespace {

class TBenchEnvironment : public IQMT_VideoPlayerEnvironment {
 public:
  int64_t PlayPosition() override { return GetGlobalMSecClock() * 10'000; }
  int64_t ClockMS() override { return GetGlobalMSecClock(); }
};

void BM_CalcActualStreamPosition(benchmark::State& State) {
  TBenchEnvironment env;
  TQMT_VideoOnTexture_Player player(&env, 0);
  player.SetAssignedAddress(0);
  constexpr int kCalls = 1000;
  int64_t sink = 0;
  RunAgainstFloor(
      State,
      [&] {
        for (int i = 0; i < kCalls; ++i) sink += player.CalcActualStreamPosition();
      },
      [&] {
        for (int i = 0; i < kCalls; ++i) sink += GetGlobalMSecClock();
      });
  benchmark::DoNotOptimize(sink);
  State.counters["calls"] = benchmark::Counter(double(kCalls) * double(State.iterations()));
  player.Destroy();
}
BENCHMARK(BM_CalcActualStreamPosition)->UseManualTime();

}  // namespace
