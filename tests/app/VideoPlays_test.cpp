// A video on an object track as the operator sees it: the real program under Xvfb opens a
// project whose load-object command shows a WebM from 1 s (red for its first two seconds, blue
// after), and, started, the Screen window shows the red picture and later the blue one where the
// object lies; the player pool names the player it made. A clip whose frames are grey by number,
// with a 1 kHz tone, keeps the picture at the play position's frame while playing and paused,
// its tone starts on SDL's disk driver with its first picture, and a stopped player is reused.

#include "LivePlayerSupport.h"
#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "audio/AudioFixture.h"
#include "common/GstPipeline.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "media/LoopbackStreamServer.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using apptest::WaitForText;

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kAddress = 3;
constexpr int kFrames = 150, kRedFrames = 50;  // 6 s at 25 fps, red for the first 2 s
constexpr int64_t kDeviceRate = 48000;          // the mixer's rate, the disk file's too

// Frame i's limited-range Y, U and V (each plane flat).
struct TYUV {
  uint8_t Y, U, V;
};

// A 160 x 120 VP8 WebM of kFrames frames at 25 fps, frame i coloured by Colour(i), muxed as the
// description's "mux" with what Audio adds; false when an element is missing.
template <typename ColourOf>
bool WriteClip(const QString& Path, ColourOf Colour, const QString& Audio = QString()) {
  gst_init(nullptr, nullptr);
  gstown::TError error;
  const QByteArray desc = (QStringLiteral("appsrc name=src format=time caps=video/x-raw,format=I420,width=160,"
                                          "height=120,framerate=25/1 ! vp8enc deadline=1 keyframe-max-dist=10 "
                                          "target-bitrate=2000000 ! webmmux name=mux ! filesink location=\"%1\" ")
                               .arg(Path) +
                           Audio)
                              .toUtf8();
  const gstown::TElement p(gstown::Sink, gst_parse_launch(desc.constData(), error.out()));
  if (error || !p) return false;
  const gstown::TElement src(gstown::Adopt, gst_bin_get_by_name(GST_BIN(p.get()), "src"));
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  const gsize luma = 160 * 120, chroma = 80 * 60;
  for (int i = 0; i < kFrames; ++i) {
    const TYUV c = Colour(i);
    GstBuffer* b = gst_buffer_new_allocate(nullptr, luma + 2 * chroma, nullptr);
    {
      gstown::TBufferMap m(b, GST_MAP_WRITE);
      std::memset(m.data(), c.Y, luma);
      std::memset(m.data() + luma, c.U, chroma);
      std::memset(m.data() + luma + chroma, c.V, chroma);
    }
    GST_BUFFER_PTS(b) = GstClockTime(i) * 40 * GST_MSECOND;
    GST_BUFFER_DURATION(b) = 40 * GST_MSECOND;
    gst_app_src_push_buffer(GST_APP_SRC(src.get()), b);  // takes the buffer
  }
  gst_app_src_end_of_stream(GST_APP_SRC(src.get()));
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(p.get()));
  const gstown::TMessage msg(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 120 * GST_SECOND,
                                                                        GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  const bool ok = msg && GST_MESSAGE_TYPE(msg.get()) == GST_MESSAGE_EOS;
  gst_element_set_state(p.get(), GST_STATE_NULL);
  return ok;
}

// Red, then blue (limited-range BT.601).
bool WriteColourClip(const QString& Path) {
  return WriteClip(Path, [](int i) { return i < kRedFrames ? TYUV{81, 90, 240} : TYUV{41, 240, 110}; });
}

// Frame n is the grey 16 + n, with a 1 kHz Vorbis tone at 44.1 kHz.
bool WriteNumberedClip(const QString& Path) {
  return WriteClip(Path, [](int i) { return TYUV{uint8_t(16 + i), 128, 128}; },
                   QStringLiteral("audiotestsrc wave=sine freq=1000 volume=0.5 samplesperbuffer=441 num-buffers=600 ! "
                                  "audio/x-raw,rate=44100,channels=2 ! audioconvert ! vorbisenc ! mux."));
}

// Where the picture lies: the grey pixels that changed by more than 10 frames between two shots
// of the playing video (the rest of the screen, the main window's controls too, holds still).
std::vector<QPoint> PictureArea(const QImage& Earlier, const QImage& Later) {
  std::vector<QPoint> area;
  for (int y = 0; y < Later.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(Earlier.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(Later.constScanLine(y));
    for (int x = 0; x < Later.width(); ++x)
      if (std::abs(qRed(b[x]) - qGreen(b[x])) <= 4 && std::abs(qGreen(b[x]) - qBlue(b[x])) <= 4 &&
          qGreen(b[x]) - qGreen(a[x]) > 12)
        area.push_back({x, y});
  }
  return area;
}

// The frame number the picture shows: its median grey, full-range grey 255 / 219 per frame.
double ShownFrame(const QImage& Shot, const std::vector<QPoint>& Area) {
  if (Area.empty()) return -1;
  std::vector<int> greys;
  greys.reserve(Area.size());
  for (const QPoint& p : Area) greys.push_back(qGreen(Shot.pixel(p)));
  std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
  return greys[greys.size() / 2] * 219.0 / 255.0;
}

// Float stereo frames of SDL's disk file from the first one of a 1 kHz tone on (about 44 samples
// a period at 44.1 kHz, 48 at 48 kHz); -1: no tone.
int64_t ToneStart(const QString& Path) {
  const QByteArray raw = lvtest::ReadFile(Path);
  std::vector<float> f(size_t(raw.size()) / sizeof(float));
  std::memcpy(f.data(), raw.constData(), f.size() * sizeof(float));
  const size_t frames = f.size() / 2, window = 480;
  for (size_t w = 0; w + window <= frames; w += window / 2) {
    int crossings = 0;
    float peak = 0;
    for (size_t i = w + 1; i < w + window; ++i) {
      crossings += (f[2 * i] >= 0) != (f[2 * (i - 1)] >= 0);
      peak = std::max(peak, std::abs(f[2 * i]));
    }
    if (peak > 0.1f && crossings >= 16 && crossings <= 22) return int64_t(w);
  }
  return -1;
}

// Pixels of one plain colour that were not so before the show started.
int AreaOf(const QImage& Now, const QImage& Before, bool Red) {
  int n = 0;
  for (int y = 0; y < Now.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(Now.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(Before.constScanLine(y));
    for (int x = 0; x < Now.width(); ++x) {
      const int r = qRed(a[x]), g = qGreen(a[x]), bl = qBlue(a[x]);
      const int main = Red ? r : bl, other = Red ? bl : r;
      n += a[x] != b[x] && main >= 150 && g * 4 < main && other * 4 < main;
    }
  }
  return n;
}
constexpr int kPictureArea = 1500;

// Pixels plain red in one shot and not in the other: the red ball moved.
int RedMoved(const QImage& A, const QImage& B) {
  auto red = [](QRgb c) { return qRed(c) >= 150 && qGreen(c) * 4 < qRed(c) && qBlue(c) * 4 < qRed(c); };
  int n = 0;
  for (int y = 0; y < A.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(A.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(B.constScanLine(y));
    for (int x = 0; x < A.width(); ++x) n += red(a[x]) != red(b[x]);
  }
  return n;
}

// A log line of the player's info text holding all of Parts (the program writes it once per
// change while info mode is on); empty when none does.
QString InfoLineWith(const QString& Log, const QStringList& Parts) {
  for (const QString& line : Log.split(QLatin1Char('\n'))) {
    if (!line.contains(QStringLiteral(" Info: "))) continue;
    if (std::all_of(Parts.begin(), Parts.end(), [&](const QString& P) { return line.contains(P); })) return line;
  }
  return QString();
}

// The info lines of the log, one a line.
QString InfoLines(const QString& Log) {
  QStringList lines;
  for (const QString& line : Log.split(QLatin1Char('\n')))
    if (line.contains(QStringLiteral(" Info: "))) lines << line.trimmed();
  return lines.join(QLatin1Char('\n'));
}

class VideoPlays : public apptest::TXvfbProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TXvfbProgram::SetUp());
    if (IsSkipped()) return;
    Port = FreePort();
    ASSERT_NE(Port, 0);
  }
  // Pull: the description asks for the Media Foundation engine (the pull engine here).
  // OwnEngineOff: the command's own settings switch the multibuffer engine off; otherwise the
  // project's default (on) holds.
  // Keys: further keys of the load-object command.
  QString WriteShow(const QString& Clip, bool Sound = false, bool Pull = false, bool OwnEngineOff = false,
                    const QString& Other = QString(), const QString& Keys = QString(), int64_t Start = 1 * Sec) {
    apptest::WriteRemoteServerSettings(Home, Port);
    apptest::TShowText show(Other.isEmpty() ? 1 : 2);
    show.Track(0, kAddress, QStringLiteral("video"));
    show.Command(devclass::ObjectLoadObject, kAddress, Start, 60 * Sec,
                 (Sound ? QStringLiteral("StreamVideo=1\r\nStreamAudio=1\r\n") : QStringLiteral("StreamVideo=1\r\nStreamAudio=0\r\n")) +
                     QStringLiteral("VideoPlayback_0=1\r\nSMOD_SourceFile=") + Clip + QStringLiteral("\r\n") +
                     (Pull ? QStringLiteral("SMOD_VideoUseMediaFoundationEngine=1\r\n") : QString()) +
                     (OwnEngineOff ? QStringLiteral("SMOD_VMBE_UseGlobalSettings=0\r\nSMOD_VMBE_ON=0\r\n") : QString()) +
                     Keys);
    show.Command(devclass::ObjectFadeColorRGB, kAddress, Start, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
    show.Command(devclass::ObjectFadeColorA, kAddress, Start, 0, QStringLiteral("Alpha=1.0\r\n"));
    // Another object loads Other from the same time on, with neither colour nor alpha of its own.
    if (!Other.isEmpty()) {
      show.Track(1, kAddress + 1, QStringLiteral("other"));
      show.Command(devclass::ObjectLoadObject, kAddress + 1, 1 * Sec, 60 * Sec,
                   QStringLiteral("StreamVideo=1\r\nStreamAudio=0\r\nVideoPlayback_0=1\r\nSMOD_SourceFile=") + Other +
                       QStringLiteral("\r\n"));
    }
    const QString file = show.Write(Home + QStringLiteral("/Video.ORV_Project_lumaVISO_dedovodedada"));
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
  // The reference shot of the windows drawn and standing, before the show starts.
  QImage StillShot() {
    const std::optional<QImage> still = apptest::StillScreen([this] { return Shot(); });
    EXPECT_TRUE(still.has_value()) << "the screen kept changing before the show started";
    return still.value_or(Shot());
  }
  // Web: the clip comes from a loopback web server, with byte ranges or without.
  enum class TWeb { None, Ranges, NoRanges };
  void ScreenFollowsTheColours(bool Pull, TWeb Web = TWeb::None, const QString& Other = QString());
  // A red ball on the screen that moves between shots a quarter second apart (loose: a busy host).
  bool RedBallMoves(const QImage& Before) {
    QImage last = Shot();
    for (int i = 0; i < 200; ++i) {
      QThread::msleep(250);
      const QImage now = Shot();
      if (AreaOf(now, Before, true) >= kPictureArea / 4 && RedMoved(now, last) > 100) return true;
      last = now;
    }
    return false;
  }
  // Space on the main window, as the operator starts the show; back once the log says it plays.
  void PlayBySpace() {
    {
      // Closed again before the X server ends: Xlib ends a process whose server goes away.
      const apptest::TNoLeakCheck quiet;
      apptest::TXvfbInput keyboard(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
      ASSERT_TRUE(keyboard) << "no X connection for the key press (libX11, libXtst)";
      ASSERT_TRUE(keyboard.FocusWindow(QStringLiteral("lumaVISO"))) << "no main window on the X server";
      // The key goes where the X focus stands: the main window first has it.
      ASSERT_TRUE(apptest::WaitUntil(
          [&] { return keyboard.FocusedTitle().contains(QStringLiteral("lumaVISO"), Qt::CaseInsensitive); }, 10000))
          << "the focus stays on " << keyboard.FocusedTitle().toStdString();
      keyboard.Press(0x20);  // Space
    }
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Set playback status[Playing]...done"), 30000))
        << "Space did not start the show";
  }
  // From now on, shots EveryMs apart: when the picture first came on red (before any blue), and
  // when first blue (ms on Since, else from now; -1: never, within 40 s).
  struct TColourTimes {
    qint64 Red = -1, Blue = -1;
  };
  TColourTimes RedThenBlue(const QImage& Before, int EveryMs, const QElapsedTimer* Since = nullptr) {
    TColourTimes c;
    QElapsedTimer own;
    own.start();
    const QElapsedTimer& t = Since ? *Since : own;
    while (own.elapsed() < 40000 && c.Blue < 0) {
      const QImage now = Shot();
      const qint64 at = t.elapsed();
      if (AreaOf(now, Before, false) >= kPictureArea) c.Blue = at;
      else if (c.Red < 0 && AreaOf(now, Before, true) >= kPictureArea) c.Red = at;
      QThread::msleep(EveryMs);
    }
    return c;
  }
  uint16_t Port = 0;
};

TEST_F(VideoPlays, TheScreenFollowsTheVideosColoursWhilePlaying) { ScreenFollowsTheColours(false); }

// The same show through the pull engine: the player reads the decoded frames itself.
TEST_F(VideoPlays, TheScreenFollowsTheVideosColoursThroughThePullEngine) {
  ScreenFollowsTheColours(true);
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral(".MF_SourceReader.VideoSubType: NV12")));
}

void VideoPlays::ScreenFollowsTheColours(bool Pull, TWeb Web, const QString& Other) {
  const QString file = Home + QStringLiteral("/colours.webm");
  if (!WriteColourClip(file)) GTEST_SKIP() << "no VP8 encoder";
  QString clip = file;
  std::unique_ptr<lvtest::TLoopbackHttpServer> web;
  if (Web != TWeb::None) {
    const QByteArray body = lvtest::ReadFile(file);
    web = std::make_unique<lvtest::TLoopbackHttpServer>("/clip.webm", body.toStdString(), Web == TWeb::Ranges);
    ASSERT_NE(web->Port(), 0);
    clip = QString::fromStdString(web->URL());
  }
  const QString show = WriteShow(clip, false, Pull, false, Other);
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  const QImage before = StillShot();
  // The check's floor: two shots of the standing picture differ by no red.
  EXPECT_LT(AreaOf(Shot(), before, true), 1);

  // The show's position runs from 0 once the start arrives, so it can stand no further than the
  // time since the start was sent: the clip's blue (from 3 s on) may come late on a busy host,
  // never sooner. A first picture that came after the red part may skip it.
  QElapsedTimer sent;
  sent.start();
  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  const auto [redAt, blueAt] = RedThenBlue(before, 100, &sent);
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("Created new videoplayer [1]")));
  ASSERT_GE(blueAt, 0) << "the video never turned blue";
  EXPECT_GE(blueAt, 3000 - 150) << "blue came before its time (red at " << redAt
                                << " ms): the frames do not follow the position";
  if (blueAt < 4000) {
    EXPECT_GE(redAt, 0) << "the video's red frames never came on the screen";
  }
  // A normal start logs no error: the video technique still being made is waited for. The clip
  // has no sound on purpose: the media probe's audio branch says so.
  QStringList expected{QStringLiteral("Render-Audio: No audio stream found")};
  if (!Other.isEmpty()) {
    // The other object's address is dead: its player says why, with the address.
    expected << Other;
    EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral(".OpenSource(") + Other + QStringLiteral(") failed: ")));
  }
  const QString log = apptest::ReadUtf16(LogFile());
  const QStringList errors = apptest::UnexpectedErrorLines(log, expected);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
  // A network address is never looked for as a file.
  EXPECT_FALSE(log.contains(QStringLiteral("File not found dialog: Execute for:")));
  if (Web == TWeb::NoRanges) {
    EXPECT_TRUE(log.contains(QStringLiteral("[NO Seeking support] -> plays from its start")));
  }
  Terminate();
}

// With the info texts on, a player opened by Space tells what it opened and how that went, the
// clip's length and the elements its frames come through, and its multibuffer (the default;
// "[MB: " from the sink, "[MB:" from the pull engine): through either engine.
class VideoPlaysInfo : public VideoPlays, public testing::WithParamInterface<bool> {};

TEST_P(VideoPlaysInfo, ThePlayersTextTellsItsOpening) {
  const QString file = Home + QStringLiteral("/colours.webm");
  if (!WriteColourClip(file)) GTEST_SKIP() << "no VP8 encoder";
  // The command starts late enough to be opened only after the info texts are on.
  const QString show = WriteShow(file, false, GetParam(), false, QString(), QString(), 8 * Sec);
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  const QRect screen = apptest::ScreenWindowRect(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window";
  const QImage plain = Shot().copy(screen);
  ASSERT_NO_FATAL_FAILURE(Send(".SCREENINFOS_ON"));
  // The texts come on the Screen window, the show still standing.
  EXPECT_TRUE(apptest::WaitUntil([&] { return Shot().copy(screen) != plain; }, 30000)) << "no info text on the Screen";
  ASSERT_NO_FATAL_FAILURE(PlayBySpace());
  QString line;
  EXPECT_TRUE(apptest::WaitUntil(
      [&] {
        line = InfoLineWith(apptest::ReadUtf16(LogFile()),
                            {QStringLiteral("[Opening: colours.webm Result: "), QStringLiteral("[Opening Source Result: "),
                             QStringLiteral("colours.webm ("), QStringLiteral("src -> "), QStringLiteral("dec"),
                             QStringLiteral("[MB:")});
        return !line.isEmpty();
      },
      30000))
      << "no info line with the opening, the length, the elements and the multibuffer";
  Terminate();
}

INSTANTIATE_TEST_SUITE_P(Engines, VideoPlaysInfo, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& I) { return std::string(I.param ? "Pull" : "Push"); });

// The same clip from a web server: the project opens with no question and the clip plays in
// time, from a server that seeks by byte ranges and from one that only sends the whole file.
class VideoPlaysWeb : public VideoPlays, public testing::WithParamInterface<bool> {};

TEST_P(VideoPlaysWeb, TheScreenFollowsTheColoursOfAWebClip) {
  ScreenFollowsTheColours(false, GetParam() ? TWeb::Ranges : TWeb::NoRanges);
}

INSTANTIATE_TEST_SUITE_P(Servers, VideoPlaysWeb, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& I) {
                           return std::string(I.param ? "ByteRanges" : "WholeFileOnly");
                         });

// A clip with sound from a web server that only sends the whole file: the sound is read from
// the start as the picture is, so both play (a seek would end the sound's reading).
TEST_F(VideoPlays, AWebClipWithoutByteRangesPlaysItsPictureAndTone) {
  const QString file = Home + QStringLiteral("/redtone.webm");
  if (!WriteClip(file, [](int) { return TYUV{81, 90, 240}; },
                 QStringLiteral("audiotestsrc wave=sine freq=1000 volume=0.5 samplesperbuffer=441 num-buffers=600 ! "
                                "audio/x-raw,rate=44100,channels=2 ! audioconvert ! vorbisenc ! mux.")))
    GTEST_SKIP() << "no VP8 or Vorbis encoder";
  lvtest::TLoopbackHttpServer web("/clip.webm", lvtest::ReadFile(file).toStdString(), false);
  ASSERT_NE(web.Port(), 0);
  const QString disk = Home + QStringLiteral("/disk.raw");
  Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
  Env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), disk);
  const QString show = WriteShow(QString::fromStdString(web.URL()), true);
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  const QImage before = Shot();
  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  EXPECT_TRUE(apptest::WaitUntil([&] { return AreaOf(Shot(), before, true) >= kPictureArea; }, 30000))
      << "the web clip's picture never came on the screen";
  EXPECT_TRUE(apptest::WaitUntil([&] { return ToneStart(disk) >= 0; }, 30000)) << "the web clip's tone is not heard";
  const QString log = apptest::ReadUtf16(LogFile());
  EXPECT_FALSE(log.contains(QStringLiteral("Server does not support seeking")));
  EXPECT_FALSE(log.contains(QStringLiteral("Waited for audiobuffers to be prepared: False")));
  Terminate();
  // The program's end stops the reading: that is no file cut short.
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("cut short or damaged")));
}

// An object whose address nobody answers (a web file, an rtmp stream) stays empty and says why;
// the other object plays.
class VideoPlaysDead : public VideoPlays, public testing::WithParamInterface<const char*> {};

TEST_P(VideoPlaysDead, ADeadAddressLogsWhyAndTheShowGoesOn) {
  const QString dead = QString::fromLatin1(GetParam()).arg(FreePort());
  if (dead.startsWith(QLatin1String("rtmp"))) {
    gst_init(nullptr, nullptr);
    if (!gstown::HasFactory("rtmp2src") && !gstown::HasFactory("rtmpsrc")) GTEST_SKIP() << "no rtmp source";
  }
  ScreenFollowsTheColours(false, TWeb::None, dead);
  if (IsSkipped() || HasFatalFailure()) return;
  const QString log = apptest::ReadUtf16(LogFile());
  EXPECT_TRUE(log.contains(QStringLiteral("no connection to the server: ")));
  EXPECT_TRUE(log.contains(QStringLiteral("Connection refused")));
}

INSTANTIATE_TEST_SUITE_P(Addresses, VideoPlaysDead,
                         testing::Values("http://127.0.0.1:%1/clip.webm", "rtmp://127.0.0.1:%1/live/show"),
                         [](const testing::TestParamInfo<const char*>& I) {
                           return std::string(I.index == 0 ? "WebFile" : "RtmpStream");
                         });

// A stream address (the program's buffered network source, sent at the stream's own pace) runs
// free of the show's clock: its pictures keep coming while the transport is paused.
TEST_F(VideoPlays, AStreamAddressPlaysOnWhileThePositionStands) {
  const QString file = Home + QStringLiteral("/ball.webm");
  // 90 s of a red ball: longer than the test looks, also on a slow host.
  if (!lvtest::RunPipeline(QStringLiteral("videotestsrc num-buffers=2250 pattern=ball foreground-color=0xffff0000 ! "
                                          "video/x-raw,width=160,height=120,framerate=25/1 ! vp8enc deadline=1 ! "
                                          "webmmux ! filesink location=") +
                           file))
    GTEST_SKIP() << "no VP8 encoder";
  lvtest::TLoopbackStreamServer web(lvtest::ReadFile(file).toStdString(), 90000);
  ASSERT_NE(web.Port(), 0);
  const QString address = QString::fromStdString(web.URL("/live.nsv/"));
  const QString show = WriteShow(address);
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  const QImage before = Shot();
  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  ASSERT_TRUE(WaitForText(LogFile(), address + QStringLiteral(" is a stream -> runs free of the show's clock")));
  ASSERT_TRUE(RedBallMoves(before)) << "the stream's pictures never came on the screen";
  ASSERT_NO_FATAL_FAILURE(Send(".PAUSE"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Set playback status[Paused]...done")));
  EXPECT_TRUE(RedBallMoves(before)) << "the stream stood still with the transport";
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("[SetPositions(")));
  Terminate();
}


// A stream address whose server sends as fast as the loopback goes still plays at its frames'
// own pace, in order, through the multibuffer (the project's default): the clip's blue, 2 s into
// it, comes no sooner than 2 s after the start, and the player's info text tells the opening,
// the stream's buffer and the multibuffer's state.
TEST_F(VideoPlays, AStreamSentAtOnceKeepsItsOwnPace) {
  const QString file = Home + QStringLiteral("/colours.webm");
  if (!WriteColourClip(file)) GTEST_SKIP() << "no VP8 encoder";
  lvtest::TLoopbackStreamServer web(lvtest::ReadFile(file).toStdString(), 0);
  ASSERT_NE(web.Port(), 0);
  const QString address = QString::fromStdString(web.URL("/live.nsv/"));
  const QString show = WriteShow(address);
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  const QImage before = Shot();
  ASSERT_NO_FATAL_FAILURE(Send(".SCREENINFOS_ON"));
  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  const auto [redAt, blueAt] = RedThenBlue(before, 50);
  ASSERT_GE(redAt, 0) << "the stream's red frames never came on the screen";
  ASSERT_GE(blueAt, 0) << "the stream never turned blue";
  // Its first frame comes after the start: its blue, 2 s of stream later, no sooner.
  EXPECT_GE(blueAt, 2000) << "red from " << redAt << " ms, blue from " << blueAt << " ms";
  // In order: once blue, no red frame comes back.
  EXPECT_LT(AreaOf(Shot(), before, true), kPictureArea / 4);
  QString line;
  EXPECT_TRUE(apptest::WaitUntil(
      [&] {
        line = InfoLineWith(apptest::ReadUtf16(LogFile()),
                            {QStringLiteral("[Opening: ") + address, QStringLiteral("[Opening Source Result: "),
                             QStringLiteral(" Buffer"), QStringLiteral("[MB: ")});
        return !line.isEmpty();
      },
      30000))
      << "no info line with the opening, the buffer and the multibuffer; the player's lines:\n"
      << InfoLines(apptest::ReadUtf16(LogFile())).toStdString();
  Terminate();
}

// An MPEG-TS stream the test sends over loopback UDP (a moving ball) plays on an object, free of
// the show's clock: its pictures keep coming while the transport is paused.
TEST_F(VideoPlays, AUdpStreamPlaysFreeRunningAlsoWhilePaused) {
  gst_init(nullptr, nullptr);
  for (const char* f : {"x264enc", "mpegtsmux", "tsdemux", "udpsrc", "udpsink"})
    if (!gstown::HasFactory(f)) GTEST_SKIP() << f << " is absent";
  const uint16_t udp = FreePort();
  lvtest::TRunningPipeline sender(
      QStringLiteral("videotestsrc is-live=true pattern=ball foreground-color=0xffff0000 ! video/x-raw,width=160,height=120,framerate=25/1 ! "
                     "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=10 ! mpegtsmux ! "
                     "udpsink host=127.0.0.1 port=%1")
          .arg(udp));
  ASSERT_TRUE(sender.Ok());
  const QString address = QStringLiteral("udp://127.0.0.1:%1").arg(udp);
  const QString show = WriteShow(address);
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  const QImage before = Shot();
  ASSERT_NO_FATAL_FAILURE(Send(".SCREENINFOS_ON"));
  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  ASSERT_TRUE(WaitForText(LogFile(), address + QStringLiteral(" is live -> runs free of the show's clock")));
  ASSERT_TRUE(RedBallMoves(before)) << "the stream's pictures never came on the screen";
  ASSERT_NO_FATAL_FAILURE(Send(".PAUSE"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Set playback status[Paused]...done")));
  EXPECT_TRUE(RedBallMoves(before)) << "the stream stood still with the transport";
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("File not found dialog: Execute for:")));
  // Live, through the multibuffer (the project's default), its frames a little behind.
  EXPECT_FALSE(InfoLineWith(apptest::ReadUtf16(LogFile()), {QStringLiteral(" Live"), QStringLiteral("[MB: ")}).isEmpty())
      << "no info line of a live player in the multibuffer";
  Terminate();
}

// A video at its own playback rate, played from the timeline by Space: a clip red for 1 s, then
// blue, from 1 s on turns blue 1 s / rate after it came on. Without the multibuffer its frames
// last their stream time divided by the rate and pace the output: the log names the lone player
// as the sync master with that frame time. The multibuffer claims no pacing.
struct TRateCase {
  const char* Name;
  double Rate;
  bool Multibuffer;
  const char* Pace;  // the frame time the player paces the output with; empty: none
};
class VideoPlaysRate : public VideoPlays, public testing::WithParamInterface<TRateCase> {};

TEST_P(VideoPlaysRate, TheClipTurnsBlueAtItsRateAndPacesTheOutput) {
  const TRateCase& c = GetParam();
  const QString clip = Home + QStringLiteral("/redsecond.webm");
  if (!WriteClip(clip, [](int i) { return i < 25 ? TYUV{81, 90, 240} : TYUV{41, 240, 110}; }))
    GTEST_SKIP() << "no VP8 encoder";
  const QString show = WriteShow(clip, false, false, !c.Multibuffer, QString(),
                                 QStringLiteral("SMOD_PlaybackRate=%1\r\n").arg(c.Rate));
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  const QImage before = StillShot();
  ASSERT_NO_FATAL_FAILURE(PlayBySpace());
  const auto [redAt, blueAt] = RedThenBlue(before, 50);
  ASSERT_GE(redAt, 0) << "the video's red frames never came on the screen";
  ASSERT_GE(blueAt, 0) << "the video never turned blue";
  // The clip's blue starts at show time 1 s + 1 s / rate: never before (less the log's own
  // delay), and not much later (loose: a busy host draws late).
  const qint64 wanted = 1000 + qint64(1000 / c.Rate);
  EXPECT_GE(blueAt, wanted - 400) << "red came at " << redAt << " ms";
  EXPECT_LT(blueAt, wanted + 1500) << "red came at " << redAt << " ms";
  const QString paces = QStringLiteral("Videoplayer[3, GID: 0] paces the output as sync master: ");
  if (*c.Pace) {
    EXPECT_TRUE(WaitForText(LogFile(), paces + QString::fromLatin1(c.Pace) + QStringLiteral("ms a frame")));
  } else {
    EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(paces));
  }
  Terminate();
}

INSTANTIATE_TEST_SUITE_P(Rates, VideoPlaysRate,
                         testing::Values(TRateCase{"Normal", 1.0, false, "40.00"}, TRateCase{"Half", 0.5, false, "80.00"},
                                         TRateCase{"HalfMultibuffer", 0.5, true, ""}),
                         [](const testing::TestParamInfo<TRateCase>& I) { return std::string(I.param.Name); });

// A clip with its sound, as a user makes one: 320 x 240, red for 3 s then blue for 3 s, a 1 kHz
// Vorbis tone at 44.1 kHz whose first sample lies AudioStartMs after zero (an encoder's delay:
// ffmpeg's Vorbis starts 3 ms late). A load-object command at address 0 shows it from 1 s for
// 6 s; a wave track clicks at 0.1 s as the sound's time reference. Space plays the show: the
// screen turns red, then blue, and SDL's disk driver's file holds the tone from its first
// sample at 1 s on for the clip's 6 s, at 1000 Hz with no jump (WebM stamps are whole
// milliseconds, the decoded blocks are not).
struct TSoundClipCase {
  const char* Name;
  int AudioStartMs;
};
class VideoWithSound : public VideoPlays, public testing::WithParamInterface<TSoundClipCase> {};

// The disk driver's float stereo file, left channel.
std::vector<float> LeftChannel(const QString& Path) {
  const QByteArray raw = lvtest::ReadFile(Path);
  std::vector<float> f(size_t(raw.size()) / sizeof(float));
  std::memcpy(f.data(), raw.constData(), f.size() * sizeof(float));
  std::vector<float> left(f.size() / 2);
  for (size_t i = 0; i < left.size(); ++i) left[i] = f[2 * i];
  return left;
}

TEST_P(VideoWithSound, SpacePlaysThePictureAndTheToneFromItsFirstSample) {
  const int audioStartMs = GetParam().AudioStartMs;
  const QString clip = Home + QStringLiteral("/redblue.webm");
  const QString video = QStringLiteral("! video/x-raw,width=320,height=240,framerate=25/1 ! c. ");
  if (!lvtest::RunPipeline(QStringLiteral("webmmux name=mux ! filesink location=\"%1\" concat name=c ! vp8enc deadline=1 "
                                          "keyframe-max-dist=10 ! mux. videotestsrc pattern=red num-buffers=75 %2"
                                          "videotestsrc pattern=blue num-buffers=75 %2"
                                          "audiotestsrc wave=sine freq=1000 volume=0.5 timestamp-offset=%3 "
                                          "samplesperbuffer=441 num-buffers=600 ! audio/x-raw,rate=44100,channels=2 ! "
                                          "audioconvert ! vorbisenc ! mux.")
                               .arg(clip, video)
                               .arg(qint64(audioStartMs) * 1000000)))
    GTEST_SKIP() << "no VP8 or Vorbis encoder";
  lvtest::TSignal click;
  click.Rate = int32_t(kDeviceRate);
  click.Samples.assign(size_t(kDeviceRate) * 2 / 2, 0.0);
  click.Samples[size_t(kDeviceRate / 10) * 2] = click.Samples[size_t(kDeviceRate / 10) * 2 + 1] = 0.9;
  const QString wav = lvtest::WriteWav(Home + QStringLiteral("/click.wav"), click, lvtest::wk16);
  const QString disk = Home + QStringLiteral("/disk.raw");
  Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
  Env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), disk);

  apptest::WriteRemoteServerSettings(Home, Port);
  apptest::TShowText show(2);
  show.Section(QStringLiteral("[WaveMixer]\r\nChannels=2\r\nSampleRate=48000\r\nBlockSizeMS=500\r\nBlockNumber=3\r\n"
                              "BitsPerSampleFormat=3\r\nMainVolume=1024\r\nVolumeFactorForWavePlayerNr0=1\r\n\r\n"));
  show.Track(0, 0, QStringLiteral("video"));
  show.Track(1, 0, QStringLiteral("click"), QStringLiteral("TWaveSpurControl"));
  show.Command(devclass::ObjectLoadObject, 0, 1 * Sec, 6 * Sec,
               QStringLiteral("StreamVideo=1\r\nStreamAudio=1\r\nVideoPlayback_0=1\r\nSMOD_SourceFile=") + clip +
                   QStringLiteral("\r\n"));
  show.Command(devclass::ObjectFadeColorRGB, 0, 1 * Sec, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
  show.Command(devclass::ObjectFadeColorA, 0, 1 * Sec, 0, QStringLiteral("Alpha=1.0\r\n"));
  show.Command(2, 0, 0, 1 * Sec, QStringLiteral("WaveFile=") + wav + QStringLiteral("\r\n"));
  const QString file = show.Write(Home + QStringLiteral("/RedBlue.ORV_Project_lumaVISO_dedovodedada"));
  ASSERT_FALSE(file.isEmpty());
  ASSERT_NO_FATAL_FAILURE(StartProgram({file}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + file + QStringLiteral("...OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  const QImage before = StillShot();
  ASSERT_NO_FATAL_FAILURE(PlayBySpace());
  const auto [redAt, blueAt] = RedThenBlue(before, 100);
  EXPECT_GE(redAt, 0) << "the video's red frames never came on the screen";
  EXPECT_GE(blueAt, 0) << "the video never turned blue";
  // The device writes from the project's opening on, in real time: once the click is on it,
  // the tone's end and half a second after it.
  const auto clickIn = [](const std::vector<float>& Left) {
    const auto at = std::find_if(Left.begin(), Left.end(), [](float x) { return x > 0.7f; });
    return at == Left.end() ? int64_t(-1) : int64_t(at - Left.begin());
  };
  apptest::WaitUntil(
      [&] {
        const std::vector<float> left = LeftChannel(disk);
        const int64_t at = clickIn(left);
        return at >= 0 && int64_t(left.size()) > at + kDeviceRate * 15 / 2;
      },
      60000);
  Terminate();

  const std::vector<float> left = LeftChannel(disk);
  const int64_t ref = clickIn(left);
  ASSERT_GE(ref, 0) << "the wave track's click is not on the sound device";
  int64_t start = -1, end = -1;
  for (int64_t i = ref + kDeviceRate / 2; i < int64_t(left.size()); ++i)
    if (std::abs(left[size_t(i)]) > 0.05f) {
      if (start < 0) start = i;
      end = i;
    }
  ASSERT_GE(start, 0) << "no tone on the sound device";
  // The click sounds 0.1 s into the show: its tone's first sample at 1 s + its own delay.
  const int64_t wanted = ref + kDeviceRate * 9 / 10 + kDeviceRate * audioStartMs / 1000;
  EXPECT_LE(std::llabs(start - wanted), kDeviceRate / 500) << "tone at " << start << ", wanted at " << wanted;
  EXPECT_NEAR(double(end - ref) / double(kDeviceRate), 6.9, 0.01) << "the tone does not end with the command";
  // Upward zero crossings between the tone's first and last 10 ms: one period each 48 frames.
  std::vector<double> crossings;
  for (int64_t i = start + kDeviceRate / 100; i < end - kDeviceRate / 100; ++i) {
    const double a = left[size_t(i - 1)], b = left[size_t(i)];
    if (a < 0 && b >= 0) crossings.push_back(double(i - 1) + a / (a - b));
  }
  ASSERT_GE(crossings.size(), 5000u);
  int jumps = 0;
  double worst = 0;
  for (size_t k = 1; k < crossings.size(); ++k) {
    const double off = std::fabs(crossings[k] - crossings[k - 1] - 48.0);
    jumps += off > 0.5;
    worst = std::max(worst, off);
  }
  EXPECT_EQ(jumps, 0) << "periods off by more than half a frame; the worst by " << worst;
  const double hz = double(kDeviceRate) * double(crossings.size() - 1) / (crossings.back() - crossings.front());
  EXPECT_NEAR(hz, 1000.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(FirstSample, VideoWithSound,
                         testing::Values(TSoundClipCase{"AtZero", 0}, TSoundClipCase{"ThreeMsLate", 3}),
                         [](const testing::TestParamInfo<TSoundClipCase>& I) { return std::string(I.param.Name); });

// Played, the picture follows the play position at the video's own rate; paused and moved to
// 3 s it shows frame 50; the tone comes on the sound device with the first picture; stopped and
// started again, the idle player plays the video once more. With the multibuffer engine (the
// project's default) and without it (the command's own settings), and through the pull engine
// with its own multibuffer.
struct TEngineCase {
  const char* Name;
  bool Multibuffer, Pull;
  const char* Seek;  // the log line of a seek, before its target time
  int64_t SeekMS;    // the target while the decoding runs forwards
};
class VideoPlaysEngine : public VideoPlays, public testing::WithParamInterface<TEngineCase> {};

TEST_P(VideoPlaysEngine, PictureAndToneFollowThePlayPosition) {
  const bool multibuffer = GetParam().Multibuffer;
  const QString clip = Home + QStringLiteral("/numbered.webm");
  if (!WriteNumberedClip(clip)) GTEST_SKIP() << "no VP8 or Vorbis encoder";
  const QString disk = Home + QStringLiteral("/disk.raw");
  Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
  Env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), disk);
  const QString show = WriteShow(clip, true, GetParam().Pull, !multibuffer);
  ASSERT_NO_FATAL_FAILURE(OpenShow(show));
  StillShot();  // the windows drawn before the show starts

  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  QElapsedTimer t;
  t.start();
  // Shots with their time and the disk file's length then (frames of the device), for 4 s of play
  // from the video's start at 1 s.
  struct TShot {
    qint64 MS;
    int64_t Disk;
    QImage Image;
  };
  std::vector<TShot> shots;
  while (t.elapsed() < 5500) {
    shots.push_back({t.elapsed(), QFileInfo(disk).size() / 8, Shot()});
    QThread::msleep(100);
  }
  ASSERT_GE(shots.size(), 12u);
  const TShot& last = shots.back();
  const TShot* earlier = &shots.front();
  for (const TShot& s : shots)
    if (s.MS <= last.MS - 1500) earlier = &s;
  const std::vector<QPoint> area = PictureArea(earlier->Image, last.Image);
  ASSERT_GE(area.size(), 1500u) << "the video's frames never came on the screen";
  // (wall ms, frame) once the video moves; where it began on the device's timeline.
  std::vector<std::pair<qint64, double>> seen;
  std::vector<int64_t> starts;
  for (const TShot& s : shots) {
    const double n = ShownFrame(s.Image, area);
    if (n < 3) continue;
    seen.push_back({s.MS, n});
    starts.push_back(s.Disk - std::llround(n * double(kDeviceRate) / 25.0));
  }
  ASSERT_GE(seen.size(), 10u);
  QString trace;
  for (const auto& [ms, n] : seen) trace += QStringLiteral(" %1:%2").arg(ms).arg(n, 0, 'f', 1);
  SCOPED_TRACE(trace.toStdString());
  // Never backwards by more than the grey's noise, and at about 25 frames a second (loose: the
  // shots' own timing on a busy host).
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].second, seen[i - 1].second - 2.5) << i;
  const double rate = (seen.back().second - seen.front().second) * 1000.0 /
                      double(seen.back().first - seen.front().first);
  EXPECT_GT(rate, 15.0);
  EXPECT_LT(rate, 35.0);

  // Paused and moved to 3 s, 2 s into the video: frame 50, standing still. Each command comes on
  // a connection of its own, which the program may read in either order: the move waits for the
  // pause (else the position runs on from 3 s until the pause).
  ASSERT_NO_FATAL_FAILURE(Send(".PAUSE"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Set playback status[Paused]...done")));
  const qsizetype logBefore = apptest::ReadUtf16(LogFile()).size();
  ASSERT_NO_FATAL_FAILURE(Send(".GOTO_TIME=0:00:03.000"));
  // Without the multibuffer the decoder goes half a frame before frame 50; with it the buffer
  // refills from two frames before it while it still decodes forwards, and from further back once
  // the jump back has held 100 ms (the decoding turns then): a player thread that comes later than
  // that plans backwards. Either way the seek lands at or before frame 50.
  const TEngineCase& c = GetParam();
  const QRegularExpression seekLine(QRegularExpression::escape(QString::fromLatin1(c.Seek)) +
                                    QStringLiteral("(\\d+):(\\d\\d):(\\d\\d)\\.(\\d{3})"));
  std::vector<int64_t> seeks;  // ms
  const auto seeked = [&] {
    seeks.clear();
    const QString log = apptest::ReadUtf16(LogFile()).mid(logBefore);
    for (auto it = seekLine.globalMatch(log); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      seeks.push_back(((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) *
                          1000 +
                      m.captured(4).toLongLong());
    }
    if (c.Multibuffer) return std::any_of(seeks.begin(), seeks.end(), [&](int64_t t) { return t <= c.SeekMS; });
    return std::find(seeks.begin(), seeks.end(), c.SeekMS) != seeks.end();
  };
  EXPECT_TRUE(apptest::WaitUntil(seeked, 30000)) << "seeks: " << testing::PrintToString(seeks);
  // The seek lands and the paused screen is drawn again: loose on a busy host.
  double paused = -1;
  for (int i = 0; i < 200 && std::abs(paused - 50) > 2; ++i) {
    QThread::msleep(100);
    paused = ShownFrame(Shot(), area);
  }
  EXPECT_NEAR(paused, 50, 2);
  // The screen-synced blend settles on the position's frame within a few refreshes, then stands.
  double settled = -1, previous = -2;
  EXPECT_TRUE(apptest::WaitUntil(
      [&] {
        previous = std::exchange(settled, ShownFrame(Shot(), area));
        return std::abs(settled - previous) < 0.5 && std::abs(settled - 50) <= 2;
      },
      30000))
      << "the paused picture shows frame " << settled << " after " << previous;
  // A second with nothing to change: the picture stands (the span is what is checked).
  QThread::msleep(1000);
  EXPECT_NEAR(ShownFrame(Shot(), area), settled, 1);

  // The tone starts with the picture (the disk driver writes in real time; the shots see the
  // screen a little late, so the picture's start is taken as the earliest estimate).
  const int64_t tone = ToneStart(disk);
  ASSERT_GE(tone, 0) << "no 1 kHz tone on the sound device";
  const int64_t pictureStart = *std::min_element(starts.begin(), starts.end());
  EXPECT_LT(std::llabs(tone - pictureStart), kDeviceRate / 2)
      << "tone at " << tone << ", picture from " << pictureStart;

  // Stopped, the player goes idle; started again, the same player shows the video.
  const QString stopped = QStringLiteral("Set playback status[Stopped]...done");
  const qsizetype stopsBefore = apptest::ReadUtf16(LogFile()).count(stopped);
  ASSERT_NO_FATAL_FAILURE(Send(".STOP"));
  ASSERT_TRUE(apptest::WaitUntil([&] { return apptest::ReadUtf16(LogFile()).count(stopped) > stopsBefore; }, 30000))
      << "the show did not stop";
  ASSERT_NO_FATAL_FAILURE(Send(".START_0"));
  double again = -1;
  for (int i = 0; i < 200 && again < 0; ++i) {
    QThread::msleep(100);
    again = ShownFrame(Shot(), area);
    if (again < 3) again = -1;
  }
  EXPECT_GE(again, 0) << "the video did not play again";
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("Created new videoplayer [1]")));
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("TQMT_VideoOnTexture_Player[Videoplayer[3, GID: 0]].SetEnabled(true).End: ")));
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("Created new videoplayer [2]")));
  Terminate();
}

INSTANTIATE_TEST_SUITE_P(
    Engines, VideoPlaysEngine,
    testing::Values(TEngineCase{"BackBuffersOnly", false, false, "[SetPositions(", 1980},
                    TEngineCase{"Multibuffer", true, false, "[SetPositions(", 1920},
                    TEngineCase{"PullMultibuffer", true, true, ".MF_SourceReader.SetCurrentPosition(", 1920}),
    [](const testing::TestParamInfo<TEngineCase>& I) { return std::string(I.param.Name); });

}  // namespace
