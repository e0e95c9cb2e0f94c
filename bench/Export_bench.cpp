// Exporting 10 s at 640 x 360, 25 fps, H264/AAC through the export run with the memory engine's
// frames and blocks, against its floor in the same iteration: the same frames and blocks pushed
// from memory through the bare writer pipeline.

#include "BenchFloor.h"
#include "BenchRenderer.h"
#include "BenchRunner.h"
#include "export/ExportMemoryEngine.h"  // tests/export

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Global_StartupManager_State.h"
#include "export/Export_Run.h"
#include "export/Export_SinkWriter.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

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
  void Information(const QString& Line) override { Lines << Line; }
  QStringList Lines;  // why a run broke
};

// The writer's H264/AAC streams at the bench's size, writing.
bool BeginWriting(TExport_SinkWriter& W) {
  TExportVideoStream v;
  v.Subtype = QStringLiteral("H264");
  v.Width = kW640;
  v.Height = kH360;
  v.FpsNumerator = kFps * 100;
  v.FpsDenominator = 100;
  v.SourceFormat = kExportSource_BGRA;
  TExportAudioStream a;
  a.Subtype = QStringLiteral("AAC");
  return W.AddStream_Audio(a) >= 0 && W.AddStream_Video(v) >= 0 && W.BeginWriting() >= 0;
}

// The same frames and blocks through the writer alone; false when the writer did not take them
// (its queue stayed full for 30 s) or did not finish the file.
bool BarePipeline(const QString& File, const std::vector<uint8_t>& Frame) {
  TExport_SinkWriter w(File);
  if (!BeginWriting(w)) return false;
  int64_t audioFrame = 0;
  for (int i = 0; i < kFrames; ++i) {
    const int64_t t = int64_t(i) * Sec / kFps;
    while (audioFrame < int64_t(kSeconds) * kRate && audioFrame * Sec / kRate <= t) {
      const int n = int(std::min<int64_t>(kBlockFrames, int64_t(kSeconds) * kRate - audioFrame));
      const std::vector<uint8_t> tone = MakeTone(n, audioFrame);
      w.DeliverAudioSample(tone.data(), tone.size(), audioFrame * Sec / kRate);
      audioFrame += n;
    }
    if (!WaitUntil([&] { return w.VideoQueuedFrames() <= 32; }, [] { QCoreApplication::processEvents(); })) return false;
    w.DeliverVideoSample(Frame.data(), Frame.size(), t, Sec / kFps);
  }
  return SUCCEEDED(w.Finalize(60000));
}

// One run of the area into a fresh writer, as GO makes it.
int RunOnce(IExportRunEngine& Engine, const QString& File) {
  TExport_SinkWriter w(File);
  if (!BeginWriting(w)) return 0;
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
  if (run.UserBreak || FAILED(run.Finish(60000))) {
    fprintf(stderr, "run broke after %d frames: %s\n", run.Progress().Frames, qPrintable(host.Lines.join(QLatin1Char('|'))));
    return 0;
  }
  return run.Progress().Frames;
}

// Runs against the bare pipeline in every iteration, the run's engine made anew for each.
void AgainstTheBarePipeline(benchmark::State& State, const std::function<std::unique_ptr<IExportRunEngine>()>& MakeEngine) {
  QTemporaryDir dir;
  const QString runFile = dir.filePath(QStringLiteral("run.mp4")), bareFile = dir.filePath(QStringLiteral("bare.mp4"));
  const std::vector<uint8_t> frame = MakeFrame(kExportSource_BGRA, kW640, kH360);
  int frames = 0;
  bool bare = true;
  RunAgainstFloor(
      State,
      [&] {
        const std::unique_ptr<IExportRunEngine> engine = MakeEngine();
        const int n = RunOnce(*engine, runFile);
        if (n != kFrames) State.SkipWithError("the run did not write every frame");
        frames += n;
      },
      [&] { bare = BarePipeline(bareFile, frame); },
      [&] {
        CheckWork(State, bare, "the bare pipeline did not write its file");
        QFile::remove(runFile);
        QFile::remove(bareFile);
      });
  State.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  State.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

bool HasEncoders(benchmark::State& State) {
  if (ExportHasVideoEncoder(QStringLiteral("H264")) && ExportHasAudioEncoder(QStringLiteral("AAC"))) return true;
  State.SkipWithError("no H264/AAC encoder: run scripts/install-deps.sh");
  return false;
}

void BM_ExportRun_H264_AAC_10s(benchmark::State& State) {
  if (!HasEncoders(State)) return;
  AgainstTheBarePipeline(State, [] { return std::make_unique<TMemoryExportEngine>(); });
}
BENCHMARK(BM_ExportRun_H264_AAC_10s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The memory engine's blocks, but each frame drawn by an offscreen renderer on this thread (the
// render thread idle) at the export's size and read back as the program reads it.
class TRendererEngine final : public TMemoryExportEngine {
 public:
  TRendererEngine(TQMT_D3D_Renderer& Renderer, benchmark::State& State) : R(Renderer), S(State) {}
  bool HasRenderer() override { return true; }
  void SetFrameStepping(bool On) override { FStepping = On; }
  void SetVisualPosition(int64_t P) override {
    TMemoryExportEngine::SetVisualPosition(P);
    FAt = P;
  }
  bool WaitForRendererUpdated(uint32_t) override {
    if (!FStepping) return false;
    if (!FDrawn) {
      DriveFrame(R, S, [&] { RenderEveryHead(R); });
      FDrawnAt = FAt;
      FDrawn = true;
    }
    return true;
  }
  TExportRenderedFrame RenderedFrame() override { return {int64_t(R.RenderFrameNr.load()), FDrawnAt, true}; }
  bool ReadFrame(int32_t Width, int32_t Height, int32_t Format, bool Flip, std::vector<uint8_t>& Data) override {
    return FReadBack.Read(&R, Width, Height, Format, Flip, Data);
  }
  void ReleaseRenderer() override { FDrawn = false; }

 private:
  TQMT_D3D_Renderer& R;
  benchmark::State& S;
  TExportRendererReadBack FReadBack;
  bool FStepping = false, FDrawn = false;
  int64_t FAt = 0, FDrawnAt = -1;
};

// The same run with its frames from the renderer on this machine's device (lavapipe here), next
// to the same floor; reported without a goal.
void BM_ExportRun_H264_AAC_10s_Renderer(benchmark::State& State) {
  if (!HasEncoders(State)) return;
  TQMT_D3D_Renderer renderer(nullptr);
  renderer.SetIndependantBackbufferWidth(kW640);
  renderer.SetIndependantBackbufferHeight(kH360);
  renderer.SetUseIndependantBackbufferSize(true);
  StartIdle(renderer);
  if (!renderer.FRenderer_Initialized || !renderer.FD3D12_Device) {
    State.SkipWithError("no offscreen renderer");
    return;
  }
  // The scene's composition and the read-back's copy.
  TBaseTechniques base(renderer, {{&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget,
                                   &TQMT_D3D_Renderer::FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering},
                                  {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_Blur, &TQMT_D3D_Renderer::FD3D12_RootSignature_Quad}});
  if (!base) {
    State.SkipWithError("the base techniques did not compile");
    return;
  }
  AgainstTheBarePipeline(State, [&] { return std::make_unique<TRendererEngine>(renderer, State); });
}
BENCHMARK(BM_ExportRun_H264_AAC_10s_Renderer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ProgramNotRunning = false;  // else the run stops at once, as on the program's way out
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
