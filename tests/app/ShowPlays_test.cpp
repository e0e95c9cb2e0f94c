// A playing show as the operator sees it: the real program under Xvfb opens a project with an
// object track (a four-colour picture from 1 s, a colour fade from 2 s to 4 s, a position
// command at 5 s) and, started, the Screen window shows the picture, its colour fading and then
// moved. Fault guarded: the visual engine took the position only on jumps, so while playing the
// output stood at the last jump. And an output switched off in the settings starts no device
// and no render timer.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kAddress = 3;

// The picture's red quarter on the screen: pixels that are red alone and were not before the
// show started (the timeline may hold red of its own).
struct TRedArea {
  int Count = 0;
  int MedianX = 0;
  int Red = 0;  // median red level
};
TRedArea RedArea(const QImage& Now, const QImage& Before) {
  std::vector<int> xs, reds;
  for (int y = 0; y < Now.height(); ++y) {
    const auto* n = reinterpret_cast<const QRgb*>(Now.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(Before.constScanLine(y));
    for (int x = 0; x < Now.width(); ++x) {
      const int r = qRed(n[x]), g = qGreen(n[x]), bl = qBlue(n[x]);
      if (n[x] != b[x] && r >= 35 && g * 4 < r && bl * 4 < r) {
        xs.push_back(x);
        reds.push_back(r);
      }
    }
  }
  TRedArea a;
  a.Count = int(xs.size());
  if (a.Count == 0) return a;
  std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
  std::nth_element(reds.begin(), reds.begin() + reds.size() / 2, reds.end());
  a.MedianX = xs[xs.size() / 2];
  a.Red = reds[reds.size() / 2];
  return a;
}

// Enough pixels for the picture's quarter, far more than a locator line.
constexpr int kPictureArea = 1500;

class ShowPlays : public apptest::TXvfbProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TXvfbProgram::SetUp());
    if (IsSkipped()) return;
    Port = FreePort();
    ASSERT_NE(Port, 0);
  }

  // The user's earlier session: the remote server on a loopback port; Output false switches the
  // visual output off.
  void WriteSettings(bool OutputOff) { apptest::WriteRemoteServerSettings(Home, Port, OutputOff); }

  // The show: one object track; a picture of four colours (red top left, green top right,
  // blue bottom left, yellow bottom right) from 1 s; white and opaque at 1 s; the colour fades
  // to a dark grey from 2 s to 4 s; at 5 s the picture moves right.
  QString WriteShow(int32_t Syncmode = 0) {
    const QString png = apptest::WriteQuartersPicture(Home);
    EXPECT_FALSE(png.isEmpty());
    apptest::TShowText show(1);
    show.Track(0, kAddress, QStringLiteral("picture"));
    show.Section(QStringLiteral("[GlobalMediaManager]\r\nSyncmode=%1\r\n\r\n").arg(Syncmode));
    const auto command = [&](int32_t Type, int64_t Start, int64_t Duration, const QString& Keys) {
      show.Command(Type, kAddress, Start, Duration, Keys);
    };
    command(devclass::ObjectLoadObject, 1 * Sec, 60 * Sec, QStringLiteral("ImageFile=") + png + QStringLiteral("\r\n"));
    command(devclass::ObjectFadeColorRGB, 1 * Sec, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
    command(devclass::ObjectFadeColorA, 1 * Sec, 0, QStringLiteral("Alpha=1.0\r\n"));
    command(devclass::ObjectFadeColorRGB, 2 * Sec, 2 * Sec, QStringLiteral("Red=0.2\r\nGreen=0.2\r\nBlue=0.2\r\n"));
    command(devclass::ObjectFadePosition, 5 * Sec, 0, QStringLiteral("X=0.75\r\nY=0.0\r\nZ=0.0\r\n"));
    const QString file = show.Write(Home + QStringLiteral("/Quarters.ORV_Project_lumaVISO_dedovodedada"));
    EXPECT_FALSE(file.isEmpty());
    return file;
  }

  void StartShow(const QString& Show) {
    ASSERT_NO_FATAL_FAILURE(StartProgram({Show}));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK")));
  }
  void Send(const QByteArray& Command) { ASSERT_TRUE(apptest::SendRemoteText(Port, Command)); }
  uint16_t Port = 0;
};

// How the show keeps time: the sound device's clock (SDL's silent driver), or the PC clock with
// no sound device at all ("Syncmode" 1), where a failed mixer start must not stop the show.
struct TClockCase {
  const char* Name;
  const char* AudioDriver;
  int32_t Syncmode;
};
class ShowPlaysOnClock : public ShowPlays, public testing::WithParamInterface<TClockCase> {};

TEST_P(ShowPlaysOnClock, TheScreenShowsThePictureFadingAndThenMovedWhilePlaying) {
  Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QString::fromLatin1(GetParam().AudioDriver));
  WriteSettings(false);
  const QString show = WriteShow(GetParam().Syncmode);
  ASSERT_NO_FATAL_FAILURE(StartShow(show));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  // Locator 0: the picture starts at 1 s and is not on the screen; the frames settle first.
  const std::optional<QImage> settled = apptest::StillScreen([this] { return Shot(); });
  ASSERT_TRUE(settled) << "the screen kept changing before the show started";
  const QImage before = *settled;
  const QImage still = Shot();
  EXPECT_LT(RedArea(still, before).Count, kPictureArea) << "the picture is shown before it starts";

  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  QElapsedTimer sinceStart;
  sinceStart.start();
  struct TSample {
    qint64 Ms;
    TRedArea Area;
  };
  std::vector<TSample> samples;
  std::optional<qint64> shownAt;
  int firstX = -1;
  bool moved = false;
  // Loose bounds: a busy host starts the play late, the shots say where the show stands.
  while (sinceStart.elapsed() < 30000 && !moved) {
    const TRedArea a = RedArea(Shot(), before);
    samples.push_back({sinceStart.elapsed(), a});
    if (a.Count >= kPictureArea) {
      if (!shownAt) {
        shownAt = sinceStart.elapsed();
        firstX = a.MedianX;
      }
      moved = a.MedianX > firstX + 20;
    }
    QThread::msleep(100);
  }
  ASSERT_TRUE(shownAt.has_value()) << "the picture never came on the screen";
  EXPECT_LE(*shownAt, 3000 + 5000) << "the picture came late";  // 3 s, with room for a slow host
  EXPECT_TRUE(moved) << "the position command at 5 s never moved the picture";

  // The fade: the red level falls from full to about a fifth, through levels between, never
  // rising again while the picture stands at its first place.
  int brightest = 0, darkest = 255, between = 0, risen = 0, last = 256;
  for (const TSample& s : samples) {
    if (s.Area.Count < kPictureArea || s.Area.MedianX > firstX + 20) continue;
    brightest = std::max(brightest, s.Area.Red);
    darkest = std::min(darkest, s.Area.Red);
    between += s.Area.Red > 80 && s.Area.Red < 200;
    risen += s.Area.Red > last + 12;
    last = s.Area.Red;
  }
  EXPECT_GE(brightest, 230);
  EXPECT_LE(darkest, 80);
  EXPECT_GE(between, 2) << "no shot caught the fade between its ends";
  EXPECT_EQ(risen, 0);
  // After the move the picture keeps the fade's last colour.
  EXPECT_NEAR(samples.back().Area.Red, 51, 15);
  Terminate();
}

INSTANTIATE_TEST_SUITE_P(Clocks, ShowPlaysOnClock,
                         testing::Values(TClockCase{"SoundDevice", "dummy", 0},
                                         TClockCase{"PCClockWithoutSoundDevice", "no-such-driver", 1}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(ShowPlays, AnOutputSwitchedOffStartsNoDeviceAndNoRenderTimer) {
  WriteSettings(true);
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartShow(show));
  // Idle steps run for a while: none may initialise the renderer.
  const QString running = ReadUtf16(LogFile());
  QThread::msleep(4000);
  Terminate();
  const QString log = ReadUtf16(LogFile());
  EXPECT_TRUE(running.size() < log.size());  // the program went on logging
  EXPECT_FALSE(log.contains(QStringLiteral("IdleAction: Renderer initialize..."))) << "an idle step initialised the device";
  EXPECT_FALSE(log.contains(QStringLiteral("Renderer_Initialize"))) << "the device was initialised";
  EXPECT_FALSE(log.contains(QStringLiteral("RenderTimer[ON]"))) << "a render timer ran";
  EXPECT_FALSE(log.contains(QStringLiteral("Initializing Screen OK")));
}

}  // namespace
