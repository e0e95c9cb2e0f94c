/*
 * Builds repeatable test signals as interleaved doubles, encodes them as WAV bytes and plays the
 * resulting files through a mixer whose output can be read back as numbers. A test usually goes
 * from a signal generator through WriteWav, AddSource and WaitLoaded to Fill, then picks values
 * out of the block with Sample. Log lines go into one process-wide list behind a mutex, and
 * constructing a TOfflineMixer empties that list, so lines from an earlier mixer are gone by then.
 */
#include "audio/AudioFixture.h"

#include "common/TestEnv.h"

#include "core/Globale_Definitionen_Log.h"


#include <mutex>

#include <QFile>

#include <cmath>
#include <cstring>
#include <random>

namespace lvtest {

namespace {
// Copies the value's bytes as they lie in memory, which matches WAV's low-byte-first order on a
// little-endian host.
void Put16(QByteArray& B, uint16_t V) { B.append(reinterpret_cast<const char*>(&V), 2); }
void Put32(QByteArray& B, uint32_t V) { B.append(reinterpret_cast<const char*>(&V), 4); }
int32_t Bits(TWavKind K) { return K == wk8 ? 8 : K == wk16 ? 16 : K == wk24 ? 24 : 32; }
// P is the positive peak, and the negative side reaches one step further. With P = 32767, an input
// of 32768 becomes 32767 while -32768 is kept.
int64_t Clip(double V, int64_t P) { return std::clamp<int64_t>(std::llround(V), -P - 1, P); }
}  // namespace

namespace {
std::mutex gLogLock;
QStringList gLog;
void Record(const QString& Text, bool, const QString& Tag, bool) {
  std::scoped_lock l(gLogLock);
  gLog << Tag + QStringLiteral(": ") + Text;
  if (qEnvironmentVariableIsSet("LV_TEST_LOG")) fprintf(stderr, "%s: %s\n", qPrintable(Tag), qPrintable(Text));
}
}  // namespace

void StartLogRecorder() {
  SetLogCallback(&Record);
  std::scoped_lock l(gLogLock);
  gLog.clear();
}
QStringList LoggedLines() {
  std::scoped_lock l(gLogLock);
  return gLog;
}
// Matches case-sensitively against the stored "Tag: Text" form, so Part may also name the tag.
bool Logged(const QString& Part) {
  std::scoped_lock l(gLogLock);
  for (const QString& s : gLog)
    if (s.contains(Part)) return true;
  return false;
}

// Channel c carries (c + 1) times Hz, so 440 gives 440 Hz on the first channel and 880 Hz on the
// second, which makes swapped channels detectable.
TSignal Sine(int32_t Rate, int32_t Channels, double Seconds, double Hz, double Amplitude) {
  TSignal s{Rate, Channels, {}};
  const int64_t n = int64_t(Seconds * Rate);
  s.Samples.resize(size_t(n * Channels));
  for (int64_t i = 0; i < n; ++i)
    for (int32_t c = 0; c < Channels; ++c)
      s.Samples[size_t(i * Channels + c)] = Amplitude * std::sin(2 * M_PI * Hz * (c + 1) * double(i) / Rate);
  return s;
}

TSignal Noise(int32_t Rate, int32_t Channels, double Seconds, uint32_t Seed, double Amplitude) {
  TSignal s{Rate, Channels, {}};
  std::mt19937 gen(Seed);
  std::uniform_real_distribution<double> d(-Amplitude, Amplitude);
  s.Samples.resize(size_t(int64_t(Seconds * Rate) * Channels));
  for (double& v : s.Samples) v = d(gen);
  return s;
}

// Every counts frames and must be positive, or the loop would not advance. The 0.75 level survives
// each format exactly, for example as 96/128 in 8-bit.
TSignal Impulses(int32_t Rate, int32_t Channels, double Seconds, int32_t Every) {
  TSignal s{Rate, Channels, {}};
  const int64_t n = int64_t(Seconds * Rate);
  s.Samples.assign(size_t(n * Channels), 0.0);
  for (int64_t i = 0; i < n; i += Every)
    for (int32_t c = 0; c < Channels; ++c) s.Samples[size_t(i * Channels + c)] = 0.75;
  return s;
}

// Scaling, rounding and clamping must stay in step with WavBytes, or expected values drift from
// the file's contents. In 16-bit, 1.0 scales to 32768, clips to 32767 and comes back as
// 32767/32768.
TSignal Quantised(const TSignal& S, TWavKind K) {
  TSignal q = S;
  for (double& v : q.Samples) {
    switch (K) {
      // 8-bit WAV is unsigned with 128 as zero: 0.5 is stored as 192, and 1.0 would be 256 but is
      // held at 255.
      case wk8: v = (double(std::clamp<int64_t>(std::llround(v * 128) + 128, 0, 255)) - 128) / 128; break;
      case wk16: v = double(Clip(v * 32768, 32767)) / 32768; break;
      case wk24: v = double(Clip(v * 8388608, 8388607)) / 8388608; break;
      case wkFloat: v = double(float(v)); break;
    }
  }
  return q;
}

QByteArray WavBytes(const TSignal& S, TWavKind K) {
  const uint16_t bits = uint16_t(Bits(K));
  const uint16_t align = uint16_t(S.Channels * bits / 8);
  QByteArray data;
  for (double v : S.Samples) {
    switch (K) {
      case wk8: data.append(char(uint8_t(std::clamp<int64_t>(std::llround(v * 128) + 128, 0, 255)))); break;
      case wk16: Put16(data, uint16_t(int16_t(Clip(v * 32768, 32767)))); break;
      case wk24: {
        const uint32_t x = uint32_t(int32_t(Clip(v * 8388608, 8388607)));
        data.append(char(x & 0xFF)).append(char((x >> 8) & 0xFF)).append(char((x >> 16) & 0xFF));
        break;
      }
      case wkFloat: {
        const float f = float(v);
        data.append(reinterpret_cast<const char*>(&f), 4);
        break;
      }
    }
  }
  QByteArray w("RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36.
  Put32(w, uint32_t(36 + data.size()));
  w.append("WAVEfmt ");
  Put32(w, 16);
  // Format tag 3 is IEEE float and 1 is integer PCM.
  Put16(w, K == wkFloat ? 3 : 1);
  Put16(w, uint16_t(S.Channels));
  Put32(w, uint32_t(S.Rate));
  Put32(w, uint32_t(S.Rate) * align);
  Put16(w, align);
  Put16(w, bits);
  w.append("data");
  Put32(w, uint32_t(data.size()));
  w.append(data);
  return w;
}

QString WriteWav(const QString& Path, const TSignal& S, TWavKind K) {
  EXPECT_TRUE(WriteFile(Path, WavBytes(S, K)));
  return Path;
}

// The comma expression starts the recorder before the mixer is built, so lines logged during its
// construction are kept.
TOfflineMixer::TOfflineMixer(int32_t Rate, int32_t Channels, TQMT_AudioBitsPerSampleFormat Format)
    : FMixer((StartLogRecorder(), std::make_unique<TWaveMixer>(nullptr))) {
  TWaveMixerSettings s;
  s.SampleRate = Rate;
  s.Channels = Channels;
  s.BitsPerSampleFormat = Format;
  s.BlockSizeMS = 500;
  s.MainVolume = 1024;
  FMixer->SetSettings(s);
  // The modes and matrices are the program's, kept across runs: start each test from 1:1.
  TQMT_AudioChannelMixerFactors one;
  AudioChannelMixerFactors_Make_OneToOne(&one);
  for (int32_t i = 0; i < 4; ++i) {
    FMixer->SetAudioChannelModeForWavePlayerNr(i, acmmOneToOne);
    FMixer->SetAudioChannelMixerFactors_UserForWavePlayerNr(i, one);
  }
}

TOfflineMixer::~TOfflineMixer() {
  // The streams were given raw pointers to the data objects, so the mixer goes first. Default
  // member destruction would free FSources before FMixer.
  FMixer.reset();
  FSources.clear();
}

TQMT_StreamingMediaDataObject* TOfflineMixer::AddSource(const QString& File, int64_t Start, int64_t Length,
                                                        const std::function<void(TQMT_StreamingMediaDataObject&)>& Edit,
                                                        int64_t FadeIn, int64_t FadeOut, TCommandList* VolumePoints) {
  auto d = std::make_unique<TQMT_StreamingMediaDataObject>();
  d->SetSourceName(File);
  d->SetAudioSourceIndex(0);
  d->SetStreamVideo(false);
  d->SetStartPos(Start);
  d->SetEndPos(Start + Length);
  // Edit runs before registration, so the stream is added with the changes already in place.
  if (Edit) Edit(*d);
  FMixer->AudioStreamReaderManager()->AddOrForceUpdateStream(true, attWave, 0, FNextGuid++, d.get(), VolumePoints, FadeIn,
                                                            FadeOut, 1);
  FSources.push_back(std::move(d));
  return FSources.back().get();
}

TQMT_AudioStreamReader* TOfflineMixer::Reader(int32_t Index) {
  return FMixer->AudioStreamReaderManager()->GetStream(Index);
}

void TOfflineMixer::WaitLoaded() {
  TQMT_AudioStreamReaderManager* m = FMixer->AudioStreamReaderManager();
  for (int32_t i = 0; i < m->StreamCount(); ++i) m->GetStream(i)->WaitForGraphReady(20000);
}

int32_t TOfflineMixer::BytesPerFrame() const { return FMixer->WaveFormatEx().Format.nBlockAlign; }

std::vector<uint8_t> TOfflineMixer::Fill(int64_t From, int32_t Frames, bool Reset, bool* Ok) {
  // Bytes the mixer leaves unwritten stay 0xEE instead of passing for silence.
  std::vector<uint8_t> out(size_t(Frames) * size_t(BytesPerFrame()), 0xEE);
  if (Reset) FMixer->SetPlayPosition(From);
  // Taken before the first attempt so that a retry without Reset can return to the block's start;
  // From is not used in that case.
  const int64_t mix = FMixer->GetMixPosition(0);
  bool ok = false;
  // The offline callers repeat a block whose fill did not succeed.
  for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
    FMixer->ResetFillWaveDataSuccessfull(0);
    if (attempt > 0) FMixer->SetPlayPosition(Reset ? From : mix);
    int32_t samples = 0, bytes = 0;
    bool loop = false;
    FMixer->FillWaveDataBlock(nullptr, out.data(), int32_t(out.size()), 0, 0, samples, bytes, loop,
                              Reset || attempt > 0, true, false);
    ok = FMixer->FillWaveDataSuccessfull(0);
  }
  // After three failed attempts the buffer is still returned, and only Ok tells the caller.
  if (Ok) *Ok = ok;
  return out;
}

// Integer formats come back in raw steps, not scaled to 1.0, so 16-bit peaks at 32767. Frame 10,
// channel 1 of 16-bit stereo starts at byte (10 * 2 + 1) * 2 = 42.
double TOfflineMixer::Sample(const std::vector<uint8_t>& B, int64_t Frame, int32_t Channel) const {
  const TWAVEFORMATEXTENSIBLE& f = FMixer->WaveFormatEx();
  const int32_t bytes = f.Format.wBitsPerSample / 8;
  const uint8_t* p = B.data() + (Frame * f.Format.nChannels + Channel) * bytes;
  if (bytes == 2) return double(int16_t(uint16_t(p[0] | (p[1] << 8))));
  if (bytes == 3) {
    int32_t v = int32_t(p[0] | (p[1] << 8) | (p[2] << 16));
    // Extends the 24-bit sign: 0xFFFFFF is 16777215, and subtracting 16777216 gives -1.
    if (v & 0x800000) v -= 0x1000000;
    return double(v);
  }
  // Float and 32-bit integer samples have the same width, so only the subformat tells them apart.
  if (f.SubFormat == BaseFormGUID(3)) {
    float v;
    std::memcpy(&v, p, 4);
    return double(v);
  }
  int32_t v;
  std::memcpy(&v, p, 4);
  return double(v);
}

}  // namespace lvtest
