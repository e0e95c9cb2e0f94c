// A per-channel mask's texel recompute (four curves through the point-set walk, the tangent
// pass and the clamped mask value) against its floor: a plain loop evaluating the same four
// Hermite curves into an array of the same layout. Both then copy the 64 KiB into an upload
// area, as the render thread does.
#include "BenchFloor.h"
#include "BenchRunner.h"

#include "multihead/QMT_SoftedgeMaskConfiguration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kWidth = TQMT_SoftedgeMaskConfiguration::kTextureWidth;

// Each set: start (-0.5, -0.5), one in-line point at factor 0.5 with its own y, end (0.5, 0.5).
constexpr std::array<float, 4> kInlineY = {0.3f, -0.1f, 0.2f, 0.0f};  // A, R, G, B

void MakeMask(TQMT_SoftedgeMaskConfiguration& M) {
  const TQMT_SoftedgeMaskEditorMode sets[4] = {smemA, smemR, smemG, smemB};
  for (int k = 0; k < 4; ++k) {
    TQMT_SoftedgeMaskBezierScreen& s = M.BezierScreen(sets[k]);
    TQMT_SoftedgeMaskBezierPoint* p = s.InsertLinePointAfter(&s.StartPoint, mptPointInLine);
    p->SourceFactor = 0.5f;
    p->DestPosition = {0, kInlineY[size_t(k)], 0};
    p->ControlVectorPrev = p->ControlVectorNext = {1, 0, 0};
    p->ControlVectorPrevLengthLinear = p->ControlVectorNextLengthLinear = true;
  }
  M.SetSoftedgeMaskEditorMode(smemG);
}

// The floor's texels: the same segments (tangent lengths 0.5 each, from the linear lengths),
// written straight into the components the texture keeps them in.
inline void PlainLoopTexels(std::vector<float>& texels) {
  const int component[4] = {3, 2, 1, 0};
  for (int k = 0; k < 4; ++k) {
    const float ym = kInlineY[size_t(k)];
    for (int32_t i = 0; i < kWidth; ++i) {
      const float f = float(double(i) / double(kWidth - 1));
      const bool second = f > 0.5f;
      const float t = second ? (f - 0.5f) / 0.5f : f / 0.5f;
      const float p0 = second ? ym : -0.5f, p1 = second ? 0.5f : ym;
      const double t2 = double(t) * t, t3 = t2 * t;
      const float y = float((2 * t3 - 3 * t2 + 1) * p0 + (-2 * t3 + 3 * t2) * p1);  // tangents are flat in y
      texels[size_t(i) * 4 + size_t(component[k])] = std::clamp(y + 0.5f, 0.0f, 1.0f);
    }
  }
}

// Whether Texels are the plain loop's, within a rounding.
bool ArePlainTexels(const std::vector<float>& Texels) {
  std::vector<float> plain(Texels.size());
  PlainLoopTexels(plain);
  for (size_t i = 0; i < plain.size(); ++i)
    if (std::fabs(plain[i] - Texels[i]) > 1e-3f) return false;
  return plain[3] == 0.0f && plain[plain.size() - 1] == 1.0f;
}

void BM_SoftedgeMaskTexels_PerChannel(benchmark::State& state) {
  TQMT_SoftedgeMaskConfiguration mask(nullptr, QString());
  MakeMask(mask);
  std::vector<float> texels(size_t(kWidth) * 4), upload(texels.size());
  for (auto _ : state) {
    mask.FillSoftedgeMaskTexels(texels.data(), kWidth);
    std::memcpy(upload.data(), texels.data(), texels.size() * sizeof(float));
    benchmark::DoNotOptimize(upload.data());
  }
  CheckWork(state, ArePlainTexels(upload), "the mask's texels are not its curves'");
  state.counters["texels"] =
      benchmark::Counter(double(kWidth) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SoftedgeMaskTexels_PlainLoopFloor(benchmark::State& state) {
  std::vector<float> texels(size_t(kWidth) * 4), upload(texels.size());
  for (auto _ : state) {
    PlainLoopTexels(texels);
    std::memcpy(upload.data(), texels.data(), texels.size() * sizeof(float));
    benchmark::DoNotOptimize(upload.data());
  }
  CheckWork(state, upload == texels && upload[3] == 0.0f && upload.back() == 1.0f, "the floor wrote no texels");
  state.counters["texels"] =
      benchmark::Counter(double(kWidth) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SoftedgeMaskTexels_PerChannel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftedgeMaskTexels_PlainLoopFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
