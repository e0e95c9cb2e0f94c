// An object's sound follows the audio-volume commands of its address: the mixer's scheduler
// hands the address's volume list to the reader of its load-object command, and an offline mix
// scales each output channel by its factor.

#include "OneAddressDevices.h"
#include "VisualTracksTestSupport.h"

#include "audio/AudioFixture.h"
#include "audio/WavePeakData.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"

#include <cmath>
#include <optional>

using namespace vttest;

namespace {

struct TVolumeCase {
  const char* Name;
  std::optional<std::array<float, 2>> Factors;  // none: no volume command at the address
  std::array<double, 2> Expected;               // level per channel against the plain mix
};

const TVolumeCase kCases[] = {
    {"NoCommandPlaysAtOne", std::nullopt, {1.0, 1.0}},
    {"AllFactorsOneLeaveTheSound", std::array<float, 2>{1.0f, 1.0f}, {1.0, 1.0}},
    {"HalfGivesHalfTheLevel", std::array<float, 2>{0.5f, 0.5f}, {0.5, 0.5}},
    {"ZeroMutesOnlyItsChannel", std::array<float, 2>{1.0f, 0.0f}, {1.0, 0.0}},
    {"FactorsAboveOneAmplify", std::array<float, 2>{2.0f, 1.0f}, {2.0, 1.0}},
};

constexpr int32_t kAddress = 7, kFrames = 9600;

class ObjectAudioVolume : public VisualStore {
 protected:
  void SetUp() override {
    VisualStore::SetUp();
    Devices.Record.Enabled = true;
    SetVisualTracksObjectDevices(&Side);
  }
  void TearDown() override {
    SetVisualTracksObjectDevices(nullptr);
    VisualStore::TearDown();
  }

  QString Tone() {
    return lvtest::WriteWav(Dir + QStringLiteral("/tone.wav"), lvtest::Sine(48000, 2, 2.0, 440, 0.25), lvtest::wk16);
  }
  // The object's sound at address 7 from 0 to 2 s.
  void ObjectWithSound(const QString& Wav) {
    auto* c = Make<TLumaVISOObjectLoadObjectCommand>(kAddress, 0, 2 * Sec);
    TQMT_StreamingMediaDataObject* m = c->StreamingMediaDataObject();
    m->SetSourceName(Wav);
    m->SetAudioSourceIndex(0);
    ASSERT_TRUE(m->CheckForUpdate());
    ASSERT_TRUE(c->GetStreamAudio());
  }
  void Volume(const std::array<float, 2>& F) {
    auto* v = Make<TLumaVISOAudioVolumeCommand>(kAddress, 0, 0);
    Edit([&] {
      v->SetValue(0, F[0]);
      v->SetValue(1, F[1]);
    });
  }
  // Root mean square per channel of one block from 0.5 s, the readers given by the scheduler.
  std::array<double, 2> MixedLevels() {
    lvtest::TOfflineMixer m(48000, 2, abps32bitFloat);
    m.Mixer().SetTransportView({[] { return msStopped; }, [] { return false; }});
    EXPECT_TRUE(m.Mixer().UpdateStreams(Store.get(), Sec / 2, 1));
    EXPECT_EQ(m.Mixer().AudioStreamReaderManager()->StreamCount(), 1);
    m.WaitLoaded();
    bool ok = false;
    const std::vector<uint8_t> block = m.Fill(Sec / 2, kFrames, true, &ok);
    EXPECT_TRUE(ok) << "the block fill succeeded";
    std::array<double, 2> rms{};
    for (int32_t c = 0; c < 2; ++c) {
      double sum = 0;
      for (int32_t i = 0; i < kFrames; ++i) sum += m.Sample(block, i, c) * m.Sample(block, i, c);
      rms[size_t(c)] = std::sqrt(sum / kFrames);
    }
    return rms;
  }
  TOneAddress Devices{kAddress};
  TCommandsSide Side{Devices};
};

class ObjectAudioVolumeFactors : public ObjectAudioVolume, public testing::WithParamInterface<TVolumeCase> {};

TEST_P(ObjectAudioVolumeFactors, EachOutputChannelFollowsItsFactor) {
  const TVolumeCase& c = GetParam();
  ObjectWithSound(Tone());
  const std::array<double, 2> plain = MixedLevels();
  ASSERT_GT(plain[0], 0.1) << "the object's sound is heard";
  ASSERT_GT(plain[1], 0.1);
  if (c.Factors) Volume(*c.Factors);
  const std::array<double, 2> level = MixedLevels();
  for (int32_t ch = 0; ch < 2; ++ch)
    EXPECT_NEAR(level[size_t(ch)], plain[size_t(ch)] * c.Expected[size_t(ch)], 1e-3) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(Factors, ObjectAudioVolumeFactors, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TVolumeCase>& I) { return std::string(I.param.Name); });

// The mixer hears an object only while the engine has an enabled device at its address.
TEST_F(ObjectAudioVolume, ObjectsWithoutAnEnabledDeviceAreNotHeard) {
  ObjectWithSound(Tone());
  ASSERT_GT(MixedLevels()[0], 0.1);
  Devices.Record.Enabled = false;
  EXPECT_EQ(MixedLevels()[0], 0.0) << "disabled device";
  Devices.Record.Enabled = true;
  SetVisualTracksObjectDevices(nullptr);
  EXPECT_EQ(MixedLevels()[0], 0.0) << "no device at the address";
}

// The highest peak of a channel over the set's ring.
double MaxPeak(TWavePeakDataSet* S, int32_t Channel) {
  double m = 0;
  const int32_t n = S->Data()->PEAK_BUFFERSIZE_Samples;
  for (int32_t i = 0; i < n; ++i) m = std::max(m, std::fabs(S->GetPeakValues(i).F[Channel]));
  return m;
}

// Guards against object sounds that are heard but never reach the object's level meters, and
// meters that keep showing a sound that stopped.
TEST_F(ObjectAudioVolume, AnObjectsSoundFillsItsPeakSetAndFillsWithoutItLetItGo) {
  EXPECT_EQ(ObjectPeakDataSet(kAddress + 1, 0), nullptr) << "no device at the address";
  EXPECT_EQ(ObjectPeakDataSet(kAddress, 4), nullptr);
  EXPECT_EQ(ObjectPeakDataSet(-1, 0), nullptr);
  TWavePeakDataSet* set = ObjectPeakDataSet(kAddress, 0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(ObjectPeakDataSet(kAddress, 0), set) << "one set per address and player";

  ObjectWithSound(Tone());
  ASSERT_GT(MixedLevels()[0], 0.1);
  EXPECT_TRUE(set->IsInUse());
  EXPECT_NEAR(MaxPeak(set, 0), 0.25, 0.01) << "the tone's amplitude";
  EXPECT_NEAR(MaxPeak(set, 1), 0.25, 0.01);

  // Each block fill clears the object sets for its block; a set no reader fed for the ring's
  // blocks is no longer in use.
  Devices.Record.Enabled = false;
  for (int i = 0; i < 6 && set->IsInUse(); ++i) ASSERT_EQ(MixedLevels()[0], 0.0);
  EXPECT_FALSE(set->IsInUse()) << "the meters stop showing a sound that stopped";
}

}  // namespace
