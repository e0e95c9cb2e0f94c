// Offline fills: what a bounce or an export gets out of the mixer for sources of every sample
// width, rate and channel layout, against samples computed here from the written signal.

#include "audio/AllocCounter.h"
#include "audio/AudioFixture.h"
#include "audio/QMT_AudioMixingRenderer.h"
#include "common/StoreFixture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Clock.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

namespace lvtest {
namespace {

constexpr int64_t kSec = 10'000'000;
constexpr int32_t kBlock = 24000;  // 500 ms at 48 kHz

using TExpect = std::function<double(const TSignal& Q, int64_t Frame, int32_t Channel)>;

struct FillCase {
  const char* Name;
  TWavKind Kind;
  std::function<TSignal()> Make;
  int32_t OutChannels;
  TQMT_AudioBitsPerSampleFormat OutFormat;
  int64_t SourceStart;
  std::function<void(TOfflineMixer&, TQMT_StreamingMediaDataObject&)> Edit;
  TExpect Expect;  // the mix value (full scale 1.0) of output frame i, channel c
  double Tolerance;  // in output units
  int64_t FadeIn = 0;
};

void PrintTo(const FillCase& C, std::ostream* Os) { *Os << C.Name; }

double Same(const TSignal& Q, int64_t i, int32_t c) { return i < Q.Frames() ? Q.At(i, c) : 0.0; }

// The interpolation the mix promises, computed here on the stored samples.
double HermiteRef(const TSignal& Q, double Pos, int32_t c) {
  const int64_t ip = int64_t(std::floor(Pos));
  const double f = Pos - double(ip);
  const int64_t F = Q.Frames();
  if (ip >= F) return 0;
  auto at = [&](int64_t k) { return k >= 0 && k < F ? Q.At(k, c) : 0.0; };
  if (ip - 1 < 0 || ip + 1 >= F) return at(ip);
  const double pm1 = at(ip - 1), p0 = at(ip), p1 = at(ip + 1);
  const bool has2 = ip + 2 < F;
  const double p2 = has2 ? at(ip + 2) : 0;
  const double m0 = ((p0 - pm1) + (p1 - p0)) / 2, m1 = has2 ? ((p1 - p0) + (p2 - p1)) / 2 : p1 - p0;
  const double f2 = f * f, f3 = f2 * f;
  return (2 * f3 - 3 * f2 + 1) * p0 + (f3 - 2 * f2 + f) * m0 + (-2 * f3 + 3 * f2) * p1 + (f3 - f2) * m1;
}

class OfflineFill : public testing::TestWithParam<FillCase> {};

TEST_P(OfflineFill, BlockMatchesTheComputedSamples) {
  const FillCase& c = GetParam();
  const TSignal src = c.Make();
  const TSignal q = Quantised(src, c.Kind);
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/src.wav"), src, c.Kind);
  TOfflineMixer m(48000, c.OutChannels, c.OutFormat);
  m.AddSource(
      file, c.SourceStart, q.Frames() * kSec / q.Rate,
      [&](TQMT_StreamingMediaDataObject& D) {
        if (c.Edit) c.Edit(m, D);
      },
      c.FadeIn);
  m.WaitLoaded();
  bool ok = false;
  const std::vector<uint8_t> out = m.Fill(0, kBlock, true, &ok);
  EXPECT_TRUE(ok);
  const bool isFloat = c.OutFormat == abps32bitFloat;
  const double scale = c.OutFormat == abps16bitInt ? 32768.0 : c.OutFormat == abps24bitInt ? 8388608.0 : 1.0;
  const double P = c.OutFormat == abps16bitInt ? 32767.0 : 8388607.0;
  int64_t nonZero = 0, wantNonZero = 0, bad = 0;
  for (int64_t i = 0; i < kBlock; ++i)
    for (int32_t ch = 0; ch < c.OutChannels; ++ch) {
      const double y = c.Expect(q, i, ch);
      const double want = isFloat ? double(float(y)) : std::clamp(std::trunc(y * scale), -P, P);
      const double got = m.Sample(out, i, ch);
      nonZero += got != 0;
      wantNonZero += want != 0;
      if (std::fabs(got - want) > c.Tolerance && bad++ < 5)
        ADD_FAILURE() << c.Name << " frame " << i << " channel " << ch << ": got " << got << ", want " << want;
    }
  EXPECT_EQ(bad, 0);
  if (wantNonZero > 0) {
    EXPECT_GT(nonZero, 0) << "a silent block would pass every comparison";
  }
}

TSignal Stereo16Noise() { return Noise(48000, 2, 2.0, 7); }

const FillCase kFillCases[] = {
    {"Source48k16BitIsExact", wk16, Stereo16Noise, 2, abps16bitInt, 0, {}, Same, 0},
    {"FloatOutputIsSourceOver32768", wk16, Stereo16Noise, 2, abps32bitFloat, 0, {}, Same, 0},
    {"Resampled44k1To48kFollowsHermite", wk16, [] { return Sine(44100, 2, 2.0, 440); }, 2, abps32bitFloat, 0, {},
     [](const TSignal& Q, int64_t i, int32_t c) { return HermiteRef(Q, double(i) * 44100.0 / 48000.0, c); }, 1e-4},
    // Noise that differs per channel: each channel is resampled from its own samples.
    {"Resampled44k1NoiseKeepsItsChannels", wk16, [] { return Noise(44100, 2, 2.0, 5); }, 2, abps32bitFloat, 0, {},
     [](const TSignal& Q, int64_t i, int32_t c) { return HermiteRef(Q, double(i) * 44100.0 / 48000.0, c); }, 1e-4},
    {"Source24Bit", wk24, Stereo16Noise, 2, abps32bitFloat, 0, {}, Same, 0},
    {"SourceFloat", wkFloat, Stereo16Noise, 2, abps24bitInt, 0, {}, Same, 0},
    {"Source8Bit", wk8, Stereo16Noise, 2, abps32bitFloat, 0, {}, Same, 0},
    {"FadeInRisesFromZero", wk16, Stereo16Noise, 2, abps32bitFloat, 0, {},
     [](const TSignal& Q, int64_t i, int32_t c) {
       const int64_t rel = i * kSec / 48000;
       return Q.At(i, c) * std::min(1.0, double(rel) / double(kSec / 4));
     },
     1e-6, kSec / 4},
    {"VolumeFactorsMultiply", wk16, Stereo16Noise, 2, abps32bitFloat, 0,
     [](TOfflineMixer& M, TQMT_StreamingMediaDataObject& D) {
       D.SetAudioMasterVolumeForWavePlayerNr(0, 0.5f);
       D.SetAudioMasterVolumeFactor(0.5);
       M.Mixer().SetVolumeFactorForWavePlayerNr(0, 2.0);
     },
     [](const TSignal& Q, int64_t i, int32_t c) { return Q.At(i, c) * 0.5 * 0.5 * 2.0; }, 1e-6},
    {"MainVolume512Halves", wk16, Stereo16Noise, 2, abps32bitFloat, 0,
     [](TOfflineMixer& M, TQMT_StreamingMediaDataObject&) { M.Mixer().SetMainVolume(512); },
     [](const TSignal& Q, int64_t i, int32_t c) { return Q.At(i, c) * 0.5; }, 1e-6},
    {"StereoDownmixOfSixChannels", wk16, [] { return Noise(48000, 6, 2.0, 11); }, 6, abps32bitFloat, 0,
     [](TOfflineMixer& M, TQMT_StreamingMediaDataObject&) { M.Mixer().SetAudioChannelModeForWavePlayerNr(0, 2); },
     [](const TSignal& Q, int64_t i, int32_t c) {
       if (c > 1) return 0.0;
       return Q.At(i, c) + 0.8 * Q.At(i, 2) + 0.8 * Q.At(i, 3) + Q.At(i, 4 + c);
     },
     1e-6},
    {"UserMatrixSwapsChannels", wk16, Stereo16Noise, 2, abps32bitFloat, 0,
     [](TOfflineMixer& M, TQMT_StreamingMediaDataObject&) {
       TQMT_AudioChannelMixerFactors f{};
       f.Factor[0][1] = f.Factor[1][0] = 1.0f;
       M.Mixer().SetAudioChannelMixerFactors_UserForWavePlayerNr(0, f);
       M.Mixer().SetAudioChannelModeForWavePlayerNr(0, 1);
     },
     [](const TSignal& Q, int64_t i, int32_t c) { return Q.At(i, 1 - c); }, 1e-6},
    {"FullScaleClipsSymmetrically", wkFloat,
     [] {
       TSignal s{48000, 2, {}};
       for (int i = 0; i < 48000; ++i) s.Samples.insert(s.Samples.end(), {-1.0, 1.5});
       return s;
     },
     2, abps16bitInt, 0, {}, Same, 0},
    {"BackwardsPlaysTheRangeReversed", wk16, Stereo16Noise, 2, abps16bitInt, 0,
     [](TOfflineMixer&, TQMT_StreamingMediaDataObject& D) { D.SetPlaybackRate(-1.0); },
     [](const TSignal& Q, int64_t i, int32_t c) { return i == 0 ? 0.0 : Q.At(Q.Frames() - i, c); }, 0},
    {"BlockBeforeTheSourceStaysSilent", wk16, Stereo16Noise, 2, abps16bitInt, kSec, {},
     [](const TSignal&, int64_t, int32_t) { return 0.0; }, 0},
    {"BlockStartingInsideTheSource", wk16, Stereo16Noise, 2, abps16bitInt, kSec / 4, {},
     [](const TSignal& Q, int64_t i, int32_t c) { return i < 12000 ? 0.0 : Q.At(i - 12000, c); }, 0},
    {"PlayToCutsTheSource", wk16, Stereo16Noise, 2, abps16bitInt, 0,
     [](TOfflineMixer&, TQMT_StreamingMediaDataObject& D) { D.SetPlayToPos(kSec * 3 / 10); },
     [](const TSignal& Q, int64_t i, int32_t c) { return i < 14400 ? Q.At(i, c) : 0.0; }, 0},
    {"Rate2ReadsEverySecondFrame", wk16, Stereo16Noise, 2, abps16bitInt, 0,
     [](TOfflineMixer&, TQMT_StreamingMediaDataObject& D) { D.SetPlaybackRate(2.0); },
     [](const TSignal& Q, int64_t i, int32_t c) { return Q.At(2 * i, c); }, 0},
};

INSTANTIATE_TEST_SUITE_P(Sources, OfflineFill, testing::ValuesIn(kFillCases),
                         [](const testing::TestParamInfo<FillCase>& I) { return std::string(I.param.Name); });

// The fill runs on a player's thread against a deadline: once its buffers have grown, a block
// must not touch the heap.
TEST(OfflineFillWarm, AllocatesNothingOnceWarm) {
  const TSignal src = Noise(44100, 2, 4.0, 3);
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/warm.wav"), src, wk16);
  TOfflineMixer m(48000, 2, abps16bitInt);
  m.AddSource(file, 0, 4 * kSec);
  m.AddSource(file, kSec / 3, 3 * kSec);
  m.WaitLoaded();
  std::vector<uint8_t> out(size_t(kBlock) * 4);
  int32_t samples = 0, bytes = 0;
  bool loop = false;
  m.Mixer().SetPlayPosition(0);
  m.Mixer().FillWaveDataBlock(nullptr, out.data(), int32_t(out.size()), 0, 0, samples, bytes, loop, true, true, false);
  for (int b = 1; b < 4; ++b) {
    m.Mixer().ResetFillWaveDataSuccessfull(0);
    TAllocCounter count;
    m.Mixer().FillWaveDataBlock(nullptr, out.data(), int32_t(out.size()), 0, 0, samples, bytes, loop, false, true,
                                false);
    EXPECT_EQ(count.Count(), 0) << "block " << b;
    EXPECT_TRUE(m.Mixer().FillWaveDataSuccessfull(0));
  }
}

// Twenty volume values in 0..2, default 1: what a wave track's volume points hold.
class TTwentyVolumesCommand : public TCustomSubTrackFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  int32_t Num_Values() const override { return 20; }
  float DefaultValue(int32_t) const override { return 1.0f; }
  float MinValue(int32_t) const override { return 0.0f; }
  float MaxValue(int32_t) const override { return 2.0f; }
};
class TTwentyVolumesClassInfo
    : public TFadeValuesCommandClassInfoOf<TTwentyVolumesCommand, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf::TFadeValuesCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 930; }
  TCustomCommandClass CommandClass() const override { return this; }
};
TCustomCommandClass TTwentyVolumesCommand::StaticClass() {
  static const TTwentyVolumesClassInfo info(QStringLiteral("TTwentyVolumesCommand"),
                                            TCustomSubTrackFadeValuesCommand::StaticClass());
  return &info;
}

class VolumePoints : public StoreFixture {};

TEST_F(VolumePoints, TwentyValuesShapeSixOutputChannels) {
  TTwentyVolumesCommand* c = Make<TTwentyVolumesCommand>(0, 0, 0);
  for (int32_t o = 0; o < 20; ++o) c->SetValue(o, 0.1f * float(o + 1));
  const TSignal q = Quantised(Noise(48000, 6, 1.0, 21), wk16);
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/six.wav"), q, wk16);
  TOfflineMixer m(48000, 6, abps32bitFloat);
  m.AddSource(file, 0, kSec, {}, 0, 0, ListOf(TTwentyVolumesCommand::StaticClass(), 0));
  m.WaitLoaded();
  // The fill reads the points under the store's shared access, as the transport's store gives it.
  std::vector<uint8_t> out;
  {
    TStoreAccess read(Store.get(), false);
    ASSERT_TRUE(read.Held());
    out = m.Fill(0, kBlock);
  }
  for (int64_t i = 1; i < kBlock; i += 101)
    for (int32_t o = 0; o < 6; ++o)
      ASSERT_NEAR(m.Sample(out, i, o), q.At(i, o) * 0.1 * (o + 1), 1e-6) << "frame " << i << " channel " << o;
}

// Between two points the volumes move frame by frame; the fill takes them at the ends of short
// stretches and follows them in a line, which must stay on the points' own curve.
TEST_F(VolumePoints, AVolumeMovingBetweenTwoPointsIsFollowedFrameByFrame) {
  TTwentyVolumesCommand* from = Make<TTwentyVolumesCommand>(0, 0, 0);
  TTwentyVolumesCommand* to = Make<TTwentyVolumesCommand>(0, kSec / 4, 0);
  for (int32_t o = 0; o < 20; ++o) {
    from->SetValue(o, 1.0f);
    to->SetValue(o, o == 0 ? 0.0f : 0.5f);
  }
  const TSignal q = Quantised(Noise(48000, 2, 1.0, 23), wk16);
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/ramp.wav"), q, wk16);
  TOfflineMixer m(48000, 2, abps32bitFloat);
  TCommandList* points = ListOf(TTwentyVolumesCommand::StaticClass(), 0);
  m.AddSource(file, 0, kSec, {}, 0, 0, points);
  m.WaitLoaded();
  TStoreAccess read(Store.get(), false);
  ASSERT_TRUE(read.Held());
  const std::vector<uint8_t> out = m.Fill(0, kBlock);
  int32_t bad = 0;
  for (int64_t i = 0; i < kBlock; ++i) {
    float want[21];
    const float unity[21] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    CalcSubTrackPointValueAt(points, i * kSec / 48000, want, unity, 2, 0);
    for (int32_t o = 0; o < 2; ++o)
      if (std::fabs(m.Sample(out, i, o) - q.At(i, o) * want[o]) > 1e-4 && bad++ < 5)
        ADD_FAILURE() << "frame " << i << " channel " << o << ": got " << m.Sample(out, i, o) << ", want "
                      << q.At(i, o) * want[o];
  }
  read.Release();
  EXPECT_EQ(bad, 0);
  // Past the second point the volumes hold: channel 0 silent, channel 1 at half.
  EXPECT_EQ(m.Sample(out, kBlock - 1, 0), 0.0f);
  EXPECT_NEAR(m.Sample(out, kBlock - 1, 1), q.At(kBlock - 1, 1) * 0.5, 1e-6);
}

}  // namespace
}  // namespace lvtest

namespace lvtest {
namespace {

// The fill read the mode and matrix frame by frame while the main thread changed them, so a
// block could come out half one way and half the other.
TEST(OfflineFillSettings, EachBlockUsesOneConsistentCopyOfTheSettings) {
  const TSignal q = Quantised(Noise(48000, 2, 12.0, 17), wk16);
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/swap.wav"), q, wk16);
  TOfflineMixer m(48000, 2, abps32bitFloat);
  TQMT_AudioChannelMixerFactors swap{};
  swap.Factor[0][1] = swap.Factor[1][0] = 1.0f;
  m.Mixer().SetAudioChannelMixerFactors_UserForWavePlayerNr(0, swap);
  m.AddSource(file, 0, 12 * kSec);
  m.WaitLoaded();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int32_t mode = 0; !stop.load(); mode ^= 1) m.Mixer().SetAudioChannelModeForWavePlayerNr(0, mode);
  });
  int32_t straight = 0, swapped = 0;
  for (int64_t b = 0; b < 20; ++b) {
    const std::vector<uint8_t> out = m.Fill(b * kSec / 2, kBlock, b == 0);
    int64_t asIs = 0, crossed = 0;
    for (int64_t i = 0; i < kBlock; ++i) {
      const int64_t f = b * kBlock + i;
      asIs += m.Sample(out, i, 0) == float(q.At(f, 0)) && m.Sample(out, i, 1) == float(q.At(f, 1));
      crossed += m.Sample(out, i, 0) == float(q.At(f, 1)) && m.Sample(out, i, 1) == float(q.At(f, 0));
    }
    EXPECT_TRUE(asIs == kBlock || crossed == kBlock) << "block " << b << ": " << asIs << " straight, " << crossed
                                                     << " swapped frames";
    straight += asIs == kBlock;
    swapped += crossed == kBlock;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(straight + swapped, 20);
}

TEST(ChannelLevels, FollowTheGainChainOfTheMix) {
  TQMT_StreamingMediaDataObject d;
  d.SetStartPos(10 * kSec);
  d.SetEndPos(20 * kSec);
  d.SetAudioMasterVolumeForWavePlayerNr(0, 0.5f);
  d.SetAudioMasterVolumeFactor(0.8);
  for (int32_t i = 0; i < 11; ++i)
    for (int32_t o = 0; o < 11; ++o) d.SetAudioChannelMixer_Factor(i, o, i == o ? 1.0f : 0.0f);
  d.SetAudioChannelMixer_Factor(2, 0, 0.5f);
  float in[21] = {0.2f, 0.4f, 1.0f};
  float out[21];
  CalcMixedChannelLevels(out, in, 3, 2, nullptr, 15 * kSec, &d, 0, 0, 0);
  EXPECT_FLOAT_EQ(out[0], (0.2f + 0.5f * 1.0f) * 0.5f * 0.8f);
  EXPECT_FLOAT_EQ(out[1], 0.4f * 0.5f * 0.8f);
  EXPECT_FLOAT_EQ(out[2], 0.0f) << "beyond the output channels";
  // A quarter into a 2 s fade-in.
  CalcMixedChannelLevels(out, in, 3, 2, nullptr, 10 * kSec + kSec / 2, &d, 2 * kSec, 0, 0);
  EXPECT_FLOAT_EQ(out[1], 0.4f * 0.5f * 0.8f * 0.25f);
}

}  // namespace
}  // namespace lvtest


namespace lvtest {
namespace {
// The meters' ring: a source at the output rate mixes straight, and every 1200-frame slot
// (40 Hz at 48 kHz) holds the peak of exactly its frames, also across a block's slot edges.
TEST(PeakSlots, EachSlotHoldsThePeakOfItsFrames) {
  const TSignal q = Quantised(Noise(48000, 2, 2.0, 31, 0.6), wk16);
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/peaks.wav"), q, wk16);
  TOfflineMixer m(48000, 2, abps16bitInt);
  m.AddSource(file, 0, 2 * kSec);
  m.WaitLoaded();
  TQMT_AudioStreamReader* r = m.Reader();
  ASSERT_NE(r, nullptr);
  const TWAVEFORMATEXTENSIBLE fmt = m.Mixer().WaveFormatExMixBuff();
  TWavePeakDataSet set;
  set.PeakDataUpdateConfiguration(kBlock, fmt, true, 40);
  TMixBuffer block(kBlock, 2);
  const int64_t from = kSec / 4;  // 12000 frames in: the slots do not start on the source's frames
  ASSERT_TRUE(r->Request_ReadSamplesAndMixIntoBuffer(0, from, from + kSec / 2, fmt, 0, nullptr));
  ASSERT_EQ(r->WaitFor_ReadSamplesAndMixIntoBuffer(0, block.Frames(), 0, 1, fmt, kBlock, 1.0,
                                                   GetGlobalMSecClock() + 20000, nullptr, &set, 40),
            kBlock);
  for (int32_t slot = 0; slot < kBlock / 1200; ++slot) {
    const TSample64 got = set.GetPeakValues(slot);
    for (int32_t c = 0; c < 2; ++c) {
      double want = 0;
      for (int64_t f = slot * 1200; f < (slot + 1) * 1200; ++f) want = std::max(want, std::abs(q.At(12000 + f, c)));
      ASSERT_NEAR(got.F[c], want, 1e-9) << "slot " << slot << " channel " << c;
    }
  }
  for (int64_t f = 0; f < kBlock; f += 997) ASSERT_NEAR(block.At(f, 1), q.At(12000 + f, 1), 1e-9);
}

}  // namespace
}  // namespace lvtest

namespace lvtest {
namespace {

// A reader whose load failed must not hold a paused start back (the player retries a paused
// preparation while a block misses a reader's part); a loaded reader that delivered completes it.
struct ReaderStateCase {
  const char* Name;
  bool Exists;
};
class ReaderStates : public testing::TestWithParam<ReaderStateCase> {};
TEST_P(ReaderStates, OnlyAMissingPartMakesTheBlockIncomplete) {
  QTemporaryDir dir;
  TOfflineMixer om(48000, 2, abps16bitInt);
  const QString file = dir.filePath(GetParam().Exists ? "src.wav" : "missing.wav");
  if (GetParam().Exists) WriteWav(file, Sine(48000, 2, 1.0, 440), wk16);
  om.AddSource(file, 0, kSec);
  TQMT_AudioStreamReader* r = om.Reader();
  ASSERT_NE(r, nullptr);
  const int64_t t0 = GetGlobalMSecClock();
  while (!r->Loaded() && !r->LoadingFailed() && GetGlobalMSecClock() - t0 < 20000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(r->Loaded(), GetParam().Exists);
  ASSERT_EQ(r->LoadingFailed(), !GetParam().Exists);
  bool ok = false;
  om.Fill(0, kBlock, true, &ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(r->LastReadSamplesAndMixIntoBufferFailed(0));
}
// A reader still loading (here inspecting a FIFO no one writes yet) has not delivered its part:
// the block is incomplete, so a paused player tries again. The fill used to wait on the
// description's lock the inspection holds, stalling every player's mix.
TEST(ReaderStillLoading, MakesTheBlockIncompleteWithoutStallingTheFill) {
  QTemporaryDir dir;
  TOfflineMixer om(48000, 2, abps16bitInt);
  const QString fifo = dir.filePath("src.wav");
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  om.AddSource(fifo, 0, kSec);
  TQMT_AudioStreamReader* r = om.Reader();
  ASSERT_NE(r, nullptr);
  // Writers that open and close at once let each blocked open go on to an empty stream; a
  // helper starts them late, so a fill that stalls is seen failing rather than hanging.
  std::atomic<bool> release{false};
  std::thread writer([&] {
    const int64_t t0 = GetGlobalMSecClock();
    while (!release.load() && GetGlobalMSecClock() - t0 < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int64_t t1 = GetGlobalMSecClock();
    while (!r->LoadingFailed() && GetGlobalMSecClock() - t1 < 20000) {
      const int fd = open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<uint8_t> block(size_t(kBlock) * 4);
  int32_t samples = 0, bytes = 0;
  bool loop = false;
  const int64_t t0 = GetGlobalMSecClock();
  const bool ok = om.Mixer().FillWaveDataBlock(nullptr, block.data(), int32_t(block.size()), 0, 1, samples, bytes, loop,
                                               true, false, false);
  const int64_t took = GetGlobalMSecClock() - t0;
  const bool stillLoading = !r->Loaded() && !r->LoadingFailed();
  release = true;
  writer.join();
  EXPECT_TRUE(stillLoading);
  EXPECT_FALSE(ok);
  EXPECT_LT(took, 5000);
  EXPECT_TRUE(r->LoadingFailed());
}

INSTANTIATE_TEST_SUITE_P(States, ReaderStates,
                         testing::Values(ReaderStateCase{"Loaded", true}, ReaderStateCase{"LoadFailed", false}),
                         [](const testing::TestParamInfo<ReaderStateCase>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace lvtest

namespace lvtest {
namespace {

// A throw in the middle of a block (here from the object devices' peak sets, asked once the
// readers are at work) ends the fill as failed, and its catch must leave nothing locked: a peak
// set still held would freeze the meters' reader, the reader list held would stop every later
// block. The next block fills as usual.
std::atomic<int32_t> g_ThrowingPeakDataCalls{0};
TWavePeakDataSet* ThrowingObjectPeakData(int32_t, int32_t) {
  ++g_ThrowingPeakDataCalls;
  throw std::runtime_error("object peak set gone");
}

// Whether another thread can take Set's lock; a set the fill left held (by this thread) is let
// go here so the helper thread ends.
bool FreeForAnotherThread(TWavePeakDataSet* Set) {
  auto taken = std::async(std::launch::async, [Set] {
    Set->Lock();
    Set->UnLock();
  });
  if (taken.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
  Set->UnLock();
  taken.wait();
  return false;
}

TEST(FillThrowingMidBlock, LeavesThePeakSetsAndTheReaderListUnlocked) {
  const TSignal src = Noise(48000, 2, 1.0, 5);
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/throw.wav"), src, wk16);
  TOfflineMixer m(48000, 2, abps16bitInt);
  m.AddSource(file, 0, kSec);
  m.WaitLoaded();
  g_ThrowingPeakDataCalls = 0;
  SetWaveMixerObjectPeakData(&ThrowingObjectPeakData);
  bool ok = true;
  m.Fill(0, kBlock, true, &ok);
  SetWaveMixerObjectPeakData(nullptr);
  ASSERT_GT(g_ThrowingPeakDataCalls.load(), 0) << "the fill never reached the throwing call";
  EXPECT_FALSE(ok);
  EXPECT_TRUE(FreeForAnotherThread(m.Mixer().GetWavePlayer(0)->PeakDataPTR())) << "the player's peak set";
  EXPECT_TRUE(FreeForAnotherThread(m.Mixer().GetPeakDataSetForAddress(0, 0)))
      << "the wave address's peak set";
  const std::vector<uint8_t> again = m.Fill(0, kBlock, true, &ok);
  EXPECT_TRUE(ok) << "the reader list stayed locked";
  EXPECT_NE(m.Sample(again, kBlock / 2, 0), 0.0);
}

// Blocks whose length is no whole number of 100 ns positions (25,000 frames at 44.1 kHz) follow
// one another frame for frame: each block once ended a frame short, left it silent and shifted
// the rest.
TEST(OfflineFillBlocks, BlocksBetweenPositionsJoinWithoutALostFrame) {
  constexpr int32_t kRate = 44100, kPart = 25000, kParts = 3;
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/joins.wav"), Noise(kRate, 2, 2.0, 9), wk16);
  TOfflineMixer m(kRate, 2, abps16bitInt);
  m.AddSource(file, 0, 2 * kSec);
  m.WaitLoaded();
  const std::vector<uint8_t> whole = m.Fill(0, kPart * kParts);
  std::vector<uint8_t> joined;
  for (int32_t i = 0; i < kParts; ++i) {
    bool ok = false;
    const std::vector<uint8_t> part = m.Fill(0, kPart, i == 0, &ok);
    ASSERT_TRUE(ok) << "block " << i;
    joined.insert(joined.end(), part.begin(), part.end());
  }
  // The single block's own end is compared short of its last frame.
  const int32_t frames = kPart * kParts - 1;
  int32_t firstDiff = -1;
  for (int32_t f = 0; f < frames && firstDiff < 0; ++f)
    for (int32_t c = 0; c < 2; ++c)
      if (m.Sample(joined, f, c) != m.Sample(whole, f, c)) firstDiff = f;
  EXPECT_EQ(firstDiff, -1);
  EXPECT_NE(m.Sample(joined, kPart, 0), 0.0);
}

}  // namespace
}  // namespace lvtest
