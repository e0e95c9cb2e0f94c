// The audio engine's hot paths next to their floors: mixing eight prepared voices into one
// 500 ms block against a plain multiply-add of the same samples, decoding a 10-minute WAV as
// the fill asks against a bare GStreamer decode (and a raw read), and building its overview;
// the block fill of sixteen voices against the same multiply-add (and the block's length), the
// audio clock read against one program-clock call, and a player's full preparation against the
// offline fill of the same blocks.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "audio/QMT_AudioGraphicData.h"
#include "audio/QMT_AudioMixingRenderer.h"
#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio/WaveMixer.h"
#include "audio/XAudio2_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kSec = 10'000'000;

QTemporaryDir& Dir() {
  static QTemporaryDir d;
  return d;
}

// Stereo 16-bit noise; the samples are returned as well.
QString MakeWav(const QString& Name, uint32_t Rate, double Seconds, std::vector<int16_t>* Samples = nullptr) {
  const QString p = Dir().path() + QLatin1Char('/') + Name;
  const uint32_t frames = uint32_t(Rate * Seconds);
  std::vector<int16_t> s(size_t(frames) * 2);
  std::mt19937 gen(1);
  for (int16_t& v : s) v = int16_t(int32_t(gen() % 40000) - 20000);
  QByteArray w("RIFF");
  auto put32 = [&w](uint32_t v) { w.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&w](uint16_t v) { w.append(reinterpret_cast<const char*>(&v), 2); };
  put32(36 + frames * 4);
  w.append("WAVEfmt ");
  put32(16), put16(1), put16(2), put32(Rate), put32(Rate * 4), put16(4), put16(16);
  w.append("data");
  put32(frames * 4);
  w.append(reinterpret_cast<const char*>(s.data()), qsizetype(s.size() * 2));
  QFile f(p);
  if (f.open(QIODevice::WriteOnly)) f.write(w);
  if (Samples) *Samples = std::move(s);
  return p;
}

TWAVEFORMATEXTENSIBLE MixFormat(uint32_t Rate) {
  TWAVEFORMATEXTENSIBLE f{};
  f.Format.nChannels = 2;
  f.Format.nSamplesPerSec = Rate;
  f.Format.wBitsPerSample = 32;
  f.Format.nBlockAlign = 8;
  return f;
}

void MixVoices(benchmark::State& State, uint32_t SourceRate) {
  std::vector<int16_t> samples;
  const QString file = MakeWav(QStringLiteral("voice%1.wav").arg(SourceRate), SourceRate, 4.0, &samples);
  TQMT_AudioStreamReaderManager manager;
  std::vector<std::unique_ptr<TQMT_StreamingMediaDataObject>> descs;
  std::vector<TQMT_AudioStreamReader*> readers;
  for (int v = 0; v < 8; ++v) {
    auto d = std::make_unique<TQMT_StreamingMediaDataObject>();
    d->SetSourceName(file);
    d->SetAudioSourceIndex(0);
    d->SetStartPos(0);
    d->SetEndPos(4 * kSec);
    readers.push_back(manager.AddOrForceUpdateStream(true, attWave, 0, v + 1, d.get(), nullptr, 0, 0, 1));
    descs.push_back(std::move(d));
  }
  for (auto* r : readers) r->WaitForGraphReady(20000);
  const int32_t n = 24000;  // 500 ms at 48 kHz
  TMixBuffer block(n, 2);
  const TWAVEFORMATEXTENSIBLE fmt = MixFormat(48000);
  int64_t blocks = 0, mixed = 0;
  auto mix = [&] {
    for (auto* r : readers) r->Request_ReadSamplesAndMixIntoBuffer(0, kSec, kSec + kSec / 2, fmt, 0, nullptr);
    for (auto* r : readers) {
      ++blocks;
      if (r->WaitFor_ReadSamplesAndMixIntoBuffer(0, block.Frames(), 0, 1, fmt, n, 1.0, GetGlobalMSecClock() + 60000,
                                                 nullptr, nullptr, 40) > 0 &&
          !r->LastReadSamplesAndMixIntoBufferFailed(0))
        ++mixed;
    }
  };
  mix();  // warm: the readers hold the range now
  const int64_t first = int64_t(SourceRate);  // 1 s into the source
  // The floor takes the same frames: at another rate it resamples them by a plain linear loop
  // before the multiply-add (the program interpolates through four frames).
  const double step = double(SourceRate) / 48000.0;
  RunAgainstFloor(
      State, mix,
      [&] {
        const int16_t* src = samples.data() + first * 2;
        double* out = block.Frames()[0];
        constexpr double kScale = 0.5 / 32768.0;
        for (int v = 0; v < 8; ++v) {
          if (SourceRate == 48000) {
            for (int32_t i = 0; i < 2 * n; ++i) out[i] += double(src[i]) * kScale;
            continue;
          }
          for (int32_t i = 0; i < n; ++i) {
            const double x = double(i) * step;
            const int32_t k = int32_t(x);
            const double t = x - double(k);
            const int16_t* p = src + 2 * k;
            out[2 * i] += (double(p[0]) + double(p[2] - p[0]) * t) * kScale;
            out[2 * i + 1] += (double(p[1]) + double(p[3] - p[1]) * t) * kScale;
          }
        }
        benchmark::DoNotOptimize(block.At(0, 0));
      },
      [&] { block.Clear(); });
  State.counters["mixed_blocks"] = double(mixed);
  if (mixed != blocks) State.SkipWithError("a voice's block was not mixed");
}

void BM_Mix8Voices_48To48(benchmark::State& State) { MixVoices(State, 48000); }
void BM_Mix8Voices_44k1To48(benchmark::State& State) { MixVoices(State, 44100); }

const QString& TenMinutes() {
  static const QString f = MakeWav(QStringLiteral("ten.wav"), 48000, 600.0);
  return f;
}

// filesrc ! decodebin ! appsink, pulled to the end; false when it ended in an error or a
// sample took over 30 s.
bool BareDecode(const QString& File) {
  static const bool init = [] {
    gst_init(nullptr, nullptr);
    return true;
  }();
  (void)init;
  const QByteArray d = (QStringLiteral("filesrc location=\"") + File +
                        QStringLiteral("\" ! decodebin ! appsink name=s sync=false"))
                           .toUtf8();
  const gstown::TElement p(gstown::Sink, gst_parse_launch(d.constData(), nullptr));
  const gstown::TElement s(gstown::Adopt, gst_bin_get_by_name(GST_BIN(p.get()), "s"));
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  while (const gstown::TSample x{gstown::Adopt, gst_app_sink_try_pull_sample(GST_APP_SINK(s.get()), 30 * GST_SECOND)}) {
  }
  const bool ended = gst_app_sink_is_eos(GST_APP_SINK(s.get()));
  gst_element_set_state(p.get(), GST_STATE_NULL);
  return ended;
}

// Arg: whether the reader thread reads its bus (0 off, 1 on), for the cost of the drain.
void BM_DecodeTenMinutesAsTheFillAsks(benchmark::State& State) {
  SetReaderBusDrain(State.range(0) != 0);
  State.SetLabel(State.range(0) ? "bus drain on" : "bus drain off");
  const QString file = TenMinutes();
  const TWAVEFORMATEXTENSIBLE fmt = MixFormat(48000);
  TMixBuffer block(24000, 2);
  int64_t blocks = 0, decoded = 0;
  RunAgainstFloor(
      State,
      [&] {
        TQMT_AudioStreamReader r(nullptr, attNone, -1, -1, nullptr, false, file, 0);
        r.WaitForGraphReady(20000);
        // As the overview builder does: the source's span is its stream's duration.
        r.Own_StreamingMediaDataObject()->SetEndPos(600 * kSec);
        // Block after block of 500 ms, as the fill does: the reader asked, the mix buffer's two
        // channels cleared, the block mixed in.
        for (int64_t from = 0; from < 600 * kSec; from += kSec / 2) {
          const bool asked = r.Request_ReadSamplesAndMixIntoBuffer(0, from, from + kSec / 2, fmt, 0, nullptr);
          block.Clear();
          if (asked && r.WaitFor_ReadSamplesAndMixIntoBuffer(0, block.Frames(), 0, 1, fmt, 24000, 1.0,
                                                             GetGlobalMSecClock() + 60000, nullptr, nullptr, 40) > 0)
            ++blocks;
        }
      },
      [&] { decoded += BareDecode(file); });
  CheckWork(State, decoded == int64_t(State.iterations()), "a bare decode did not reach the end");
  // 1,200 blocks of 500 ms in ten minutes, each decoded and mixed.
  State.counters["blocks"] = double(blocks) / std::max<double>(1, double(State.iterations()));
  if (blocks != 1200 * int64_t(State.iterations())) State.SkipWithError("a block of the decode was not mixed");
  QFile raw(file);
  const auto t0 = std::chrono::steady_clock::now();
  if (raw.open(QIODevice::ReadOnly)) benchmark::DoNotOptimize(raw.readAll().size());
  State.counters["raw_read_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  SetReaderBusDrain(true);
}

void BM_BuildTenMinuteOverview(benchmark::State& State) {
  const QString file = TenMinutes();
  int64_t made = 0, decoded = 0;
  bool idle = true;
  RunAgainstFloor(
      State,
      [&] {
        QTemporaryDir cache;
        TQMT_AudioGraphicDataStreamReaderManager m(cache.path());
        TQMT_AudioGraphicDataStreamReader* o = nullptr;
        m.AddOrUpdateAudioGraphicDataStream(o, file, nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        idle = WaitUntil([&] { return m.Idle(); }, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
        if (o != nullptr && o->DataReady()) ++made;
        m.ReleaseAudioGraphicDataStream(o, nullptr);
      },
      [&] { decoded += BareDecode(file); },
      [&] { CheckWork(State, idle, "the overview's reader was still busy after 30 s"); });
  CheckWork(State, decoded == int64_t(State.iterations()), "a bare decode did not reach the end");
  if (made != int64_t(State.iterations())) State.SkipWithError("an overview was not made");
}

// A mixer as the bounce and the players use it: 48 kHz stereo 16-bit, 500 ms blocks, Voices
// sources from one 48 kHz file on wave address 0.
struct TBenchMixer {
  explicit TBenchMixer(int Voices, std::vector<int16_t>* Samples = nullptr) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    File = MakeWav(QStringLiteral("mixer%1.wav").arg(Voices), 48000, 6.0, Samples);
    Mixer = std::make_unique<TWaveMixer>(nullptr);
    TWaveMixerSettings s;
    s.SampleRate = 48000;
    s.Channels = 2;
    s.BlockSizeMS = 500;
    s.MainVolume = 1024;
    Mixer->SetSettings(s);
    for (int32_t i = 1; i < 4; ++i) Mixer->SetDevNAMEForWavePlayerNr(i, QString());
    for (int v = 0; v < Voices; ++v) {
      auto d = std::make_unique<TQMT_StreamingMediaDataObject>();
      d->SetSourceName(File);
      d->SetAudioSourceIndex(0);
      d->SetStartPos(0);
      d->SetEndPos(6 * kSec);
      Mixer->AudioStreamReaderManager()->AddOrForceUpdateStream(true, attWave, 0, v + 1, d.get(), nullptr, 0, 0, 1);
      Descs.push_back(std::move(d));
    }
    TQMT_AudioStreamReaderManager* m = Mixer->AudioStreamReaderManager();
    for (int32_t i = 0; i < m->StreamCount(); ++i) m->GetStream(i)->WaitForGraphReady(20000);
  }
  ~TBenchMixer() {
    Mixer.reset();
    Descs.clear();
  }
  // Bytes of blocks from From, in one call, as a full preparation asks for them.
  bool Fill(int64_t From, std::vector<uint8_t>& Out, bool Jump = true) {
    if (Jump) Mixer->SetPlayPosition(From);
    Mixer->ResetFillWaveDataSuccessfull(0);
    int32_t samples = 0, bytes = 0;
    bool loop = false;
    Mixer->FillWaveDataBlock(nullptr, Out.data(), int32_t(Out.size()), 0, 1, samples, bytes, loop, true, true, false);
    return Mixer->FillWaveDataSuccessfull(0);
  }
  QString File;
  std::unique_ptr<TWaveMixer> Mixer;
  std::vector<std::unique_ptr<TQMT_StreamingMediaDataObject>> Descs;
};

// One 500 ms block of sixteen voices through the mixer's fill (what FTimeForMixing measures);
// "block_fraction" is its share of the block's length (wanted: at most 0.1). Arg 0: the block as
// in play; 1: after a jump to it, which first waits for the scheduler's pass.
void BM_FillBlock16Voices(benchmark::State& State) {
  std::vector<int16_t> samples;
  TBenchMixer b(16, &samples);
  std::vector<uint8_t> out(96000);
  b.Fill(kSec, out);  // warm: the readers hold the range now
  TMixBuffer block(24000, 2);
  double total = 0;
  int64_t failed = 0;
  const bool jump = State.range(0) != 0;
  State.SetLabel(jump ? "after a jump" : "in play");
  RunAgainstFloor(
      State,
      [&] {
        const auto t0 = std::chrono::steady_clock::now();
        if (!b.Fill(kSec, out, jump)) ++failed;
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      },
      [&] {
        for (int v = 0; v < 16; ++v)
          for (int32_t i = 0; i < 24000; ++i)
            for (int c = 0; c < 2; ++c)
              block.At(i, c) += double(samples[size_t((48000 + i) * 2 + c)]) / 32768.0;
        benchmark::DoNotOptimize(block.At(0, 0));
      },
      [&] { block.Clear(); });
  if (State.iterations() > 0) State.counters["block_fraction"] = total / double(State.iterations()) / 0.5;
  if (failed > 0) State.SkipWithError("a fill did not succeed");
}

// The audio clock while player A plays on the dummy driver, read from the benchmark's thread,
// against one program-clock call (wanted: at most 3x).
void BM_AudioClockRead(benchmark::State& State) {
  TBenchMixer b(1);
  b.Mixer->SetStatus(msPlaying);
  constexpr int kReads = 100000;
  const int64_t before = b.Mixer->PlayPosition();
  RunAgainstFloor(
      State,
      [&] {
        for (int i = 0; i < kReads; ++i) benchmark::DoNotOptimize(b.Mixer->PlayPosition());
      },
      [&] {
        for (int i = 0; i < kReads; ++i) benchmark::DoNotOptimize(GetGlobalMSecClock());
      });
  State.counters["playing"] = b.Mixer->Status_Set() == msPlaying ? 1 : 0;
  // A playing clock moves on.
  CheckWork(State, b.Mixer->Status_Set() == msPlaying && b.Mixer->PlayPosition() > before, "the audio clock stood still while playing");
  b.Mixer->SetStatus(msStopped);
}

// Stopped -> paused: player A prepares its ring of 3 x 500 ms on its own thread, against the
// offline fill of the same 1.5 s in one call (wanted: at most 1.2x). A player fills only while
// the program runs, so the bench runs it as started; "bytes_filled" is what the player's
// preparations put into its ring per iteration, and a run in which they filled nothing fails.
void BM_FullPreparationThroughAPlayer(benchmark::State& State) {
  struct TRunning {
    const bool Was = ProgramNotRunning.exchange(false);
    ~TRunning() { ProgramNotRunning = Was; }
  } running;
  TBenchMixer b(4);
  std::vector<uint8_t> out(3 * 96000);
  b.Fill(kSec, out);
  b.Mixer->SetPlayPosition(kSec);
  b.Mixer->SetStatus(msPaused);  // binds the player and opens the engine once
  b.Mixer->SetStatus(msStopped);
  TXAudio2WavePlayer* a = b.Mixer->GetWavePlayer(0);
  int64_t bytes = 0, floorBytes = 0;
  RunAgainstFloor(
      State,
      [&] {
        b.Mixer->SetStatus(msPaused);
      },
      [&] {
        if (b.Fill(kSec, out, false)) floorBytes += int64_t(out.size());
      },
      [&] {
        if (b.Mixer->Status_Set() == msPaused)
          bytes += int64_t(a->NumDataBlocksAddedAtLastCall()) * a->BlockSize();
        b.Mixer->SetStatus(msStopped);
        b.Mixer->SetPlayPosition(kSec);
      });
  const double n = std::max<double>(1, double(State.iterations()));
  State.counters["bytes_filled"] = double(bytes) / n;
  State.counters["floor_bytes"] = double(floorBytes) / n;
  if (bytes == 0) State.SkipWithError("the player filled no buffer");
  if (floorBytes != int64_t(out.size()) * int64_t(State.iterations())) State.SkipWithError("the offline fill failed");
}

}  // namespace

BENCHMARK(BM_Mix8Voices_48To48)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix8Voices_44k1To48)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTenMinutesAsTheFillAsks)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_BuildTenMinuteOverview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_FillBlock16Voices)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioClockRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPreparationThroughAPlayer)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
