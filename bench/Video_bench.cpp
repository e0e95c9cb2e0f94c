// The own video sink against fakesink on the same 1280x720 source (10 s at 25 fps, no pacing),
// and the multibuffer's read over 1000 frames against std::lower_bound on their times (with and
// without the list's lock held around the reads, as the render thread holds it).

#include "BenchFloor.h"
#include "BenchRunner.h"
#include "BenchVideoSource.h"
#include "video/QMT_DSVideoRenderer.h"
#include "video/QMT_VideoOnTexture_Object_Multibuffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <vector>

namespace {

// Has to equal num-buffers in kSource: each sink run adds kFrames to the expected total, which is
// then compared with the frames the player counted.
constexpr int kFrames = 250;
const char kSource[] =
    "videotestsrc num-buffers=250 pattern=smpte ! capsfilter name=src_end "
    "caps=video/x-raw,format=I420,width=1280,height=720,framerate=25/1";

struct TCountingPlayer : IQMT_VideoRendererPlayer {
  // The largest possible position, so no frame's time can lie after it.
  int64_t CalcActualStreamPosition() override { return INT64_MAX; }
  HRESULT RenderFrame(const TQMT_VideoRendererFrame&, const TQMT_VideoRendererInputPinConnectionData&) override {
    ++Frames;
    return S_OK;
  }
  bool AdjustVideoBackBufferData(const TRECT32&, D3DFORMAT) override { return false; }
  int Frames = 0;
};

bool RunToEos(GstElement* Sink) { return RunSourceIntoSinkToEos(kSource, Sink); }

// One player serves all sink runs, so its frame count is a sum over the runs and is compared with
// the sum in frames: five complete runs give 1250 on both sides.
void BM_SinkAgainstFakesink(benchmark::State& State) {
  gst_init(nullptr, nullptr);
  TCountingPlayer player;
  int64_t frames = 0, ended = 0, floorEnded = 0;
  RunAgainstFloor(
      State,
      [&] {
        TQMT_VideoRendererOptions o;
        o.Pacing = false;
        o.Player = &player;
        ended += RunToEos(QMT_CreateVideoRendererElement(o));
        frames += kFrames;
      },
      [&] {
        GstElement* f = gst_element_factory_make("fakesink", nullptr);
        // Without clock sync the floor runs as fast as it can, like the sink with Pacing off;
        // synced, 250 frames at 25 fps would take about 10 s a run.
        g_object_set(f, "sync", FALSE, nullptr);
        floorEnded += RunToEos(f);
      });
  CheckWork(State, ended == int64_t(State.iterations()) && player.Frames == frames, "the sink did not render every frame to the end");
  CheckWork(State, floorEnded == int64_t(State.iterations()), "the fakesink run did not end");
  State.counters["frames"] = benchmark::Counter(double(frames));
  State.counters["frames_seen"] = benchmark::Counter(double(player.Frames));
}
BENCHMARK(BM_SinkAgainstFakesink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

struct TOwner : IQMT_MultibufferOwner<TQMT_VideoFrameData> {
  // Allocates only into an empty slot, so a repeated call keeps the existing frame. FreeFrameData
  // nulls the pointer, so a freed slot gets a new frame next time.
  HRESULT InitializeFrameData(TQMT_VideoFrameData*& D, bool) override {
    if (!D) D = new TQMT_VideoFrameData;
    return S_OK;
  }
  void FreeFrameData(TQMT_VideoFrameData*& D) override {
    delete D;
    D = nullptr;
  }
  bool Multibuffer_IsFillingStartToEndPosition() override { return false; }
  int64_t Multibuffer_ClearHalfBuffer() override { return 0; }
  int64_t FrameBytes() override { return 1; }
  QString Name() override { return QString(); }
};

void BM_FindAgainstLowerBound(benchmark::State& State) {
  TOwner owner;
  TQMT_MF_MultibufferSampleList list(&owner);
  list.SetNumSamplesTotalSoll(1000);
  std::vector<int64_t> times;
  for (int i = 0; i < 1000; ++i) {
    // Ascending times from 0 to 399'600'000, so the vector is sorted as std::lower_bound requires.
    const int64_t t = int64_t(i) * 400'000;
    times.push_back(t);
    int32_t idx = 0;
    TQMT_MF_MultibufferSampleList::TSample* s = nullptr;
    list.Find(t, true, idx, s, nullptr, nullptr);
  }
  // The fixed seed gives every run the same queries.
  std::mt19937 rng(7);
  std::vector<int64_t> queries(1024);
  // Values up to 399'999'999 can fall after the last time; lower_bound then returns 1000 and the
  // expected index is 999.
  for (int64_t& q : queries) q = int64_t(rng() % 400'000'000u);
  size_t qi = 0;
  int64_t reads = 0, sink = 0;
  // held 1: the reads as the render thread makes them, inside the list's lock it holds for the
  // frame; held 0: each read takes the lock itself.
  const bool held = State.range(0) != 0;
  RunAgainstFloor(
      State,
      [&] {
        // The list itself is the lockable object. Deferred, the lock stays untaken for held 0; for
        // held 1 it spans all 256 reads and is released when the lambda returns.
        std::unique_lock l(list, std::defer_lock);
        if (held) l.lock();
        for (int k = 0; k < 256; ++k) {
          int32_t idx = 0;
          TQMT_MF_MultibufferSampleList::TSample* s = nullptr;
          list.Find(queries[(qi + size_t(k)) & 1023], false, idx, s, nullptr, nullptr);
          sink += idx;
        }
        reads += 256;
      },
      [&] {
        for (int k = 0; k < 256; ++k)
          sink +=
              std::lower_bound(times.begin(), times.end(), queries[(qi + size_t(k)) & 1023]) - times.begin();
        // Only the floor moves the window on, and the mask wraps it after four passes, which works
        // because 1024 is a power of two.
        qi += 256;
      });
  benchmark::DoNotOptimize(sink);
  // Each read names the sample before the first at or after its time, as lower_bound finds it.
  bool same = true;
  for (int64_t q : queries) {
    int32_t idx = 0;
    TQMT_MF_MultibufferSampleList::TSample* s = nullptr;
    list.Find(q, false, idx, s, nullptr, nullptr);
    const int32_t bound = int32_t(std::lower_bound(times.begin(), times.end(), q) - times.begin());
    // For q = 1'000'000 the bound is 3 (1'200'000) and the index 2. An exact hit on 800'000 has
    // bound 2 and index 1, and q = 0 is clamped to 0.
    same = same && s && idx == std::max(bound - 1, 0);
  }
  CheckWork(State, same, "a read found another sample than lower_bound");
  State.counters["reads"] = benchmark::Counter(double(reads));
}
BENCHMARK(BM_FindAgainstLowerBound)->UseManualTime()->ArgName("held")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
