// One frame's blend of an active 200-value shader set into its base values, next to its floor:
// a plain loop applying the same blend to 200 floats (each value's progress from its own start
// and fade-in, the Hermite curve from its begin value and rate, the fade factor and the limits).
// The set adds its bookkeeping (lock, queue checks, phases, rates) on top of that arithmetic.

#include "BenchFloor.h"
#include "BenchRunner.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t N = 200;
constexpr int64_t Start = 1'000'000;
constexpr int64_t FadeIn = 1'000'000'000'000;  // the whole run stays inside the fade-in

void CalculateActiveShaderSet(benchmark::State& State) {
  TQMT_InteractivityValueClass set(N, 0, ivct_Shader);
  TQMT_InteractivityInput r;
  r.StartTime = Start;
  r.Values.assign(N, 0.0f);
  r.ValuesInUse.assign(N, true);
  for (int32_t i = 0; i < N; ++i) {
    r.Values[size_t(i)] = float(i);
    set.AValue0()[4 + 2 * i] = -1000;
    set.AValue0()[5 + 2 * i] = 1000;
  }
  r.FadeInTime = FadeIn;
  r.ExistsTime = -1;
  r.FadeOutTime = 0;
  set.UpdateInput(r);

  std::array<float, N> values{}, floorValues{};
  std::array<float, N> targets{}, begins{}, rates{}, lower{}, upper{};
  std::array<int64_t, N> starts{}, fadeIns{};
  for (int32_t i = 0; i < N; ++i) {
    targets[size_t(i)] = float(i);
    begins[size_t(i)] = 0.5f;
    lower[size_t(i)] = -1000;
    upper[size_t(i)] = 1000;
    starts[size_t(i)] = Start;
    fadeIns[size_t(i)] = FadeIn;
  }
  int64_t now = Start;
  float worst = 0;
  RunAgainstFloor(
      State,
      [&] {
        values.fill(0.5f);
        set.Calculate(values.data(), N, &now, true);
        benchmark::DoNotOptimize(values.data());
      },
      [&] {
        floorValues.fill(0.5f);
        for (int32_t i = 0; i < N; ++i) {
          const size_t k = size_t(i);
          const float s = float(double(now - starts[k]) / double(fadeIns[k]));
          const float s2 = s * s, s3 = s2 * s;
          const float ist = begins[k] * (2 * s3 - 3 * s2 + 1) + rates[k] * (s3 - 2 * s2 + s) +
                            targets[k] * (-2 * s3 + 3 * s2);
          const float d = floorValues[k];
          const float f = 1.0f;
          const float r = d * (1 - f) + ist * f;
          floorValues[k] = std::min(std::max(r, std::min(lower[k], d)), std::max(upper[k], d));
        }
        benchmark::DoNotOptimize(floorValues.data());
      },
      [&] {
        for (int32_t i = 0; i < N; ++i) worst = std::max(worst, std::fabs(values[size_t(i)] - floorValues[size_t(i)]));
        now += 10'000;
      });
  CheckWork(State, worst < 1e-4f, "the set's blend differs from the plain loop's");
}
BENCHMARK(CalculateActiveShaderSet)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
