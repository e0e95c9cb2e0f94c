// The recorder's capture callback for one 100 ms block (stereo 44100 Hz, 17640 bytes) next to a
// bare memcpy of the same bytes, counting the allocations the callback makes (it must make none).
// Floor 0 copies into one buffer that stays in the cache; floor 1 copies into 30 buffers in turn,
// as the callback fills the 30 blocks of its ring (the same cache misses, nothing else).

#include "BenchFloor.h"

#include "audio_tracks/WaveRecorder.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::atomic<bool> g_Counting{false};
std::atomic<int64_t> g_Allocations{0};

}  // namespace

void* operator new(size_t Size) {
  if (g_Counting) ++g_Allocations;
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, size_t) noexcept { std::free(P); }

namespace {

void BM_CaptureBlock(benchmark::State& State) {
  TWaveRecorder recorder;
  recorder.SetBlockAnzahl(30);
  recorder.SetBlockSizeMS(100);
  std::atomic<int64_t> handled{0};
  // The owner takes every block, so it goes straight back into the ring.
  recorder.FlushWaveDataBlockProc = [&](TWaveRecorder*, void*, int32_t&) { ++handled; };
  recorder.PrepareWithoutDevice();
  recorder.SetStatus(msRecording);
  const int32_t bytes = recorder.BlockSize();
  std::vector<uint8_t> input(static_cast<size_t>(bytes), 3);
  const bool ringFloor = State.range(0) == 1;
  std::vector<std::vector<uint8_t>> copies(ringFloor ? 30 : 1, std::vector<uint8_t>(static_cast<size_t>(bytes), 1));
  size_t next = 0;
  int64_t allocations = 0;
  RunAgainstFloor(
      State,
      [&] {
        g_Allocations = 0;
        g_Counting = true;
        recorder.Capture(input.data(), bytes);
        g_Counting = false;
        allocations += g_Allocations;
      },
      [&] {
        std::vector<uint8_t>& copy = copies[next++ % copies.size()];
        std::memcpy(copy.data(), input.data(), size_t(bytes));
        benchmark::DoNotOptimize(copy.data());
      },
      // The block goes back into the ring here rather than after the data thread's next look.
      [&] { recorder.HandleBlocks(); });
  recorder.SetStatus(msStopped);
  State.counters["bytes"] = bytes;
  State.counters["allocations"] = double(allocations);
  State.counters["blocks_handled"] = double(handled.load());
  State.counters["queue_empty"] = recorder.NumFehler();
  State.SetBytesProcessed(State.iterations() * bytes);
}
BENCHMARK(BM_CaptureBlock)->ArgName("ring_floor")->Arg(0)->Arg(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
