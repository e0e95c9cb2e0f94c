// The wave track's hot paths next to their floors: painting a 1920-pixel track of 50 wave
// references and 20 volume points against a bare QPainter drawing the same columns, and mixing
// 8 wave references with 20 points over 60 s offline against a bare GStreamer decode of the
// same sources (the decoding floor); the mix also reports its real-time factor.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio/WaveDatei.h"
#include "audio/WaveMixer.h"
#include "audio_tracks/TrackbounceToWave.h"
#include "audio_tracks/WaveSpurControl.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "core/Global_StartupManager_State.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/MehrSpur_Component.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kSec = 10'000'000;

QTemporaryDir& Dir() {
  static QTemporaryDir d;
  return d;
}

// A stereo sine file written by the wave document itself.
QString MakeWave(const QString& Name, int32_t Rate, double Seconds) {
  const QString path = Dir().path() + QLatin1Char('/') + Name;
  TGlobalWaveDateiManager list;
  TWaveDatei d(&list);
  if (!d.CreateWaveDatei(path, 2, Rate, true)) return QString();
  d.SetWaveDateiName(path);
  const int32_t frames = int32_t(Rate * Seconds);
  std::vector<int16_t> block(size_t(Rate) * 2);
  for (int32_t at = 0; at < frames; at += Rate) {
    const int32_t n = std::min(Rate, frames - at);
    for (int32_t i = 0; i < n; ++i)
      block[size_t(i) * 2] = block[size_t(i) * 2 + 1] = int16_t(12000 * std::sin(double(at + i) * 0.05));
    d.WriteSamples(at, n, block.data(), n * 4);
  }
  d.CloseFiles();
  return path;
}

struct TBenchProject : ITimelineProject {
  TCommandListmanager Store{nullptr};
  TCommandListmanager* CommandListManager() override { return &Store; }
  int64_t ProjektLength() override { return 600 * kSec; }
};

void Fill(TCommandListmanager& S, int32_t Commands, int32_t Addresses, int32_t Points, const QString& File,
          int64_t Span, std::vector<TWaveReferenceCommand*>* Made = nullptr) {
  {
    const TStoreAccess access(&S, true);
    const int64_t step = Span / Commands;
    for (int32_t i = 0; i < Commands; ++i) {
      auto* w = TCustomCommand::CreateCommand<TWaveReferenceCommand>(&S);
      w->SetAddress(i % Addresses);
      w->SetStartZeit(Addresses > 1 ? 0 : i * step);
      w->SetDauer(Addresses > 1 ? Span : step - kSec / 10);
      w->SetWaveDateiName(File);
      w->SetFadeIn(kSec / 5);
      w->SetFadeOut(kSec / 5);
      if (Made) Made->push_back(w);
    }
    for (int32_t i = 0; i < Points; ++i) {
      auto* p = TCustomCommand::CreateCommand<TWaveVolumeCommand>(&S);
      p->SetAddress(0);
      p->SetStartZeit(i * (Span / Points));
      p->SetVolumeL(i % 2 == 0 ? 1024 : 400);
      p->SetVolumeR(i % 2 == 0 ? 800 : 1024);
    }
  }
}

void BM_PaintTrack1920(benchmark::State& State) {
  CreateGlobalSyncThreadAccessManager();
  RegisterWaveTrackClasses();
  WaveDateiManager_StartUp();
  const QString file = MakeWave(QStringLiteral("paint.wav"), 48000, 10.0);
  auto project = std::make_unique<TBenchProject>();
  Fill(project->Store, 50, 1, 20, file, 500 * kSec);
  auto timeline = std::make_unique<TMehrSpurControl>();
  timeline->resize(2400, 300);
  timeline->SetProject(project.get());
  TCustomSpurControl* track = timeline->AddTrack(-1, TWaveSpurControl::StaticClass(), false, true);
  timeline->show();
  QApplication::processEvents();
  timeline->resize(2400 + 1920 - track->width(), 300);
  QApplication::processEvents();
  timeline->SetPositionBereich(0, 500 * kSec);
  QImage image(track->size(), QImage::Format_ARGB32_Premultiplied);
  const int w = track->width(), h = track->height();
  RunAgainstFloor(
      State,
      [&] {
        QPainter p(&image);
        track->RenderTrack(&p, track->rect());
      },
      [&] {
        // The same columns drawn bare: a body, a peak line per column and the envelope.
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(0x20, 0x50, 0x60));
        p.setPen(QColor(0x60, 0xD0, 0xE0));
        QPolygon envelope;
        for (int x = 0; x < w; ++x) {
          const int a = int(h / 4 * std::fabs(std::sin(x * 0.05)));
          p.drawLine(x, h / 4 - a, x, h / 4 + a);
          p.drawLine(x, 3 * h / 4 - a, x, 3 * h / 4 + a);
          envelope << QPoint(x, (x * 7) % h);
        }
        p.setPen(QColor(0xFF, 0xE0, 0x40));
        p.drawPolyline(envelope);
      });
  State.counters["track_px"] = double(w);
  CheckWork(State, track->LastPaint_CommandsPainted >= 50, "the track did not paint its wave references");
  timeline.reset();
  project.reset();
  WaveDateiManager_ShutDown();
}

// filesrc ! decodebin ! appsink, pulled to the end; false when it ended in an error or a
// sample took over 30 s.
bool BareDecode(const QString& File) {
  static const bool init = [] {
    gst_init(nullptr, nullptr);
    return true;
  }();
  (void)init;
  const QByteArray d =
      (QStringLiteral("filesrc location=\"") + File + QStringLiteral("\" ! decodebin ! appsink name=s sync=false")).toUtf8();
  const gstown::TElement p(gstown::Sink, gst_parse_launch(d.constData(), nullptr));
  const gstown::TElement s(gstown::Adopt, gst_bin_get_by_name(GST_BIN(p.get()), "s"));
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  while (const gstown::TSample x{gstown::Adopt, gst_app_sink_try_pull_sample(GST_APP_SINK(s.get()), 30 * GST_SECOND)}) {
  }
  const bool ended = gst_app_sink_is_eos(GST_APP_SINK(s.get()));
  gst_element_set_state(p.get(), GST_STATE_NULL);
  return ended;
}

// 8 wave references on 8 addresses and 20 volume points over 60 s of a 48 kHz source written
// as Name, for a 16-bit stereo mixer at 48 kHz set to 1:1 channels. Gives the source's path.
QString PrepareOfflineMix(const QString& Name, TCommandListmanager& Store, TWaveMixer& Mixer) {
  // The mixer's scheduler gives no readers before the program runs or while it closes (the paint
  // bench's timeline leaves the closing flag set).
  ProgramNotRunning = false;
  ProgramClosing = false;
  CreateGlobalSyncThreadAccessManager();
  RegisterWaveCommandClasses();
  const QString file = MakeWave(Name, 48000, 60.0);
  std::vector<TWaveReferenceCommand*> made;
  Fill(Store, 8, 8, 20, file, 60 * kSec, &made);
  // The references know their source's streams, as a project's do once its readers looked: a
  // description without them differs from its reader's copy, and every pass would reload it.
  for (TWaveReferenceCommand* w : made) w->StreamingMediaData_Force_CheckForUpdate();
  TWaveMixerSettings s;
  s.SampleRate = 48000;
  s.Channels = 2;
  s.BitsPerSampleFormat = abps16bitInt;
  s.BlockSizeMS = 500;
  Mixer.SetSettings(s);
  // The channel modes are kept across runs: start from 1:1.
  TQMT_AudioChannelMixerFactors one;
  AudioChannelMixerFactors_Make_OneToOne(&one);
  for (int32_t i = 0; i < 4; ++i) {
    Mixer.SetAudioChannelModeForWavePlayerNr(i, acmmOneToOne);
    Mixer.SetAudioChannelMixerFactors_UserForWavePlayerNr(i, one);
  }
  return file;
}

void BM_OfflineMix8Commands20Points60s(benchmark::State& State) {
  TCommandListmanager store(nullptr);
  TWaveMixer mixer(nullptr);
  const QString file = PrepareOfflineMix(QStringLiteral("mix.wav"), store, mixer);
  // GStreamer as the program has it from its start: initialised, its decoding plugins loaded.
  // Else the first mix pays for both and the floor's decodes after it have them free.
  if (!BareDecode(file)) return State.SkipWithError("a bare decode did not reach the end");
  const int32_t frames = 24000;
  std::vector<uint8_t> out(size_t(frames) * 4);
  double mixSeconds = 0;
  int64_t runs = 0, filled = 0, blocks = 0, loud = 0, decoded = 0;
  RunAgainstFloor(
      State,
      [&] {
        const auto t0 = std::chrono::steady_clock::now();
        if (!mixer.UpdateStreams(&store, 0, ++runs)) State.SkipWithError("the mixer gave no readers");
        for (int32_t i = 0; i < mixer.AudioStreamReaderManager()->StreamCount(); ++i)
          mixer.AudioStreamReaderManager()->GetStream(i)->WaitForGraphReady(20000);
        mixer.SetPlayPosition(0);
        {
          const TStoreAccess access(&store, false);
          for (int64_t from = 0; from < 60 * kSec; from += kSec / 2) {
            int32_t samples = 0, bytes = 0;
            bool loop = false;
            mixer.ResetFillWaveDataSuccessfull(0);
            mixer.FillWaveDataBlock(nullptr, out.data(), int32_t(out.size()), 0, 0, samples, bytes, loop, from == 0, true,
                                    false);
            ++blocks;
            filled += mixer.FillWaveDataSuccessfull(0);
            loud += *reinterpret_cast<const int16_t*>(out.data() + out.size() / 2) != 0;
          }
        }
        mixSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      },
      [&] {
        for (int i = 0; i < 8; ++i) decoded += BareDecode(file);
      });
  CheckWork(State, decoded == 8 * int64_t(State.iterations()), "a bare decode did not reach the end");
  if (mixSeconds > 0) State.counters["realtime_x"] = 60.0 * double(runs) / mixSeconds;
  // A second floor where sox is installed: its mix of the same eight files, written nowhere.
  const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
  if (!sox.isEmpty() && runs > 0) {
    QStringList args{QStringLiteral("-m")};
    for (int i = 0; i < 8; ++i) args << file;
    args << QStringLiteral("-n");
    QProcess p;
    const auto t0 = std::chrono::steady_clock::now();
    p.start(sox, args);
    const bool ran = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const double soxSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (ran && soxSeconds > 0) {
      State.counters["sox_ms"] = soxSeconds * 1e3;
      State.counters["ratio_sox"] = mixSeconds / double(runs) / soxSeconds;
    }
  }
  if (filled == 0) State.SkipWithError("the mixer filled no block");
  else if (filled < blocks) State.SkipWithError("the mixer left blocks incomplete");
  State.counters["blocks_filled"] = blocks > 0 ? double(filled) / double(blocks) : 0;
  State.counters["blocks_sounding"] = blocks > 0 ? double(loud) / double(blocks) : 0;
}


// The wave export of 60 s of 8 references and 20 points into a 16-bit stereo file (the dialog's
// one-second settling wait left out) against the mixer's fill of the same area, in the export's
// blocks, into memory.
constexpr int64_t kFrames60s = 60LL * 48000;

void BM_Bounce60s8CommandsIntoAFile(benchmark::State& State) {
  TCommandListmanager store(nullptr);
  TWaveMixer mixer(nullptr);
  PrepareOfflineMix(QStringLiteral("bounce_source.wav"), store, mixer);
  int64_t runs = 0, bounced = 0, mixed = 0;
  const auto ready = [&] {
    if (!mixer.UpdateStreams(&store, 0, ++runs)) State.SkipWithError("the mixer gave no readers");
    for (int32_t i = 0; i < mixer.AudioStreamReaderManager()->StreamCount(); ++i)
      mixer.AudioStreamReaderManager()->GetStream(i)->WaitForGraphReady(20000);
  };
  const QString out = Dir().path() + QStringLiteral("/bounced.wav");
  TGlobalWaveDateiManager files;
  const int32_t perBlock = TrackbounceBlockFrames(4, 48000);
  std::vector<uint8_t> block(size_t(perBlock) * 4);
  // The readers are made and loaded once; both sides seek to the area's start themselves.
  ready();
  RunAgainstFloor(
      State,
      [&] {
        TWaveDatei d(&files);
        if (!d.CreateWaveDatei(out, 2, 48000, true)) State.SkipWithError("no destination file");
        TTrackbounceJob job;
        job.From = 0;
        job.To = 60 * kSec;
        TTrackbounceResult r;
        {
          const TStoreAccess access(&store, false);
          r = TrackbounceToWaveFile(mixer, d, job);
        }
        if (!r.Ok) State.SkipWithError(r.Error.toStdString().c_str());
        d.CloseFiles();
        // What the file holds past its header, in 4-byte frames.
        const int64_t written = (QFileInfo(out).size() - 44) / 4;
        if (r.Frames != kFrames60s || written < kFrames60s) State.SkipWithError("the bounce did not write every frame");
        bounced += r.Frames;
      },
      [&] {
        mixer.SetPlayPosition(0);
        const TStoreAccess access(&store, false);
        bool first = true;
        for (int64_t left = kFrames60s; left > 0;) {
          const int32_t frames = int32_t(std::min<int64_t>(left, perBlock));
          int32_t samples = 0, bytes = 0;
          bool loop = false;
          mixer.ResetFillWaveDataSuccessfull(0);
          mixer.FillWaveDataBlock(nullptr, block.data(), frames * 4, 0, 0, samples, bytes, loop, first, true, false);
          first = false;
          if (samples <= 0) break;
          left -= samples;
          mixed += samples;
        }
      });
  State.counters["frames_bounced"] = double(bounced);
  State.counters["frames_mixed"] = double(mixed);
  if (mixed != kFrames60s * int64_t(State.iterations())) State.SkipWithError("the floor's fill did not mix every frame");
}

}  // namespace

BENCHMARK(BM_PaintTrack1920)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfflineMix8Commands20Points60s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bounce60s8CommandsIntoAFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
