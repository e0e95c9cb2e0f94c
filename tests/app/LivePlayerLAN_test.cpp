// Two programs under Xvfb on loopback, each in a home of its own: the LAN server opens a show
// whose live player at address 5 waits for its start, the LAN client fetches and follows it.
// The start command given to the server reaches the client's player over the LAN group, given
// over TCP/IP or over OSC alike, and an object track the server's operator switches off goes
// off on the client's output.

#include "LivePlayerSupport.h"
#include "OSCPeerSupport.h"
#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/GstPipeline.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRect>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>

namespace {

using apptest::kPictureArea;
using apptest::ReadUtf16;
using apptest::WaitForText;

constexpr int64_t Sec = 10'000'000;

// Four seconds of a red 160 x 120 VP8 WebM.
bool WriteRedClip(const QString& Path) {
  return lvtest::RunPipeline(QStringLiteral("videotestsrc pattern=red num-buffers=100 ! video/x-raw,width=160,height=120,"
                                            "framerate=25/1 ! vp8enc deadline=1 keyframe-max-dist=10 ! webmmux ! "
                                            "filesink location=\"%1\"")
                                 .arg(Path));
}


// The lines of a log about the live player and its video, for a failure's message.
QString VideoLines(const QString& Log) {
  QStringList lines;
  for (const QString& l : ReadUtf16(Log).split(u'\n'))
    if (l.contains(QStringLiteral("live player")) || l.contains(QStringLiteral("Live stream")) ||
        l.contains(QStringLiteral("Video-engine")) || l.contains(QStringLiteral("OpenProject")) ||
        l.contains(QStringLiteral("playback status")))
      lines << l;
  return lines.mid(0, 120).join(u'\n');
}


// The LAN group's lines of a log, for a failure's message.
QString GroupLines(const QString& Log) {
  QStringList lines;
  for (const QString& l : ReadUtf16(Log).split(u'\n'))
    if (l.contains(QStringLiteral("ORV-NET"))) lines << l;
  return lines.mid(std::max<qsizetype>(0, lines.size() - 60)).join(u'\n');
}

// The client: a second program under an X server of its own.
class LivePlayerLAN : public apptest::TXvfbProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TXvfbProgram::SetUp());
    if (IsSkipped()) return;
    RemotePort = FreePort();
    LANPort = FreePortTriple();
    ASSERT_NE(RemotePort, 0);
    ASSERT_NE(LANPort, 0);
    ClientHome = lvtest::NewTempDir(QStringLiteral("liveclient"));
    ClientScreen = ClientHome + QStringLiteral("/fb");
    QDir().mkpath(ClientScreen);
  }
  void TearDown() override {
    EXPECT_TRUE(lvtest::EndProcessGroup(ClientGroup)) << "the client, its xvfb-run or X server outlived a kill";
    Client.waitForFinished(30000);
    if (HasFailure()) ADD_FAILURE() << "client's video lines: " << VideoLines(ClientLog()).toStdString();
    TXvfbProgram::TearDown();
  }
  QString ClientLog() const { return ClientHome + QStringLiteral("/Documents/lumaVISO/Logs/lumaVISO_server_log.txt"); }
  void StartClient() {
    QProcessEnvironment env = apptest::ProgramEnvironment(ClientHome, QStringLiteral("xcb"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.remove(QStringLiteral("DISPLAY"));
    Client.setProcessEnvironment(env);
    Client.setProcessChannelMode(QProcess::ForwardedChannels);
    lvtest::EndsWithTest(Client);
    Client.start(Xvfb, {QStringLiteral("-a"), QStringLiteral("-s"),
                        QStringLiteral("-screen 0 1280x1024x24 -fbdir ") + ClientScreen,
                        QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server")});
    ASSERT_TRUE(Client.waitForStarted(10000));
    ClientGroup = pid_t(Client.processId());
  }
  pid_t ClientPid() const {
    const QByteArray parent = QByteArray::number(Client.processId());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      if (!lvtest::ReadFile(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline")).contains("/lumaVISO_server"))
        continue;
      const QByteArray stat = lvtest::ReadFile(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
      const qsizetype close = stat.lastIndexOf(')');
      const QList<QByteArray> fields = close < 0 ? QList<QByteArray>{} : stat.mid(close + 2).split(' ');
      if (fields.size() > 1 && fields[1] == parent) return pid_t(pid.toInt());
    }
    return 0;
  }
  // The server leads on LANPort with its remote port open (and, given OSCPort, OSC over UDP on
  // that port); the client follows from 127.0.0.2.
  void WriteGroupSettings(uint16_t OSCPort = 0) {
    apptest::WriteProgramSettings(Home, [&] {
      const QString remote = QStringLiteral("ORV_TCPIP_Server");
      GlobalSettings_WriteBool(remote, QStringLiteral("Enabled"), true);
      GlobalSettings_WriteInteger(remote, QStringLiteral("Port"), RemotePort);
      GlobalSettings_WriteString(remote, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
      if (OSCPort != 0) {
        const QString osc = QStringLiteral("OSC_Server");
        GlobalSettings_WriteBool(osc, QStringLiteral("Enabled"), true);
        GlobalSettings_WriteInteger(osc, QStringLiteral("UDPPort"), OSCPort);
        GlobalSettings_WriteInteger(osc, QStringLiteral("TCPPort"), 0);
        GlobalSettings_WriteInteger(osc, QStringLiteral("OSCQueryPort"), 0);
        GlobalSettings_WriteString(osc, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
      }
      apptest::WriteLANServerKeys(LANPort);
    });
    apptest::WriteProgramSettings(ClientHome, [&] { apptest::WriteLANClientKeys(LANPort); });
  }
  // A variable of the running client's environment (the display its xvfb-run gave it).
  QByteArray ClientVariable(const QByteArray& Name) const {
    const pid_t pid = ClientPid();
    return pid ? apptest::EnvironmentOf(lvtest::ReadFile(QStringLiteral("/proc/%1/environ").arg(pid)), Name) : QByteArray();
  }
  void TerminateClient() {
    const pid_t pid = ClientPid();
    ASSERT_NE(pid, 0) << "the client is not running";
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(Client.waitForFinished(90000));
    EXPECT_EQ(Client.exitCode(), 0);
  }
  void Send(const QByteArray& Command) { ASSERT_TRUE(apptest::SendRemoteText(RemotePort, Command)); }
  QImage ClientShot() {
    std::optional<QImage> s;
    for (int i = 0; i < 50 && !s; ++i)
      if (!(s = apptest::ReadXwd(ClientScreen + QStringLiteral("/Xvfb_screen0")))) QThread::msleep(100);
    EXPECT_TRUE(s.has_value()) << "no frame-buffer file of the client's X server";
    return s.value_or(QImage(1, 1, QImage::Format_RGB32));
  }
  // The largest red area on the client's screen within Ms.
  int ClientMostRedWithin(const QImage& Before, qint64 Ms, int Enough) {
    return apptest::MostRedWithin([this] { return ClientShot(); }, Before, Ms, Enough);
  }

  // The show of a live player at address 5 that waits for its start (the red clip from 1 s);
  // empty when it could not be written.
  QString WriteLiveShow(const QString& Clip) {
    apptest::TShowText show(1);
    show.Track(0, 5, QStringLiteral("live"));
    show.Command(devclass::ObjectLoadObject, 5, 1 * Sec, 60 * Sec,
                 QStringLiteral("StreamVideo=1\r\nVideoPlayback_0=1\r\nSMOD_UseOwnClock=1\r\nStart_TriggeredByCommand=1\r\n"
                                "Loop_NumLoops=-1\r\nLiveStreamFadeInTime=0\r\nStreamAudio=0\r\nSMOD_SourceFile=") +
                     Clip + QStringLiteral("\r\n"));
    show.Command(devclass::ObjectFadeColorRGB, 5, 1 * Sec, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
    show.Command(devclass::ObjectFadeColorA, 5, 1 * Sec, 0, QStringLiteral("Alpha=1.0\r\n"));
    return show.Write(Home + QStringLiteral("/Live LAN.ORV_Project_lumaVISO_dedovodedada"));
  }
  // The server with the show, and the client once it shows the show it fetched.
  void StartGroup(const QString& Show) {
    ASSERT_NO_FATAL_FAILURE(StartProgram({Show}));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK")));
    ASSERT_NO_FATAL_FAILURE(StartClient());
    ASSERT_TRUE(WaitForText(ClientLog(), QStringLiteral("Received OK "), 90000)) << "the client fetched no show";
    ASSERT_TRUE(WaitForText(ClientLog(), QStringLiteral("OpenProject: "), 60000));
    ASSERT_TRUE(WaitForText(ClientLog(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  }

  uint16_t RemotePort = 0, LANPort = 0;
  QString ClientHome, ClientScreen;
  QProcess Client;
  pid_t ClientGroup = 0;
};

TEST_F(LivePlayerLAN, TheServersStartReachesTheClientsPlayer) {
  const QString clip = Home + QStringLiteral("/red.webm");
  if (!WriteRedClip(clip)) GTEST_SKIP() << "no VP8 encoder";
  WriteGroupSettings();
  const QString file = WriteLiveShow(clip);
  ASSERT_FALSE(file.isEmpty());
  ASSERT_NO_FATAL_FAILURE(StartGroup(file));

  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Started live player (Address: 5)")));
  ASSERT_TRUE(WaitForText(ClientLog(), QStringLiteral("Started live player (Address: 5)"), 60000))
      << "the client's show did not follow the start";

  const QImage before = ClientShot();
  // Waiting for its start, the client's player shows nothing.
  EXPECT_LT(ClientMostRedWithin(before, 2000, kPictureArea), kPictureArea) << "the client's player showed before its start";
  ASSERT_NO_FATAL_FAILURE(Send(".IA_LivePlayer_TriggerStart=5;0;500"));
  // The client's player takes the start (its own log line: the trigger came from the server).
  EXPECT_TRUE(WaitForText(ClientLog(), QStringLiteral("Live stream: the LAN server's start for address 5 at "), 30000));
  EXPECT_TRUE(WaitForText(ClientLog(), QStringLiteral("fade 500 ms): started"), 5000));
  // And its screen shows the player's picture where the object lies.
  EXPECT_GE(ClientMostRedWithin(before, 30000, kPictureArea), kPictureArea) << "the client's screen never showed the player";
  // The run it began goes on: a second start finds the player busy.
  QThread::msleep(5000);
  ASSERT_NO_FATAL_FAILURE(Send(".IA_LivePlayer_TriggerStart=5;0;500"));
  EXPECT_TRUE(WaitForText(ClientLog(), QStringLiteral("fade 500 ms): not ready"), 30000))
      << "the client's player had gone back to waiting";
  TerminateClient();
  Terminate();
}

// The same start given over OSC: the client follows as it does a start over TCP/IP.
TEST_F(LivePlayerLAN, AStartOverOSCReachesTheClientsPlayerAsOverTCPIP) {
  const QString clip = Home + QStringLiteral("/red.webm");
  if (!WriteRedClip(clip)) GTEST_SKIP() << "no VP8 encoder";
  const uint16_t oscPort = FreePort();
  ASSERT_NE(oscPort, 0);
  WriteGroupSettings(oscPort);
  const QString file = WriteLiveShow(clip);
  ASSERT_FALSE(file.isEmpty());
  ASSERT_NO_FATAL_FAILURE(StartGroup(file));

  oscpeer::TController controller(oscpeer::TTransport::UDP, oscPort);
  const QByteArray start = oscpeer::Message("/lumaviso/START");
  controller.Send(start);
  ASSERT_TRUE(controller.Until([&] { return controller.Replies.contains(QStringLiteral("/lumaviso/START OK")); },
                               60000, start));
  ASSERT_TRUE(WaitForText(ClientLog(), QStringLiteral("Started live player (Address: 5)"), 60000))
      << "the client's show did not follow the start";
  controller.Send(oscpeer::Message("/lumaviso/IA_LivePlayer_TriggerStart", [](lo_message m) {
    lo_message_add_int32(m, 5), lo_message_add_int32(m, 0), lo_message_add_int32(m, 500);
  }));
  ASSERT_TRUE(controller.Until(
      [&] { return controller.Replies.contains(QStringLiteral("/lumaviso/IA_LivePlayer_TriggerStart OK")); }));
  EXPECT_TRUE(WaitForText(ClientLog(), QStringLiteral("Live stream: the LAN server's start for address 5 at "), 30000));
  EXPECT_TRUE(WaitForText(ClientLog(), QStringLiteral("fade 500 ms): started"), 5000));
  TerminateClient();
  Terminate();
}

// The server's operator switches the picture's object track off with the track's switch: the
// client's screen, which showed the picture, shows it no more.
TEST_F(LivePlayerLAN, AnObjectTrackSwitchedOffOnTheServerGoesOffOnTheClientsScreen) {
  WriteGroupSettings();
  QImage red(32, 32, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  const QString picture = Home + QStringLiteral("/media/red.png");
  ASSERT_TRUE(QDir().mkpath(Home + QStringLiteral("/media")) && red.save(picture));
  const QString show = apptest::WritePictureShow(Home + QStringLiteral("/Switch.ORV_Project_lumaVISO_dedovodedada"), picture);
  ASSERT_FALSE(show.isEmpty());
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_NO_FATAL_FAILURE(StartClient());
  ASSERT_TRUE(WaitForText(ClientLog(), QStringLiteral("Received OK "), 90000)) << "the client fetched no show";
  ASSERT_TRUE(WaitForText(ClientLog(), QStringLiteral("OpenProject: "), 60000));
  // The client's output window, its red measured there (the track's header shows the picture too).
  apptest::TXvfbInput clientInput(ClientVariable("DISPLAY"), ClientVariable("XAUTHORITY"));
  ASSERT_TRUE(clientInput) << "no XTest connection to the client's X server";
  QRect out;
  ASSERT_TRUE(apptest::WaitUntil([&] { return !(out = clientInput.MappedWindowRect(QStringLiteral("Screen"))).isEmpty(); },
                                 30000))
      << "no output window on the client's screen";
  clientInput.Disconnect();
  QImage black(out.size(), QImage::Format_RGB32);
  black.fill(qRgb(0, 0, 0));
  const auto clientOutput = [&] { return ClientShot().copy(out); };
  ASSERT_GE(apptest::MostRedWithin(clientOutput, black, 60000, kPictureArea), kPictureArea)
      << "the client's output never showed the picture";

  // The track's switch: the green glyph at the right end of its header, the only one in the
  // timeline's top rows.
  const auto switchOn = [](const QImage& Screen) {
    QRect at;
    for (int y = 0; y < std::min(Screen.height(), 300); ++y)
      for (int x = 0; x < Screen.width(); ++x) {
        const QRgb c = Screen.pixel(x, y);
        if (std::abs(qRed(c) - 60) < 25 && std::abs(qGreen(c) - 200) < 25 && std::abs(qBlue(c) - 80) < 25)
          at |= QRect(x, y, 1, 1);
      }
    return at;
  };
  const QRect glyph = switchOn(Shot());
  ASSERT_FALSE(glyph.isEmpty()) << "no track switch on the server's screen";
  ASSERT_FALSE(switchOn(ClientShot()).isEmpty()) << "no track switch on the client's screen";
  ASSERT_LT(glyph.width(), 20) << "more than the track's switch is green";
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the server's X server";
  input.Click(glyph.center().x(), glyph.center().y());
  input.MoveTo(20, 1000);
  EXPECT_TRUE(apptest::WaitUntil([&] { return switchOn(Shot()).isEmpty(); }, 10000)) << "the switch stayed on";
  input.Disconnect();
  // The client's output follows: the picture goes.
  EXPECT_TRUE(apptest::WaitUntil([&] { return apptest::RedArea(clientOutput(), black) < kPictureArea / 10; }, 10000))
      << apptest::RedArea(clientOutput(), black) << " red pixels still on the client's output\n"
      << GroupLines(ClientLog()).toStdString() << "\n" << GroupLines(LogFile()).toStdString();
  // And the client's own header shows the track off.
  EXPECT_TRUE(apptest::WaitUntil([&] { return switchOn(ClientShot()).isEmpty(); }, 10000))
      << "the client's track switch stayed on";
  TerminateClient();
  Terminate();
}

}  // namespace
