// Exporting 10 s at 640 x 360, 25 fps, H264/AAC through the export run with the memory engine's
// frames and blocks, against its floor in the same iteration: the same frames and blocks pushed
// from memory through the bare writer pipeline.

#include "BenchFloor.h"
#include "export/ExportMemoryEngine.h"  // tests/export

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Global_StartupManager_State.h"
#include "export/Export_Run.h"
#include "export/Export_SinkWriter.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace exporttest;

constexpr int kW640 = 640, kH360 = 360, kSeconds = 10, kFps = 25;
constexpr int kFrames = kSeconds * kFps + 1;  // the frame at the area's end is written too
constexpr int kBlockFrames = kRate * 96 / 1000;

// The dialog's side of a bench run: nothing to pump, nobody breaks.
class TNoDialog final : public IExportRunHost {
 public:
  void PumpMessages() override {}
  bool BreakRequested() override { return false; }
};

// The same frames and blocks through the writer alone.
void BarePipeline(const QString& File, const std::vector<uint8_t>& Frame) {
  TExport_SinkWriter w(File);
  TExportVideoStream v;
  v.Subtype = QStringLiteral("H264");
  v.Width = kW640;
  v.Height = kH360;
  v.FpsNumerator = kFps * 100;
  v.FpsDenominator = 100;
  v.SourceFormat = kExportSource_BGRA;
  TExportAudioStream a;
  a.Subtype = QStringLiteral("AAC");
  if (w.AddStream_Audio(a) < 0 || w.AddStream_Video(v) < 0 || w.BeginWriting() < 0) return;
  int64_t audioFrame = 0;
  for (int i = 0; i < kFrames; ++i) {
    const int64_t t = int64_t(i) * Sec / kFps;
    while (audioFrame < int64_t(kSeconds) * kRate && audioFrame * Sec / kRate <= t) {
      const int n = int(std::min<int64_t>(kBlockFrames, int64_t(kSeconds) * kRate - audioFrame));
      const std::vector<uint8_t> tone = MakeTone(n, audioFrame);
      w.DeliverAudioSample(tone.data(), tone.size(), audioFrame * Sec / kRate);
      audioFrame += n;
    }
    while (w.VideoQueuedFrames() > 32) QCoreApplication::processEvents();
    w.DeliverVideoSample(Frame.data(), Frame.size(), t, Sec / kFps);
  }
  w.Finalize(60000);
}

// One run of the area into a fresh writer, as GO makes it.
int RunOnce(IExportRunEngine& Engine, const QString& File) {
  TExport_SinkWriter w(File);
  TExportVideoStream v;
  v.Subtype = QStringLiteral("H264");
  v.Width = kW640;
  v.Height = kH360;
  v.FpsNumerator = kFps * 100;
  v.FpsDenominator = 100;
  v.SourceFormat = kExportSource_BGRA;
  TExportAudioStream a;
  a.Subtype = QStringLiteral("AAC");
  if (w.AddStream_Audio(a) < 0 || w.AddStream_Video(v) < 0 || w.BeginWriting() < 0) return 0;
  TExportSinkWriterOutput out(w);
  TNoDialog host;
  TExportRun run(Engine, out, host, TExportRunStyle::SinkWriter());
  TExportRunSetup u;
  u.Stop = kSeconds * Sec;
  u.FPS = kFps;
  u.Width = kW640;
  u.Height = kH360;
  u.Format = kExportSource_BGRA;
  u.Flip = true;
  u.Video = u.Audio = true;
  u.Output = Engine.MixerFormat().Format;
  u.Output.wFormatTag = 1;
  u.Output.cbSize = 0;
  u.OutputBytes = size_t(kBlockFrames) * 4;
  Engine.SetVisualPosition(0);
  bool stepping = false;
  run.Execute(u, stepping);
  Engine.SetFrameStepping(false);
  if (run.UserBreak || FAILED(run.Finish(60000))) return 0;
  return run.Progress().Frames;
}

void BM_ExportRun_H264_AAC_10s(benchmark::State& State) {
  QTemporaryDir dir;
  if (!ExportHasVideoEncoder(QStringLiteral("H264")) || !ExportHasAudioEncoder(QStringLiteral("AAC"))) {
    State.SkipWithError("no H264/AAC encoder: run scripts/install-deps.sh");
    return;
  }
  const QString runFile = dir.filePath(QStringLiteral("run.mp4")), bareFile = dir.filePath(QStringLiteral("bare.mp4"));
  const std::vector<uint8_t> frame = MakeFrame(kExportSource_BGRA, kW640, kH360);
  int frames = 0;
  RunAgainstFloor(
      State,
      [&] {
        TMemoryExportEngine engine;
        const int n = RunOnce(engine, runFile);
        if (n != kFrames) State.SkipWithError("the run did not write every frame");
        frames += n;
      },
      [&] { BarePipeline(bareFile, frame); },
      [&] {
        QFile::remove(runFile);
        QFile::remove(bareFile);
      });
  State.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  State.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportRun_H264_AAC_10s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ProgramNotRunning = false;  // else the run stops at once, as on the program's way out
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
