// A live player as the operator uses it: the real program under Xvfb opens a project whose
// load-object command plays a red WebM on its own clock, waiting for a start command. While the
// show runs nothing red is on the Screen; ".IA_LivePlayer_TriggerStart=" over the TCP channel
// starts the player and the red picture fades in where the object lies. With sound, its 1 kHz
// tone is heard through the mixer (SDL's disk driver) from the start on, looping.

#include "LivePlayerSupport.h"
#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "../audio/AudioFixture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <optional>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using apptest::kPictureArea;
using apptest::WaitForText;

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kAddress = 5;

// Four seconds of a red 160 x 120 VP8 WebM, with a 1 kHz tone at half scale (Vorbis) when asked;
// false when an encoder is missing.
bool WriteRedClip(const QString& Path, bool Tone = false) {
  gst_init(nullptr, nullptr);
  gstown::TError error;
  const QByteArray desc = QStringLiteral(
                              "webmmux name=mux ! filesink location=\"%1\" "
                              "videotestsrc pattern=red num-buffers=100 ! video/x-raw,width=160,height=120,"
                              "framerate=25/1 ! vp8enc deadline=1 keyframe-max-dist=10 ! mux. %2")
                              .arg(Path, Tone ? QStringLiteral("audiotestsrc freq=1000 volume=0.5 samplesperbuffer=480 "
                                                               "num-buffers=400 ! audio/x-raw,rate=48000,channels=2 ! "
                                                               "audioconvert ! vorbisenc quality=0.9 ! mux.")
                                              : QString())
                              .toUtf8();
  const gstown::TElement p(gstown::Sink, gst_parse_launch(desc.constData(), error.out()));
  if (error || !p) return false;
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(p.get()));
  const gstown::TMessage msg(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 120 * GST_SECOND,
                                                                        GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  const bool ok = msg && GST_MESSAGE_TYPE(msg.get()) == GST_MESSAGE_EOS;
  gst_element_set_state(p.get(), GST_STATE_NULL);
  return ok;
}

// The left channel's RMS of the clip's sound as the decoder gives it (the codec's own level
// differs from the sine's by about 1 %); 0 when it cannot be decoded.
double DecodedRms(const QString& Path) {
  const QByteArray desc = QStringLiteral("filesrc location=\"%1\" ! decodebin ! audioconvert ! "
                                         "audio/x-raw,format=F32LE,channels=2 ! appsink name=out sync=false")
                              .arg(Path)
                              .toUtf8();
  const gstown::TElement p(gstown::Sink, gst_parse_launch(desc.constData(), nullptr));
  if (!p) return 0;
  const gstown::TElement out(gstown::Adopt, gst_bin_get_by_name(GST_BIN(p.get()), "out"));
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  double sum = 0;
  int64_t frames = 0;
  while (const gstown::TSample s{gstown::Adopt, gst_app_sink_pull_sample(GST_APP_SINK(out.get()))}) {
    const gstown::TBufferMap m(gst_sample_get_buffer(s.get()), GST_MAP_READ);
    if (!m) continue;
    const auto* f = reinterpret_cast<const float*>(m.data());
    for (size_t i = 0; i + 1 < m.size() / sizeof(float); i += 2, ++frames) sum += double(f[i]) * f[i];
  }
  gst_element_set_state(p.get(), GST_STATE_NULL);
  return frames > 0 ? std::sqrt(sum / double(frames)) : 0;
}

// The first frame of the disk driver's float stereo file from which Of(left, right) stays above
// 0.05 in magnitude for most of the next 10 ms (-1 when none does).
template <class TOf>
int64_t Onset(const std::vector<float>& Got, TOf&& Of) {
  const size_t frames = Got.size() / 2;
  constexpr size_t span = 480;
  for (size_t f = 0; f + span <= frames; ++f) {
    if (std::fabs(Of(Got[2 * f], Got[2 * f + 1])) <= 0.05f) continue;
    size_t loud = 0;
    for (size_t g = f; g < f + span; ++g) loud += std::fabs(Of(Got[2 * g], Got[2 * g + 1])) > 0.05f;
    // A sine of half scale is above 0.05 for 94 % of its samples.
    if (loud * 10 >= span * 8) return int64_t(f);
  }
  return -1;
}

class LivePlayerTriggered : public apptest::TXvfbProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TXvfbProgram::SetUp());
    if (IsSkipped()) return;
    Port = FreePort();
    ASSERT_NE(Port, 0);
  }
  // From: where the command starts.
  QString WriteShow(const QString& Clip, bool Sound = false,
                    const QString& Colour = QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"), int64_t From = Sec) {
    apptest::WriteRemoteServerSettings(Home, Port);
    apptest::TShowText show(1);
    show.Track(0, kAddress, QStringLiteral("live"));
    // The mixer at 48 kHz, float, 500 ms blocks.
    if (Sound)
      show.Section(QStringLiteral("[WaveMixer]\r\nChannels=2\r\nSampleRate=48000\r\nBlockSizeMS=500\r\nBlockNumber=3\r\n"
                                  "BitsPerSampleFormat=3\r\nMainVolume=1024\r\nVolumeFactorForWavePlayerNr0=1\r\n\r\n"));
    show.Command(devclass::ObjectLoadObject, kAddress, From, 60 * Sec,
                 QStringLiteral("StreamVideo=1\r\nVideoPlayback_0=1\r\nSMOD_UseOwnClock=1\r\n"
                                "Start_TriggeredByCommand=1\r\nLoop_NumLoops=-1\r\nLiveStreamFadeInTime=0\r\n"
                                "SMOD_SourceFile=") +
                     Clip + (Sound ? QStringLiteral("\r\nStreamAudio=1\r\n") : QStringLiteral("\r\nStreamAudio=0\r\n")));
    show.Command(devclass::ObjectFadeColorRGB, kAddress, From, 0, Colour);
    show.Command(devclass::ObjectFadeColorA, kAddress, From, 0, QStringLiteral("Alpha=1.0\r\n"));
    const QString file = show.Write(Home + QStringLiteral("/Live.ORV_Project_lumaVISO_dedovodedada"));
    EXPECT_FALSE(file.isEmpty());
    return file;
  }
  void Send(const QByteArray& Command) { ASSERT_TRUE(apptest::SendRemoteText(Port, Command)); }
  // The program on Show, back once the project is open and the Screen is made.
  void OpenShow(const QString& Show) {
    ASSERT_NO_FATAL_FAILURE(StartProgram({Show}));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK")));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  }
  int MostRedWithin(const QImage& Before, qint64 Ms, int Enough) {
    return apptest::MostRedWithin([this] { return Shot(); }, Before, Ms, Enough);
  }
  uint16_t Port = 0;
};

TEST_F(LivePlayerTriggered, TheStartCommandFadesTheWaitingPlayerIn) {
  const QString clip = Home + QStringLiteral("/red.webm");
  if (!WriteRedClip(clip)) GTEST_SKIP() << "no VP8 encoder";
  const QString show = WriteShow(clip);
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  const std::optional<QImage> before = apptest::StillScreen([this] { return Shot(); });
  ASSERT_TRUE(before) << "the screen kept changing before the show started";

  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Started live player (Address: 5)")));
  // Waiting for its trigger the player draws nothing, however long the show runs.
  EXPECT_LT(MostRedWithin(*before, 4000, kPictureArea), kPictureArea) << "the player showed before its start";

  ASSERT_NO_FATAL_FAILURE(Send(".IA_LivePlayer_TriggerStart=5;0;500"));
  EXPECT_GE(MostRedWithin(*before, 30000, kPictureArea), kPictureArea) << "the started player never showed";
  Terminate();
}

// A stopped player fades out over its stop fade: with none, the clip's picture leaves the
// object's place within a second of the command, and stays gone.
TEST_F(LivePlayerTriggered, TheStopCommandTakesThePictureOff) {
  const QString clip = Home + QStringLiteral("/red.webm");
  if (!WriteRedClip(clip)) GTEST_SKIP() << "no VP8 encoder";
  const QString show = WriteShow(clip);
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  const QImage before = Shot();
  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Started live player (Address: 5)")));
  ASSERT_NO_FATAL_FAILURE(Send(".IA_LivePlayer_TriggerStart=5;0;0"));
  ASSERT_GE(MostRedWithin(before, 30000, kPictureArea), kPictureArea) << "the started player never showed";

  // The object's place: the Screen window (the timeline's red position line lies elsewhere).
  const QRect screen = apptest::ScreenWindowRect(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window";
  const auto redOnScreen = [&] { return apptest::RedArea(Shot().copy(screen), before.copy(screen)); };
  ASSERT_GE(redOnScreen(), kPictureArea) << "the picture is not on the Screen window";

  ASSERT_NO_FATAL_FAILURE(Send(".IA_LivePlayer_TriggerStop=5;0;0"));
  QElapsedTimer sent;
  sent.start();
  int red = kPictureArea;
  const bool gone = apptest::WaitUntil([&] { return (red = redOnScreen()) == 0; }, 10000);
  EXPECT_TRUE(gone) << "the stopped player still shows " << red << " red pixels";
  EXPECT_LE(sent.elapsed(), 1000) << "the picture left " << sent.elapsed() << " ms after the stop";
  // Nothing brings it back while the show runs on (a span with nothing to happen).
  QElapsedTimer span;
  span.start();
  while (span.elapsed() < 3000 && red == 0) {
    red = redOnScreen();
    QThread::msleep(100);
  }
  EXPECT_EQ(red, 0) << "the stopped player showed again";
  Terminate();
}

// The disk driver's float stereo file, left channel, in 500 ms windows: RMS and zero crossings.
struct TWindow {
  double Rms = 0;
  int Crossings = 0;
};
std::vector<TWindow> Windows(const QString& Path) {
  const QByteArray raw = lvtest::ReadFile(Path);
  const size_t frames = size_t(raw.size()) / (2 * sizeof(float));
  std::vector<float> got(frames * 2);
  std::memcpy(got.data(), raw.constData(), got.size() * sizeof(float));
  std::vector<TWindow> out;
  for (size_t w = 0; (w + 1) * 24000 <= frames; ++w) {
    TWindow t;
    double sum = 0;
    // Crossings with a little hysteresis: the codec's noise near zero does not count.
    int sign = 0;
    for (size_t f = w * 24000; f < (w + 1) * 24000; ++f) {
      const float x = got[2 * f];
      sum += double(x) * x;
      const int now = x > 0.05f ? 1 : x < -0.05f ? -1 : sign;
      if (sign != 0 && now != sign) ++t.Crossings;
      sign = now;
    }
    t.Rms = std::sqrt(sum / 24000);
    out.push_back(t);
  }
  return out;
}

TEST_F(LivePlayerTriggered, TheStartedPlayersToneSoundsThroughTheMixerAndLoops) {
  const QString clip = Home + QStringLiteral("/tone.webm");
  if (!WriteRedClip(clip, true)) GTEST_SKIP() << "no VP8 or Vorbis encoder";
  const QString out = Home + QStringLiteral("/disk.raw");
  Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
  Env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), out);
  // The sound follows the brightest of the object colour's red, green and blue: half.
  const QString show = WriteShow(clip, true, QStringLiteral("Red=0.25\r\nGreen=0.5\r\nBlue=0.1\r\n"));
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Started live player (Address: 5)")));
  // Two seconds of the mixer's silence on the device before the start.
  ASSERT_TRUE(apptest::WaitUntil([&] { return Windows(out).size() >= 4; }, 30000)) << "the mixer does not play";
  const size_t before = Windows(out).size();
  ASSERT_NO_FATAL_FAILURE(Send(".IA_LivePlayer_TriggerStart=5;0;500"));
  // Two passes of the 4 s clip and more, as the device writes them in real time.
  ASSERT_TRUE(apptest::WaitUntil([&] { return Windows(out).size() >= before + 24; }, 60000)) << "the mixer stopped";
  // What was written while the show ran: the close fades the sound out, and the disk driver
  // goes on writing silence until the program ends.
  const size_t running = Windows(out).size();
  Terminate();
  std::vector<TWindow> w = Windows(out);
  if (w.size() > running) w.resize(running);
  ASSERT_GE(w.size(), before + 20);
  for (size_t i = 0; i + 1 < before; ++i) EXPECT_LT(w[i].Rms, 0.001) << "window " << i << " before the start";
  // The first window of the tone at full level, then every window after it: a 1 kHz sine of
  // half scale (RMS 0.354, as decoded) at half the gain, through the loop's pass ends.
  const double kRms = DecodedRms(clip) * 0.5;
  ASSERT_NEAR(kRms, 0.3536 * 0.5, 0.3536 * 0.5 * 0.05) << "the clip's own level";
  std::string all;
  for (const TWindow& x : w) all += std::to_string(x.Rms).substr(0, 6) + "/" + std::to_string(x.Crossings) + " ";
  SCOPED_TRACE("windows (RMS/crossings): " + all);
  size_t first = before;
  while (first < w.size() && w[first].Rms < kRms * 0.97) ++first;
  ASSERT_LT(first, before + 8) << "the tone never reached its level";
  // A pass ends by the clock when the next begins: the windows of a handover stay at the level
  // too (an overlap of both slots or a gap would not). Under load a window may miss by a little.
  size_t level = 0;
  for (size_t i = first; i + 1 < w.size(); ++i) {
    EXPECT_NEAR(w[i].Rms, kRms, kRms * 0.10) << "window " << i;
    EXPECT_NEAR(w[i].Crossings, 1000, 30) << "window " << i;
    // Most windows: the level within 1 %, the pitch within the 0.5 % of the drift steering.
    level += std::fabs(w[i].Rms - kRms) <= kRms * 0.01 && std::abs(w[i].Crossings - 1000) <= 8;
  }
  EXPECT_GE(level * 10, (w.size() - 1 - first) * 7) << "windows within 1 % of the tone's level and pitch";
}

// Players on their own clock sound whenever they play: with the transport standing at the
// command (the opened show is never started), a started player's tone is on the sound device
// within a few blocks.
TEST_F(LivePlayerTriggered, AStartedPlayerSoundsWhileTheTransportStands) {
  const QString clip = Home + QStringLiteral("/tone.webm");
  if (!WriteRedClip(clip, true)) GTEST_SKIP() << "no VP8 or Vorbis encoder";
  const QString out = Home + QStringLiteral("/disk.raw");
  Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
  Env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), out);
  const QString show = WriteShow(clip, true, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"), 0);
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Started live player (Address: 5)")));
  ASSERT_NO_FATAL_FAILURE(Send(".IA_LivePlayer_TriggerStart=5;0;500"));
  const double rms = DecodedRms(clip);
  // The tone at its level and pitch in a window of the device's file (the device may open only
  // for the player).
  const auto toneHeard = [&] {
    for (const TWindow& w : Windows(out))
      if (std::fabs(w.Rms - rms) <= rms * 0.1 && std::abs(w.Crossings - 1000) <= 8) return true;
    return false;
  };
  EXPECT_TRUE(apptest::WaitUntil(toneHeard, 30000)) << "the started player's tone is not on the sound device";
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("Set playback status[Playing]")));
  Terminate();
}

// The largest RMS, over 10 ms windows from frame From on for Frames frames, of what Of(left, right)
// differs from one sine of Hz, fitted to the first 20 ms: a block of the sound lost, doubled or
// moved breaks its phase there.
template <class TOf>
double SineResidual(const std::vector<float>& Got, int64_t From, int64_t Frames, double Hz, TOf&& Of) {
  const auto at = [&](int64_t f) { return double(Of(Got[size_t(2 * f)], Got[size_t(2 * f + 1)])); };
  const double w = 2 * M_PI * Hz / 48000;
  constexpr int64_t fit = 960;
  double i = 0, q = 0;
  for (int64_t n = 0; n < fit; ++n) {
    i += at(From + n) * std::sin(w * double(n));
    q += at(From + n) * std::cos(w * double(n));
  }
  const double a = 2 * std::hypot(i, q) / fit, phase = std::atan2(q, i);
  double worst = 0;
  for (int64_t s = 0; s + 480 <= Frames; s += 480) {
    double sum = 0;
    for (int64_t n = s; n < s + 480; ++n) sum += std::pow(at(From + n) - a * std::sin(w * double(n) + phase), 2);
    worst = std::max(worst, std::sqrt(sum / 480));
  }
  return worst;
}

// A show controller starts the show and a waiting live player in one go: the show's wave command
// at 0 sounds from the start, and the player's tone (fade-in 0) follows it within 150 ms on the
// sound device, while the wave plays on unbroken (the mixer's blocks are 50 ms, its shortest).
TEST_F(LivePlayerTriggered, AStartedPlayersToneKeepsUpWithTheShowsWave) {
  const QString clip = Home + QStringLiteral("/tone.webm");
  if (!WriteRedClip(clip, true)) GTEST_SKIP() << "no VP8 or Vorbis encoder";
  // The wave: a 250 Hz sine on the left channel alone, so that its sound and the clip's stereo
  // tone can be told apart in the mix.
  lvtest::TSignal left = lvtest::Sine(48000, 2, 4, 250);
  for (size_t i = 1; i < left.Samples.size(); i += 2) left.Samples[i] = 0;
  const QString wav = lvtest::WriteWav(Home + QStringLiteral("/left.wav"), left, lvtest::wk16);
  ASSERT_FALSE(wav.isEmpty());
  const QString out = Home + QStringLiteral("/disk.raw");
  Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
  Env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), out);
  apptest::WriteRemoteServerSettings(Home, Port);
  apptest::TShowText show(2);
  show.Track(0, kAddress, QStringLiteral("live"));
  show.Track(1, 0, QStringLiteral("music"), QStringLiteral("TWaveSpurControl"));
  show.Section(QStringLiteral("[WaveMixer]\r\nChannels=2\r\nSampleRate=48000\r\nBlockSizeMS=20\r\nBlockNumber=4\r\n"
                              "BitsPerSampleFormat=3\r\nMainVolume=1024\r\nAddress0_Muted=0\r\n"
                              "VolumeFactorForWavePlayerNr0=1\r\n\r\n"));
  show.Command(devclass::ObjectLoadObject, kAddress, 0, 60 * Sec,
               QStringLiteral("StreamVideo=1\r\nVideoPlayback_0=1\r\nSMOD_UseOwnClock=1\r\nStart_TriggeredByCommand=1\r\n"
                              "Loop_NumLoops=-1\r\nLiveStreamFadeInTime=0\r\nStreamAudio=1\r\nSMOD_SourceFile=") +
                   clip);
  show.Command(devclass::ObjectFadeColorRGB, kAddress, 0, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
  show.Command(devclass::ObjectFadeColorA, kAddress, 0, 0, QStringLiteral("Alpha=1.0\r\n"));
  show.Command(2, 0, 0, 4 * Sec, QStringLiteral("WaveFile=") + wav + QStringLiteral("\r\n"));
  const QString file = show.Write(Home + QStringLiteral("/Live.ORV_Project_lumaVISO_dedovodedada"));
  ASSERT_FALSE(file.isEmpty());
  ASSERT_NO_FATAL_FAILURE(StartProgram({file}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + file + QStringLiteral("...OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Started live player (Address: 5)")));
  // The player waits with the sound of both its slots read to their start.
  for (const char* slot : {"-1", "-2"})
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV AudioStreamReader[Screen Addr:5 ID:%1]]: SetPosition(0:00:00.000): OK")
                                           .arg(QLatin1String(slot))));
  // The device writes in real time: what it wrote by the send dates both onsets.
  const int64_t sentAt = int64_t(QFileInfo(out).size()) / int64_t(2 * sizeof(float));
  ASSERT_NO_FATAL_FAILURE(Send(".START\r\n.IA_LivePlayer_TriggerStart=5;0;0"));

  // The right channel holds the clip's tone alone, the left minus the right the wave's.
  const auto read = [&] {
    const QByteArray raw = lvtest::ReadFile(out);
    std::vector<float> got(size_t(raw.size()) / sizeof(float));
    std::memcpy(got.data(), raw.constData(), got.size() * sizeof(float));
    return got;
  };
  const auto wave = [](float L, float R) { return L - R; };
  const auto player = [](float, float R) { return R; };
  int64_t waveAt = -1, playerAt = -1;
  const bool both = apptest::WaitUntil(
      [&] {
        const std::vector<float> got = read();
        waveAt = Onset(got, wave);
        playerAt = Onset(got, player);
        return waveAt >= 0 && playerAt >= 0;
      },
      30000);
  // Half a second of the wave after its start, as the device writes it in real time.
  constexpr int64_t kSpan = 24000;
  std::vector<float> got;
  const bool written = both && apptest::WaitUntil(
                                   [&] {
                                     got = read();
                                     return int64_t(got.size() / 2) >= waveAt + kSpan;
                                   },
                                   30000);
  Terminate();
  ASSERT_TRUE(both) << "wave at frame " << waveAt << ", player at frame " << playerAt;
  EXPECT_LE(playerAt - waveAt, 48000 * 150 / 1000)
      << "the player's tone came " << (playerAt - waveAt) / 48 << " ms after the wave's (after the send: wave "
      << (waveAt - sentAt) / 48 << " ms, player " << (playerAt - sentAt) / 48 << " ms)";
  ASSERT_TRUE(written) << "the device stopped writing " << got.size() / 2 - size_t(waveAt) << " frames after the wave";
  // The sine's level is 0.354 RMS: a broken phase leaves a residual of that order.
  EXPECT_LT(SineResidual(got, waveAt, kSpan, 250, wave), 0.01) << "the wave's sound broke where the player started";
}

}  // namespace
