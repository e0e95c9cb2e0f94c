// The mixer's stored settings, its per-player modes, the last-bit data channel and the output
// conversion, each against what a project file, the settings file or a serial receiver expect.

#include "audio/AudioFixture.h"
#include "audio/WaveMixer.h"
#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

namespace lvtest {
namespace {

// Each test gets a log recorder, a fresh directory and its own settings file. The settings are
// shared by the whole process, so they are closed before the folder changes, on the way in and on
// the way out.
class WaveMixerSettings : public testing::Test {
 protected:
  void SetUp() override {
    StartLogRecorder();
    Dir = NewTempDir();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(Dir + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  }
  void TearDown() override {
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  QString Dir;
};

TEST_F(WaveMixerSettings, ProjectSectionComesBackExactly) {
  TWaveMixerSettings s;
  s.Channels = 6;
  s.SampleRate = 48000;
  s.BlockSizeMS = 250;
  s.BlockAnzahl = 5;
  s.BitsPerSampleFormat = abps24bitInt;
  s.MainVolume = 777;
  s.EncodeToLastBitEnabled = true;
  for (int i = 0; i < 8; ++i) {
    // The formulas make all eight records differ, so a swapped or dropped track shows: track 0
    // gets -1, 0, -20 and false, track 7 gets 1, 700, 29 and true. The umlaut checks that names
    // survive beyond ASCII.
    s.TrackData[size_t(i)] = TWaveTrackRec{QStringLiteral("Track %1 \u00e4").arg(i), i % 5 - 1, 100 * i, i * 7 - 20, i % 2 == 1};
  }
  // The 0.0 must come back from the project file as it is, although the setter tested further down
  // answers 0.0 with a factor of 1.0.
  s.VolumeFactorForWavePlayerNr = {0.25, 0.1, 3.0, 0.0};
  const QString path = Dir + QStringLiteral("/p.ini");
  {
    TWaveMixer a(nullptr);
    a.SetSettings(s);
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    a.SaveValues(d);
    d.ResetMode();
  }
  TWaveMixer b(nullptr);
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  b.LoadValues(d);
  d.ResetMode();
  const TWaveMixerSettings& r = b.Settings();
  EXPECT_EQ(r.Channels, 6);
  EXPECT_EQ(r.SampleRate, 48000);
  EXPECT_EQ(r.BlockSizeMS, 250);
  // BlockSize is never set in s, so it has to be derived: 250 ms at 48000 Hz are 12000 frames,
  // times 6 channels and 3 bytes gives 216000.
  EXPECT_EQ(r.BlockSize, 48000 / 4 * 6 * 3);
  EXPECT_EQ(r.BlockAnzahl, 5);
  EXPECT_EQ(r.BitsPerSampleFormat, abps24bitInt);
  EXPECT_EQ(r.MainVolume, 777);
  EXPECT_TRUE(r.EncodeToLastBitEnabled);
  EXPECT_EQ(r.TrackData, s.TrackData);
  EXPECT_EQ(r.VolumeFactorForWavePlayerNr, s.VolumeFactorForWavePlayerNr);
}

TEST_F(WaveMixerSettings, PlayerModesMatricesAndDevicesComeBackFromTheSettingsFile) {
  TQMT_AudioChannelMixerFactors m{};
  // Both values are exact binary fractions, so the byte comparison below holds even after a trip
  // through decimal text, and both lie off the diagonal, where exchanged rows and columns would
  // show.
  m.Factor[0][1] = 0.5f;
  m.Factor[3][2] = 0.125f;
  {
    // Nothing is saved explicitly: what the setters change must have reached the settings file by
    // the time this mixer is destroyed, because the second one shares nothing else with it.
    TWaveMixer a(nullptr);
    a.SetAudioChannelModeForWavePlayerNr(1, acmmUserMatrix);
    a.SetAudioChannelModeForWavePlayerNr(2, acmmDownmixStereo);
    a.SetAudioChannelMixerFactors_UserForWavePlayerNr(1, m);
    a.SetDevNAMEForWavePlayerNr(3, QStringLiteral("Hall"));
  }
  TWaveMixer b(nullptr);
  EXPECT_EQ(b.AudioChannelModeForWavePlayerNr(0), acmmOneToOne);
  EXPECT_EQ(b.AudioChannelModeForWavePlayerNr(1), acmmUserMatrix);
  EXPECT_EQ(b.AudioChannelModeForWavePlayerNr(2), acmmDownmixStereo);
  const TQMT_AudioChannelMixerFactors r = b.GetAudioChannelMixerFactors_UserForWavePlayerNr(1);
  EXPECT_EQ(0, std::memcmp(&r.Factor, &m.Factor, sizeof(m.Factor)));
  EXPECT_EQ(b.DevNAMEForWavePlayerNr(3), QStringLiteral("Hall"));
}

// A mode outside 0..2 used to leave the block's old bytes in place while the fill reported success.
TEST_F(WaveMixerSettings, UnknownChannelModeReadsAsOneToOneAndIsLogged) {
  GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("WaveplayerA_ChannelMixingMode"), 5);
  TWaveMixer m(nullptr);
  EXPECT_EQ(m.AudioChannelModeForWavePlayerNr(0), acmmOneToOne);
  EXPECT_TRUE(Logged(QStringLiteral("Channel mixing mode 5")));
}

TEST_F(WaveMixerSettings, AddressAndPlayerAccessorsClampAndAnswerOutsideTheRange) {
  TWaveMixer m(nullptr);
  EXPECT_TRUE(m.MutedForAddress(8));
  EXPECT_EQ(m.NameForAddress(-1), QStringLiteral("Wave-track"));
  EXPECT_EQ(m.GetWavePlayer(4), nullptr);
  m.SetVolumeFactorForWavePlayerNr(0, 0.0);
  EXPECT_EQ(m.GetVolumeFactorForWavePlayerNr(0), 1.0);
  m.SetVolumeForAddress(2, 5000);
  EXPECT_EQ(m.VolumeForAddress(2), 2048);
  m.SetMainVolume(9999);
  EXPECT_EQ(m.MainVolume(), 3072);
  m.SetDevNAMEForWavePlayerNr(0, QStringLiteral("Main"));
  // Device names compare without regard to case. The player that took the name first keeps it, the
  // later one ends up with none.
  m.SetDevNAMEForWavePlayerNr(1, QStringLiteral("main"));
  EXPECT_TRUE(m.DevNAMEForWavePlayerNr(1).isEmpty());
  EXPECT_TRUE(Logged(QStringLiteral("Device[main] is already used by WavePlayer[A] (Main output) -> Switching off WavePlayer[B]")));
}

// ---- the last-bit data channel ----

class LastBitChannel : public WaveMixerSettings {};

// Expects 16-bit stereo, four bytes per frame with the low byte first, so byte f * 4 holds the
// left word's lowest bit. Block must hold at least Frames * 4 bytes.
std::vector<int> LeftLsbs(const std::vector<uint8_t>& Block, int Frames) {
  std::vector<int> bits;
  for (int f = 0; f < Frames; ++f) bits.push_back(Block[size_t(f) * 4] & 1);
  return bits;
}

TEST_F(LastBitChannel, AQueuedByteTravelsAsOneFifteenBitFrame) {
  TOfflineMixer o(48000, 2, abps16bitInt);
  o.Mixer().SetEncodeToLastBitEnabled(true);
  o.Mixer().InitializeToolsStructures(0);
  const uint8_t byte = 0xA5;
  // Address 5 travels as 1, 0, 1 and 0xA5 as 1, 0, 1, 0, 0, 1, 0, 1; with start 1, COM bit 1,
  // parity 0 and stop 1 that makes 15 bits, one per frame.
  ASSERT_TRUE(o.Mixer().LBE_AddData(0, 1, 5, &byte, 1));
  const std::vector<uint8_t> b = o.Fill(0, 4800);
  // start, COM bit 0, add bits 2..0, data MSB first, even parity, stop; then idle zeros
  const std::vector<int> want = {1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0};
  EXPECT_EQ(LeftLsbs(b, 18), want);
  for (int f = 0; f < 4800; ++f) ASSERT_EQ(b[size_t(f) * 4 + 2] & 1, 0) << "right word of frame " << f;
}

// The encoder took every format for 16-bit stereo and flipped bits inside 24-bit and float samples.
TEST_F(LastBitChannel, OtherFormatsStayUntouched) {
  for (TQMT_AudioBitsPerSampleFormat f : {abps24bitInt, abps32bitFloat, abps32bitInt}) {
    TOfflineMixer o(48000, 2, f);
    o.Mixer().SetEncodeToLastBitEnabled(true);
    o.Mixer().InitializeToolsStructures(0);
    const uint8_t byte = 0xFF;
    ASSERT_TRUE(o.Mixer().LBE_AddData(0, 1, 7, &byte, 1));
    const std::vector<uint8_t> b = o.Fill(0, 4800);
    // No player supplies audio, so the output is zero in each of these formats and a single set
    // bit would come from the encoder. The message itself is still accepted.
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0; })) << "format " << int(f);
  }
}

// A message over 56 bytes overran its slot, and a full ring overwrote unsent messages.
TEST_F(LastBitChannel, OverlongMessagesAndAFullRingAreRefusedAndLogged) {
  TWaveMixer m(nullptr);
  m.SetEncodeToLastBitEnabled(true);
  const std::vector<uint8_t> data(57, 0x55);
  EXPECT_FALSE(m.LBE_AddData(0, 1, 0, data.data(), 57));
  EXPECT_TRUE(Logged(QStringLiteral("57 bytes do not fit")));
  EXPECT_TRUE(m.LBE_AddData(0, 1, 0, data.data(), 56));
  // Starts at 1 for the 56-byte message. The limit counts messages, not bytes, and no Fill call
  // takes any out, so the loop ends once 800 are queued.
  int accepted = 1;
  while (m.LBE_AddData(0, 1, 0, data.data(), 1)) ++accepted;
  EXPECT_EQ(accepted, 800);
  EXPECT_TRUE(Logged(QStringLiteral("ring full")));
  EXPECT_TRUE(m.LBE_AddData(0, 3, 0, data.data(), 1)) << "the other ring has its own room";
}

}  // namespace
}  // namespace lvtest
