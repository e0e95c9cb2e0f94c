// Exporting 10 s at 640 x 360, 25 fps, H264/AAC through the dialog's run, against the sum of its
// two floors in the same iteration: the area stepped and read back with every sample dropped, and
// the same frames and blocks pushed from memory through the bare writer pipeline.

#include "BenchFloor.h"
#include "export/ExportMemoryEngine.h"  // tests/export

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Global_StartupManager_State.h"
#include "export/Export_SinkWriter.h"
#include "export/Export_toAudioVideoFile_DLG.h"
#include "export/Export_toAudioVideoFile_Formats.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace exporttest;

constexpr int kW640 = 640, kH360 = 360, kSeconds = 10, kFps = 25;
constexpr int kFrames = kSeconds * kFps + 1;  // the frame at the area's end is written too
constexpr int kBlockFrames = kRate * 96 / 1000;

void Pick(QComboBox* Combo, std::span<const TMFSubMTFormatsArrayElement> Formats, const char* Name) {
  for (size_t i = 0; i < Formats.size(); ++i)
    if (qstrcmp(Formats[i].Name, Name) == 0) Combo->setCurrentIndex(int(i));
}

// The stepping alone: each frame read back and each block mixed, then dropped.
void SteppedAndDropped(TMemoryExportEngine& E) {
  std::vector<uint8_t> frame, block(size_t(kBlockFrames) * 4);
  E.SetFrameStepping(true);
  for (int i = 0; i < kFrames; ++i) {
    E.SetVisualPosition(int64_t(i) * Sec / kFps);
    E.ReadFrame(kW640, kH360, kExportSource_BGRA, true, frame);
    E.ReleaseRenderer();
    benchmark::DoNotOptimize(frame.data());
  }
  E.SetFrameStepping(false);
  int32_t frames = 0, bytes = 0;
  for (int64_t done = 0; done < int64_t(kSeconds) * kRate; done += frames)
    E.FillBlock(block.data(), int32_t(std::min<int64_t>(kBlockFrames, int64_t(kSeconds) * kRate - done)) * 4, done == 0,
                frames, bytes);
  benchmark::DoNotOptimize(block.data());
}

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

void BM_ExportRun_H264_AAC_10s(benchmark::State& State) {
  QTemporaryDir dir;
  SetGlobalSettingsFolder(dir.path() + QLatin1Char('/'), QStringLiteral("lumaVISO_bench"));
  ExportFolder = dir.path();
  AudioVideoExportPresetsFolder = dir.path() + QStringLiteral("/presets/");
  if (!ExportHasVideoEncoder(QStringLiteral("H264")) || !ExportHasAudioEncoder(QStringLiteral("AAC"))) {
    State.SkipWithError("no H264/AAC encoder: run scripts/install-deps.sh");
    return;
  }
  TForm_Export_toAudioVideoFile_DLG form;
  auto engine = std::make_unique<TMemoryExportEngine>();
  TMemoryExportEngine* e = engine.get();
  e->AreaStop = kSeconds * Sec;
  form.SetRunEngine(std::move(engine));
  form.ComboBox_VideoSize->setEditText(QStringLiteral("640 x 360"));
  form.MouseUpDownEdit_Framerate->setText(QStringLiteral("25"));
  form.AssignVideoSize();
  Pick(form.ComboBox_VideoCodec, ExportVideoFormats(), "H264");
  Pick(form.ComboBox_AudioCodec, ExportAudioFormats(), "AAC");
  form.ComboBox_SourceFormat->setCurrentIndex(0);
  form.ComboBox_FileExtension->setEditText(QStringLiteral(" Auto"));
  const QString runFile = dir.filePath(QStringLiteral("run.mp4")), bareFile = dir.filePath(QStringLiteral("bare.mp4"));
  TMemoryExportEngine floorEngine;
  const std::vector<uint8_t> frame = MakeFrame(kExportSource_BGRA, kW640, kH360);
  int frames = 0;
  RunAgainstFloor(
      State,
      [&] {
        form.Edit_Filename->setText(runFile);
        form.Button_OKClick();
        frames += form.FramesDelivered;
        if (form.FramesDelivered == 0) State.SkipWithError(form.Informations().join(QLatin1Char('|')).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString().c_str());
      },
      [&] {
        SteppedAndDropped(floorEngine);
        BarePipeline(bareFile, frame);
      },
      [&] {
        QFile::remove(runFile);
        QFile::remove(bareFile);
      });
  State.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  State.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  SetGlobalSettingsFolder(QString(), QString());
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
