// The recorder's capture callback for one 100 ms block (stereo 44100 Hz, 17640 bytes) next to a
// bare memcpy of the same bytes, counting the allocations the callback makes (it must make none).
// Floor 0 copies into one buffer that stays in the cache; floor 1 copies into 30 buffers in turn,
// as the callback fills the 30 blocks of its ring (the same cache misses, nothing else).
// Then the data thread's handling of one such block by the wave editor (its recording handler
// writes it into the file) next to the file's WriteSamples of the same frames alone.

#include "BenchFloor.h"
#include "BenchHome.h"
#include "BenchRunner.h"

#include "audio/WaveDatei.h"
#include "audio/WaveFileFormat.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/WaveEditControl.h"
#include "audio_tracks/WaveRecorder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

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
  // Every captured block reached the owner (the data thread may take the last ones later).
  const int64_t captured = int64_t(State.iterations());
  CheckWork(State, WaitUntil([&] { return handled.load() >= captured; }, [&] { recorder.HandleBlocks(); }),
            "a captured block never reached its owner");
  CheckWork(State, recorder.NumFehler() == 0, "a block found the ring full");
  recorder.SetStatus(msStopped);
  State.counters["bytes"] = bytes;
  State.counters["allocations"] = double(allocations);
  State.counters["blocks_handled"] = double(handled.load());
  State.counters["queue_empty"] = recorder.NumFehler();
  State.SetBytesProcessed(State.iterations() * bytes);
}
BENCHMARK(BM_CaptureBlock)->ArgName("ring_floor")->Arg(0)->Arg(1)->UseManualTime();

void BM_BlockWithWriteSamples(benchmark::State& State) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("take.wav"));
  {
    const std::vector<uint8_t> h = MakeWaveHeader(MakePcm16Format(2, 44100), 44100 * 4);
    QFile f(name);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(reinterpret_cast<const char*>(h.data()), qint64(h.size()));
    f.resize(qint64(h.size()) + 44100 * 4);
  }
  TFormWaveEditor form;
  form.FormCreate(&form);
  form.Sheet_Open(name);
  TWaveEditControl* c = form.AssignedWaveEditControl();
  TWaveDatei* d = c != nullptr ? c->WaveDatei() : nullptr;
  if (d == nullptr) {
    State.SkipWithError("the take did not open");
    return;
  }
  TWaveRecorder& recorder = *form.WaveRecorder;
  recorder.SetBlockAnzahl(30);
  recorder.SetBlockSizeMS(100);
  recorder.PrepareWithoutDevice();
  // The editor's own handler; counted when the benchmark's thread ran it (the data thread may
  // look first, then the time is lost to the figure, not added).
  const QThread* self = QThread::currentThread();
  int64_t here = 0, handled = 0;
  auto handler = recorder.FlushWaveDataBlockProc;
  recorder.FlushWaveDataBlockProc = [&](TWaveRecorder* R, void* Data, int32_t& Size) {
    ++handled;
    if (QThread::currentThread() == self) ++here;
    handler(R, Data, Size);
  };
  recorder.SetStatus(msRecording);
  const int32_t bytes = recorder.BlockSize();
  const int32_t frames = bytes / 4;
  std::vector<uint8_t> input(static_cast<size_t>(bytes), 5);
  int64_t written = 0;
  RunAgainstFloor(
      State,
      [&] {
        form.FileSamplePosition = 0;
        recorder.Capture(input.data(), bytes);
        recorder.HandleBlocks();
      },
      [&] { written += d->WriteSamples(0, frames, input.data(), bytes); },
      // The redraw the handler queued for the main thread.
      [&] { QCoreApplication::processEvents(); });
  const int64_t captured = int64_t(State.iterations());
  CheckWork(State, WaitUntil([&] { return handled >= captured; }, [&] {
              recorder.HandleBlocks();
              QCoreApplication::processEvents();
            }),
            "a captured block never reached the editor");
  CheckWork(State, written == captured * frames, "a plain write failed");
  recorder.SetStatus(msStopped);
  State.counters["bytes"] = bytes;
  State.counters["blocks_handled"] = double(handled);
  State.counters["handled_on_bench_thread"] = double(here);
  State.SetBytesProcessed(State.iterations() * bytes);
}
BENCHMARK(BM_BlockWithWriteSamples)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir home;
  UseBenchHome(home.path());
  QApplication app(argc, argv);
  WaveDateiManager_StartUp();
  const int result = RunBenchmarks(argc, argv);
  WaveDateiManager_ShutDown();
  return result;
}
