// A live player's full position computation (two slots crossfading, its clock read from a live
// clock stream) against one read of that live clock stream, 1000 of each per iteration.

#include "BenchFloor.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "video/QMT_AV_LoopAndPlaylist_Player.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCalls = 1000;
// Positions count in 100 ns units, so this is one second.
constexpr int64_t kSec = 10'000'000;

struct TClockEnv final : IQMT_AV_LoopPlayerEnvironment {
  explicit TClockEnv(TLiveClockStream& S) : Stream(S) {}
  int64_t LiveClockNow() override { return Stream.GetPosition(); }
  int64_t VisualPlayPosition() override { return 5 * kSec; }
  int64_t ClockMS() override { return 0; }
  TLiveClockStream& Stream;
};

// Reports its media as loaded at all times and merely stores the blend factor the player sets.
struct TSlot final : IQMT_AV_LoopSlotVideo {
  float Blend = 0;
  bool MediaLoaded() override { return true; }
  float RenderFramesBlendFactor() override { return Blend; }
  void SetRenderFramesBlendFactor(float v) override { Blend = v; }
  void SetDynamicPlaybackRate(double) override {}
  void SetResyncEvent() override {}
  void ForceResync() override {}
};

void BM_LivePlayerCalcPlayPosition(benchmark::State& State) {
  TLiveClockStream stream(nullptr, 0);
  TClockEnv env(stream);
  TSlot slot[2];
  TQMT_AV_LoopAndPlaylist_Player player(&env, 5, 1);
  TQMT_AV_LoopMedia m;
  m.EndPos = 3600 * kSec;
  m.VideoDuration = 10 * kSec;
  m.Loop_CrossfadeTime = 2 * kSec;
  player.SetMedia(m);
  player.SetSlotVideo(false, &slot[0]);
  player.SetSlotVideo(true, &slot[1]);
  player.Start();
  player.CalcPlayPosition();
  // Both loops add into this sum, which DoNotOptimize then uses, so the compiler cannot drop the
  // calls.
  int64_t sink = 0;
  RunAgainstFloor(
      State,
      [&] {
        for (int i = 0; i < kCalls; ++i) sink += player.CalcPlayPosition();
      },
      [&] {
        for (int i = 0; i < kCalls; ++i) sink += stream.GetPosition();
      });
  benchmark::DoNotOptimize(sink);
  const int64_t at = player.CalcPlayPosition();
  CheckWork(State, at >= 0 && at <= m.EndPos, "the play position is outside the media");
  State.counters["calls"] = benchmark::Counter(double(State.iterations()) * kCalls);
}
BENCHMARK(BM_LivePlayerCalcPlayPosition)->UseManualTime();

}  // namespace
