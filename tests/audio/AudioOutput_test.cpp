// The sound output on SDL's disk and dummy drivers: endpoints, binding, playing what the mixer
// makes, the audio clock and the error paths. No sound card is needed.
#include "AudioFixture.h"

#include "audio/WaveMixer.h"
#include "audio/XAudio2_Manager.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Threads.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace lvtest;

namespace {

// Drives the sound output through SDL and compares what arrives at the far end. The driver is
// chosen by environment variables, which the whole process shares, so a DriverScope has to stand
// before the first engine opens. Some tests put players straight on a manager, others let an
// offline mixer drive player 0, and the block size and rate limit tests open no engine. Voice
// errors pass from the calling thread to the player's own thread for the log, and stay pending in
// the manager until the test handles them. Positions are in units of 100 ns.
constexpr int64_t kSec = 10000000;

// Each test picks its driver before the first engine opens.
class DriverScope {
 public:
  explicit DriverScope(const char* Driver, const QString& File = QString()) {
    // The 1 overwrites an earlier choice. Nothing is put back when the scope ends, so a test that
    // opens an engine has to name its own driver.
    setenv("SDL_AUDIODRIVER", Driver, 1);
    if (!File.isEmpty()) setenv("SDL_DISKAUDIOFILE", File.toLocal8Bit().constData(), 1);
  }
};

std::vector<float> ReadFloats(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  // An incomplete float at the end is dropped, so 10 bytes give 2 values.
  std::vector<float> v(size_t(b.size()) / sizeof(float));
  std::memcpy(v.data(), b.constData(), v.size() * sizeof(float));
  return v;
}

void Sleep(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

}  // namespace

// The mask has one bit per speaker position: 3 is front left plus front right, 4 the centre alone,
// and 1599 is 63 plus 512 and 1024 for the side pair. A set without a name, such as 7, prints its
// number between question marks.
struct SpeakerCase {
  uint32_t Mask;
  const char* Text;
};
class SpeakerTexts : public testing::TestWithParam<SpeakerCase> {};
TEST_P(SpeakerTexts, FollowTheChannelMask) { EXPECT_EQ(SpeakerConfigInfoStr(GetParam().Mask), QString(GetParam().Text)); }
INSTANTIATE_TEST_SUITE_P(Masks, SpeakerTexts,
                         testing::Values(SpeakerCase{3, "[STEREO]"}, SpeakerCase{4, "[MONO]"}, SpeakerCase{63, "[5POINT1]"},
                                         SpeakerCase{1599, "[7POINT1_SURROUND]"}, SpeakerCase{7, "[?7?]"},
                                         SpeakerCase{0, "[?0?]"}));

TEST(AudioEndpoints, SystemDefaultFirstThenTheDriversDevices) {
  QTemporaryDir dir;
  DriverScope d("disk", dir.filePath("out.raw"));
  StartLogRecorder();
  TXAudio2Manager m;
  EXPECT_EQ(m.AudioSpeakerConfigInfoStr(-1), QStringLiteral("[index error]"));
  ASSERT_TRUE(m.CheckInitialization(0, false));
  // Index 0 is the entry for the system default, which shows no speaker layout of its own; the
  // driver's devices start at 1.
  ASSERT_GE(m.AudioDevicesCount(), 2);
  EXPECT_EQ(m.AudioDeviceDescr(0), QStringLiteral("[System default]"));
  EXPECT_EQ(m.AudioSpeakerConfigInfoStr(0), QStringLiteral("[]"));
  EXPECT_EQ(m.AudioDeviceDescr(1), QStringLiteral("System audio output device [STEREO]"));
  EXPECT_EQ(m.AudioSpeakerConfigInfoStr(m.AudioDevicesCount()), QStringLiteral("[index error]"));
  EXPECT_TRUE(m.DevIDisOK(0));
  m.DeInitializeXAudio2();
  EXPECT_EQ(m.AudioDevicesCount(), 0);
  EXPECT_TRUE(Logged(QStringLiteral("Releasing Sound devices...OK")));
}

struct BindCase {
  const char* Name;
  int32_t Player;
  const char* WantedName;  // nullptr: by index 0
  int32_t ExpectedDev;     // -1: none
  const char* Hint;        // a log part that must appear, or nullptr
};
class PlayerBinding : public testing::TestWithParam<BindCase> {};
TEST_P(PlayerBinding, PicksTheEndpointByName) {
  const BindCase& c = GetParam();
  DriverScope d("dummy");
  StartLogRecorder();
  TXAudio2Manager m;
  // With Player 0 the subject is a, and p stays closed. With another player a takes the default
  // device first, so p can be tested against a device in use.
  TXAudio2WavePlayer a(&m, 0), p(&m, c.Player);
  a.SetName(QStringLiteral("Player[A]"));
  p.SetName(QStringLiteral("Player[") + QChar(char16_t(u'A' + c.Player)) + QStringLiteral("]"));
  // Player A first holds the default device, as it does in a show.
  if (c.Player != 0) ASSERT_TRUE(a.Initialize(0, QString(), 0, 2, 48000));
  TXAudio2WavePlayer& subject = c.Player == 0 ? a : p;
  const bool ok = subject.Initialize(c.Player, c.WantedName ? QString(c.WantedName) : QString(), 0, 2, 48000);
  EXPECT_EQ(ok, c.ExpectedDev >= 0);
  EXPECT_EQ(subject.ActualDevID(), c.ExpectedDev);
  if (c.Hint) EXPECT_TRUE(Logged(QString(c.Hint)));
  p.DeInitialize(-1);
  a.DeInitialize(-1);
}
// A part of the name is enough for a match, as "e" and "System default" without its brackets show.
// An unknown name sends A to the default device but leaves B off, and B is also refused the device
// that A holds.
INSTANTIATE_TEST_SUITE_P(
    Names, PlayerBinding,
    testing::Values(BindCase{"DefaultByIndex", 0, nullptr, 0, nullptr},
                    // "[System default]" and the driver's device both hold "e": the higher index wins.
                    BindCase{"HighestIndexWins", 0, "e", 1, nullptr},
                    BindCase{"UnknownNameFallsBackForA", 0, "Nowhere", 0, nullptr},
                    BindCase{"UnknownNameLeavesBOff", 1, "Nowhere", -1, "line!!! [Nowhere]"},
                    BindCase{"BAskingForAsDeviceGetsNone", 1, "System default", -1, "is used by Player[A]"}),
    [](const testing::TestParamInfo<BindCase>& i) { return std::string(i.param.Name); });

struct BlockCase {
  int32_t Rate, Channels, Ms;
  int32_t Bytes;
};
class BlockSizes : public testing::TestWithParam<BlockCase> {};
TEST_P(BlockSizes, FollowTheFormat) {
  TXAudio2WavePlayer p(nullptr, 0);
  p.SetSampleRate(GetParam().Rate);
  p.SetChannels(GetParam().Channels);
  p.SetBitsPerSampleFormat(abps16bitInt);
  p.SetBlockSizeMS(GetParam().Ms);
  EXPECT_EQ(p.BlockSize(), GetParam().Bytes);
}
// The first case is 48000 frames a second × 2 channels × 2 bytes × 0.5 s = 96000 bytes.
INSTANTIATE_TEST_SUITE_P(Formats, BlockSizes,
                         testing::Values(BlockCase{48000, 2, 500, 96000}, BlockCase{11025, 1, 50, 4800}));

// 0 ms is read as 50 ms; a negative length means the block is given in bytes.
TEST(BlockLengths, ZeroMillisecondsIsFiftyAndNegativeMeansBytes) {
  TXAudio2WavePlayer p(nullptr, 0);
  p.SetSampleRate(48000);
  p.SetBlockSizeMS(0);
  EXPECT_EQ(p.BlockSizeMS(), 50);
  // Kept to show that switching to a length in bytes leaves the size that 50 ms gave, while the
  // milliseconds then read 0.
  const int32_t bytes = p.BlockSize();
  p.SetBlockSizeMS(-1);
  EXPECT_EQ(p.BlockSizeMS(), 0);
  EXPECT_EQ(p.BlockSize(), bytes);
  EXPECT_EQ(p.BufferSizeSamples(), 0);
}

// Playing through the disk driver puts the mix on the file, sample by sample.
class DiskPlayback : public testing::TestWithParam<TQMT_AudioBitsPerSampleFormat> {};
TEST_P(DiskPlayback, PutsTheMixOnTheFileAndTheClockKeepsPace) {
  QTemporaryDir dir;
  const QString out = dir.filePath("out.raw");
  DriverScope d("disk", out);
  // Silence, one impulse to align on, then noise.
  TSignal s = Noise(48000, 2, 3.0, 7, 0.4);
  // 4800 frames are 100 ms of silence, and the impulse of 0.9 follows at frame 4800. The noise has
  // a level of 0.4, so the first output value above 0.5 has to be the impulse.
  for (int64_t f = 0; f < 4800; ++f) s.Samples[size_t(f * 2)] = s.Samples[size_t(f * 2 + 1)] = 0;
  s.Samples[4800 * 2] = s.Samples[4800 * 2 + 1] = 0.9;
  const QString wav = WriteWav(dir.filePath("src.wav"), s, GetParam() == abps16bitInt ? wk16 : wkFloat);
  // The expected values go through the same rounding as the WAV file, which allows the tight
  // tolerance of 1e-6 for 16 bit as well.
  const TSignal q = Quantised(s, GetParam() == abps16bitInt ? wk16 : wkFloat);

  TOfflineMixer om(48000, 2, GetParam());
  om.AddSource(wav, 0, 3 * kSec);
  om.WaitLoaded();
  TWaveMixer& m = om.Mixer();
  m.SetPlayPosition(0);
  // Pausing already fills the player's ring, so the later start finds it ready; the count checked
  // below shows that this took one preparation.
  m.SetStatus(msPaused);
  ASSERT_EQ(m.Status_Set(), msPaused);
  TXAudio2WavePlayer* a = m.GetWavePlayer(0);
  ASSERT_TRUE(a->Initialized());
  EXPECT_EQ(a->NumBufferUpdateTrys(), 1);  // one full preparation of the ring

  m.SetStatus(msPlaying);
  ASSERT_EQ(m.Status_Set(), msPlaying);
  const int64_t t0 = GetGlobalMSecClock();
  int64_t worst = 0;
  while (GetGlobalMSecClock() - t0 < 2000) {
    Sleep(100);
    // Milliseconds × 10000 give the units of PlayPosition: 2000 ms become 20,000,000.
    const int64_t wall = (GetGlobalMSecClock() - t0) * 10000;
    worst = std::max<int64_t>(worst, std::abs(m.PlayPosition() - wall));
  }
  // Within a block (plus the start-up of the driver).
  EXPECT_LT(worst, kSec / 2 + kSec / 5);
  m.SetStatus(msStopped);
  EXPECT_EQ(m.Status_Set(), msStopped);
  m.SetPlayPosition(0);
  EXPECT_EQ(m.PlayPosition(), 0);

  const std::vector<float> got = ReadFloats(out);
  int64_t at = -1;
  for (size_t i = 0; i + 1 < got.size(); i += 2)
    if (std::abs(got[i]) > 0.5f) {
      at = int64_t(i / 2);
      break;
    }
  ASSERT_GE(at, 0) << "impulse not found in " << got.size() << " samples";
  // The file may hold output from before the source's first frame, so base is where that frame
  // lies in it. With the impulse found at frame 9600, base is 4800 and source frame f is read at f
  // + 4800.
  const int64_t base = at - 4800;
  int64_t compared = 0;
  for (int64_t f = 4800; f < 48000 && size_t((base + f) * 2 + 1) < got.size(); ++f)
    for (int32_t c = 0; c < 2; ++c, ++compared)
      ASSERT_NEAR(got[size_t((base + f) * 2 + c)], q.At(f, c), 1e-6) << "frame " << f;
  // The loop ends early on a short file. Of the 43200 × 2 = 86400 samples it can compare, more
  // than 48000 must have been there, or the match would prove little.
  EXPECT_GT(compared, 48000);
}
INSTANTIATE_TEST_SUITE_P(Formats, DiskPlayback, testing::Values(abps16bitInt, abps32bitFloat));

TEST(PlaybackRates, OutOfRangeStopsThePlayersAndRunsOnThePCClock) {
  DriverScope d("dummy");
  TOfflineMixer om(48000, 2, abps16bitInt);
  TWaveMixer& m = om.Mixer();
  m.SetStatus(msPlaying);
  ASSERT_EQ(m.Status_Set(), msPlaying);
  // 2000 lies above the limit of 1024, so the rate is reported as not usable and the player stops.
  // Going back to -1 must resume playing without another SetStatus.
  m.SetPlaybackRate(2000);
  EXPECT_FALSE(m.PlaybackRate_Set_OK());
  EXPECT_EQ(m.GetWavePlayer(0)->Status(), msStopped);
  m.SetPlaybackRate(-1);
  EXPECT_TRUE(m.PlaybackRate_Set_OK());
  EXPECT_EQ(m.Status_Set(), msPlaying);
  // Backwards comes from the fill; the voice itself always plays forwards at |rate|.
  EXPECT_FLOAT_EQ(m.GetWavePlayer(0)->VoiceFrequencyRatio(), 1.0f);
  m.SetPlaybackRate(2);
  EXPECT_EQ(m.Status_Set(), msPlaying);
  EXPECT_FLOAT_EQ(m.GetWavePlayer(0)->VoiceFrequencyRatio(), 2.0f);
  m.SetStatus(msStopped);
}

// Without a sound device a start stops and releases once; the idle step, following a transport
// that plays on the PC clock, must not try again (and log again) on every pass.
struct RateLimitCase {
  // Asked goes in, and Played is what the same variable holds afterwards, as the check corrects
  // its argument in place.
  double Asked, Played;
  bool Ok;
};
class RateLimits : public testing::TestWithParam<RateLimitCase> {};
TEST_P(RateLimits, KeepTheSignAndSayWhetherTheyHadToClamp) {
  double r = GetParam().Asked;
  EXPECT_EQ(TXAudio2WavePlayer::CheckPlaybackRate(r), GetParam().Ok);
  EXPECT_DOUBLE_EQ(r, GetParam().Played);
}
// The size of the rate is held between 1/1024 and 1024, both included, and the sign is kept. Zero
// becomes +1/1024.
INSTANTIATE_TEST_SUITE_P(Rates, RateLimits,
                         testing::Values(RateLimitCase{1.0, 1.0, true}, RateLimitCase{-2.0, -2.0, true},
                                         RateLimitCase{1024, 1024, true}, RateLimitCase{1.0 / 1024, 1.0 / 1024, true},
                                         RateLimitCase{2000, 1024, false}, RateLimitCase{-2000, -1024, false},
                                         RateLimitCase{1.0 / 4096, 1.0 / 1024, false},
                                         RateLimitCase{-1.0 / 4096, -1.0 / 1024, false},
                                         RateLimitCase{0.0, 1.0 / 1024, false}));

// FAudio's thread only notes a voice error; the player's own, named thread writes the hint.
TEST(VoiceError, IsWrittenByThePlayersNamedThread) {
  DriverScope d("dummy");
  StartLogRecorder();
  TXAudio2Manager m;
  m.SetOnCriticalError([](const QString&) {});
  TXAudio2WavePlayer a(&m, 0);
  a.SetName(QStringLiteral("WavePlayer[A]"));
  ASSERT_TRUE(a.Initialize(0, QString(), 0, 2, 48000));
  // The calling thread has ended before the wait begins, so the log line has to be written by
  // another one; the player's thread gets up to 20 s for it.
  std::thread([&] { a.InjectVoiceError(0x88890004u); }).join();
  const int64_t t0 = GetGlobalMSecClock();
  while (!Logged(QStringLiteral("Voice error: 0x88890004")) && GetGlobalMSecClock() - t0 < 20000) Sleep(5);
  EXPECT_TRUE(Logged(QStringLiteral("Voice error: 0x88890004")));
  ASSERT_NE(a.ThreadID(), 0u);
  EXPECT_EQ(GetRegisteredThreadName(a.ThreadID()), QStringLiteral("ORV XAudio2WavePlayer[0]"));
  // Logging does not settle the error: it stays pending until the manager is asked to handle it.
  EXPECT_TRUE(m.HandlePendingCriticalError());
  a.DeInitialize(-1);
}

TEST(PlaybackFailure, AnOutputThatCannotOpenStopsReleasesAndIsNotRetriedEveryPass) {
  DriverScope d("no-such-driver");
  TOfflineMixer om(48000, 2, abps16bitInt);
  TWaveMixer& m = om.Mixer();
  // The transport claims to be playing all along, which gives the idle step a reason to start
  // again on each of the passes below.
  m.SetTransportView({[] { return msPlaying; }, [] { return false; }});
  m.SetStatus(msPlaying);
  EXPECT_EQ(m.Status_Set(), msStopped);
  EXPECT_FALSE(m.StatusStoppedAndStable());
  for (int i = 0; i < 20; ++i) m.IdleAction(GetGlobalMSecClock());
  EXPECT_EQ(m.Status_Set(), msStopped);
  EXPECT_EQ(LoggedLines().filter(QStringLiteral("Playback preparation FAILED -> STOP and release sound-devices...")).size(), 1);
  EXPECT_TRUE(Logged(QStringLiteral("Playback preparation FAILED -> STOPPED and released sound-devices (check used "
                                    "sound-device(s) in global-settings?)...")));
}

TEST(CriticalError, FromAnotherThreadReturnsAtOnceAndRecoversOncePerBurst) {
  DriverScope d("dummy");
  StartLogRecorder();
  TXAudio2Manager m;
  int recoveries = 0;
  m.SetOnCriticalError([&](const QString&) { ++recoveries; });
  TXAudio2WavePlayer a(&m, 0);
  ASSERT_TRUE(a.Initialize(0, QString(), 0, 2, 48000));
  const int64_t t0 = GetGlobalMSecClock();
  std::thread t([&] {
    for (int i = 0; i < 5; ++i) a.InjectVoiceError(0x88890004u);
  });
  t.join();
  // The injecting thread must not wait for the recovery, so five errors and the join have to fit
  // into 50 ms.
  EXPECT_LT(GetGlobalMSecClock() - t0, 50);
  // The burst is collected into one pending error: the first call runs the handler, the second
  // finds nothing left.
  EXPECT_TRUE(m.HandlePendingCriticalError());
  EXPECT_FALSE(m.HandlePendingCriticalError());
  EXPECT_EQ(recoveries, 1);
  EXPECT_TRUE(Logged(QStringLiteral("XAudio2 Engine[0] critical error: ")));
  // The engine goes on failing until the re-creation releases it: that release answers it too.
  a.InjectVoiceError(0x88890004u);
  // Releasing the engines also drops the pending error; handling it later would start a second
  // recovery for engines already gone.
  m.DeInitializeXAudio2();
  EXPECT_FALSE(m.HandlePendingCriticalError());
  EXPECT_EQ(recoveries, 1);
}

TEST(IdleRelease, TwoSecondsStoppedReleasesTheEnginesAndPlayEnumeratesAgain) {
  DriverScope d("dummy");
  StartLogRecorder();
  TXAudio2Manager m;
  TXAudio2WavePlayer a(&m, 0);
  ASSERT_TRUE(a.Initialize(0, QString(), 0, 2, 48000));
  const int64_t t0 = GetGlobalMSecClock();
  while (m.AudioDevicesCount() > 0 && GetGlobalMSecClock() - t0 < 3000) {
    m.IdleAction(nullptr, GetGlobalMSecClock());
    Sleep(50);
  }
  EXPECT_EQ(m.AudioDevicesCount(), 0);
  EXPECT_FALSE(a.Initialized());
  EXPECT_TRUE(Logged(QStringLiteral("Idle in stopped mode (non fullscreen) for 2s++...")));
  // The player lost its binding together with the engine. Initialize lists the devices anew by
  // itself, so no CheckInitialization is needed before it.
  EXPECT_TRUE(a.Initialize(0, QString(), 0, 2, 48000));
  EXPECT_GE(m.AudioDevicesCount(), 2);
}
