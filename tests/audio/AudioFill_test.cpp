// Offline fills: what a bounce or an export gets out of the mixer for sources of every sample
// width, rate and channel layout, against samples computed here from the written signal.

#include "audio/AudioFixture.h"
#include "audio/QMT_AudioMixingRenderer.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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
  if (wantNonZero > 0) EXPECT_GT(nonZero, 0) << "a silent block would pass every comparison";
}

TSignal Stereo16Noise() { return Noise(48000, 2, 2.0, 7); }

const FillCase kFillCases[] = {
    {"Source48k16BitIsExact", wk16, Stereo16Noise, 2, abps16bitInt, 0, {}, Same, 0},
    {"FloatOutputIsSourceOver32768", wk16, Stereo16Noise, 2, abps32bitFloat, 0, {}, Same, 0},
    {"Resampled44k1To48kFollowsHermite", wk16, [] { return Sine(44100, 2, 2.0, 440); }, 2, abps32bitFloat, 0, {},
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

}  // namespace
}  // namespace lvtest
