// Two programs on one machine, each in a home folder of its own: the first leads as LAN server
// with a show open, the second follows as LAN client from 127.0.0.2 (or runs the capture
// window). The client fetches the show into its client-projects folder, and the server's start
// and stop reach its transport.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_System.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QImage>
#include <QRect>
#include <QScopeGuard>
#include <QThread>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>

namespace {


// One second of stereo at 48 kHz, a ramp, so a wrong byte shows: 16-bit PCM, or 32-bit float
// (which the wave document refuses and the media source plays).
QByteArray SmallWav(uint16_t Bits = 16) {
  const uint16_t block = uint16_t(2 * Bits / 8);
  QByteArray data(48000 * block, '\0');
  for (qsizetype i = 0; i < data.size(); ++i) data[i] = char(i * 31);
  if (Bits == 32)
    for (qsizetype i = 0; i < data.size(); i += 4) {
      const float v = float((i / 4) % 200) / 400.0f - 0.25f;
      std::memcpy(data.data() + i, &v, 4);
    }
  auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + u32(uint32_t(36 + data.size())) + "WAVEfmt " + u32(16) + u16(Bits == 32 ? 3 : 1) + u16(2) +
         u32(48000) + u32(48000u * block) + u16(block) + u16(Bits) + "data" + u32(uint32_t(data.size())) + data;
}

QString Config(const QString& Home) { return Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Configuration/"); }
QString LogOf(const QString& Home) { return Home + QStringLiteral("/Documents/lumaVISO/Logs/lumaVISO_server_log.txt"); }

void WriteSettings(const QString& Home, const std::function<void()>& Write) {
  QDir().mkpath(Config(Home));
  SetGlobalSettingsFolder(Config(Home), QStringLiteral("lumaVISO_server"));
  Write();
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
}

void Start(QProcess& P, const QString& Home, const QStringList& Args = {}) {
  P.setProcessEnvironment(apptest::ProgramEnvironment(Home, QStringLiteral("offscreen")));
  P.setProcessChannelMode(QProcess::ForwardedChannels);
  P.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), Args);
}

// The LAN group's lines of a log, for a failure's message.
QString GroupLines(const QString& Log) {
  QStringList lines;
  for (const QString& l : apptest::ReadUtf16(Log).split(u'\n'))
    if (l.contains(QStringLiteral("ORV-NET"))) lines << l;
  return lines.mid(0, 60).join(u'\n');
}

// The NET-editing lines of a log, for a failure's message.
QString NETEditLines(const QString& Log) {
  QStringList lines;
  for (const QString& l : apptest::ReadUtf16(Log).split(u'\n'))
    if (l.contains(QStringLiteral("NET-Edit")) || l.contains(QStringLiteral("NET edit")) || l.contains(QStringLiteral("Project ID")) ||
        l.contains(QStringLiteral("ownload")) || l.contains(QStringLiteral("Received OK")) || l.contains(QStringLiteral("LAN file")))
      lines << l;
  return lines.mid(0, 60).join(u'\n');
}

void Terminate(QProcess& P) {
  if (P.state() == QProcess::NotRunning) return;
  ::kill(static_cast<pid_t>(P.processId()), SIGTERM);
  EXPECT_TRUE(P.waitForFinished(90000));
  EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(P.exitCode(), 0);
}

constexpr qint64 kSec = 10'000'000;

// A show of one D-AVE track with one fade from 1 s to 3 s: the operator can take it by the mouse.
QByteArray FadeShow() {
  return QStringLiteral("[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
                        "[Global_Settings]\r\nLength=600000000\r\nTrackCount=1\r\n\r\n"
                        "[TrackInfos_0]\r\nType=TPCOMSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\n"
                        "Name=slides\r\n\r\n[Project_Globals]\r\nCommandCount=1\r\n\r\n"
                        "[Command_0]\r\nType=5\r\nCommandGUID=1\r\nAddress=0\r\nStartTime=%1\r\nDuration=%2\r\n"
                        "DestBrightness=100\r\n\r\n")
      .arg(1 * kSec)
      .arg(2 * kSec)
      .toUtf8();
}

// Pure yellow below the menu and tool bar: the fade's ramp and the lit lamp after it.
QRect Lit(const QImage& Screen) {
  QRect box;
  for (int y = 60; y < Screen.height(); ++y)
    for (int x = 0; x < Screen.width(); ++x)
      if (Screen.pixel(x, y) == qRgb(255, 255, 0)) box |= QRect(x, y, 1, 1);
  return box;
}

// The screen once the yellow has kept its place for a second (at most 30 s).
QImage SettledShot(const std::function<QImage()>& Shot) {
  QImage last = Shot();
  int still = 0;
  for (QDeadlineTimer d(30000); still < 5 && !d.hasExpired();) {
    QThread::msleep(200);
    const QImage now = Shot();
    still = Lit(now).width() > 200 && Lit(now) == Lit(last) ? still + 1 : 0;
    last = now;
  }
  return last;
}

// The operator on a program showing FadeShow unlocks editing and drags the fade right by about a
// second's width. Empty when done, else what stood in the way.
std::string DragTheFade(apptest::TXvfbInput& Input, const std::function<QImage()>& Shot, int ModesX, QSize Display) {
  if (!apptest::WideMainWindow(Input, QStringLiteral("Active: ["), Display)) return "the main window kept its width";
  if (!apptest::UnlockEditingThroughModes(Input, ModesX)) return "the Modes menu did not unlock editing";
  // The ramp runs from 1 s to 3 s: its first full-height yellow column is the pixel of 3 s.
  const QImage screen = SettledShot(Shot);
  const QRect lit = Lit(screen);
  if (lit.width() <= 200) return "no fade drawn on the D-AVE track";
  int end = -1;
  for (int x = lit.left(); x <= lit.right() && end < 0; ++x) {
    int column = 0;
    for (int y = lit.top(); y <= lit.bottom(); ++y) column += screen.pixel(x, y) == qRgb(255, 255, 0) ? 1 : 0;
    if (column >= lit.height() - 1) end = x;
  }
  if (end <= lit.left() + 8) return "no ramp to take the command by";
  // Taken inside the command, moved right along the track by a second's width, let go.
  const QPoint from((lit.left() + end) / 2, lit.center().y());
  Input.Drag(from, from + QPoint((end - lit.left()) / 2, 0));
  Input.MoveTo(5, screen.height() - 5);
  return {};
}

// The show's wave: 16-bit, and a 32-bit file the follower must treat as the server does (no
// refusal box, no question) so that it follows the start and the stop at once.
class LANClientFollowsWave : public ::testing::TestWithParam<uint16_t> {};

TEST_P(LANClientFollowsWave, TheClientFetchesTheShowAndFollowsStartAndStop) {
  const uint16_t port = FreePortTriple();
  ASSERT_NE(port, 0);
  const QString serverHome = lvtest::NewTempDir(QStringLiteral("lanleader"));
  const QString clientHome = lvtest::NewTempDir(QStringLiteral("lanfollower"));
  WriteSettings(serverHome, [&] {
    apptest::WriteLANServerKeys(port);
  });
  WriteSettings(clientHome, [&] { apptest::WriteLANClientKeys(port); });
  // A show of one minute on the computer's clock (the host has no sound device) with one wave.
  const QString shows = serverHome + QStringLiteral("/shows");
  const QString wav = shows + QStringLiteral("/tone.wav");
  ASSERT_TRUE(lvtest::WriteFile(wav, SmallWav(GetParam())));
  const QString show = shows + QStringLiteral("/Lead show.ORV_Project_lumaVISO_dedovodedada");
  const QByteArray showBytes =
      (QStringLiteral("[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.13\r\n\r\n"
                      "[Global_Settings]\r\nLength=600000000\r\nTrackCount=1\r\n\r\n[TrackInfos_0]\r\n"
                      "Type=TWaveSpurControl\r\nName=music\r\n\r\n[GlobalMediaManager]\r\nSyncmode=1\r\n\r\n"
                      "[Project_Globals]\r\nCommandCount=1\r\n\r\n[Command_0]\r\nCommandGUID=1\r\nType=2\r\n"
                      "Address=0\r\nStartTime=0\r\nDuration=10000000\r\nWaveFile=") +
       wav + QStringLiteral("\r\n"))
          .toUtf8();
  ASSERT_TRUE(lvtest::WriteFile(show, showBytes));

  QProcess server, client;
  Start(server, serverHome, {show});
  ASSERT_TRUE(apptest::WaitForText(LogOf(serverHome), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")))
      << apptest::ReadUtf16(LogOf(serverHome)).toStdString();
  Start(client, clientHome);
  const bool received = apptest::WaitForText(LogOf(clientHome), QStringLiteral("Received OK "));
  if (!received) {
    Terminate(client);
    Terminate(server);
  }
  ASSERT_TRUE(received) << GroupLines(LogOf(clientHome)).toStdString() << GroupLines(LogOf(serverHome)).toStdString();
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Received OK ([^\\r\\n]*Lead show\\.ORV_Project_lumaVISO_dedovodedada)"))
          .match(apptest::ReadUtf16(LogOf(clientHome)));
  ASSERT_TRUE(m.hasMatch());
  EXPECT_TRUE(m.captured(1).startsWith(clientHome)) << m.captured(1).toStdString();
  EXPECT_EQ(lvtest::ReadFile(m.captured(1)), showBytes);
  ASSERT_TRUE(apptest::WaitForText(LogOf(clientHome), QStringLiteral("OpenProject: ") + m.captured(1)))
      << GroupLines(LogOf(clientHome)).toStdString();
  for (const char* step : {".START", ".STOP"}) {
    SCOPED_TRACE(step);
    QProcess second;
    Start(second, serverHome, {QString::fromLatin1(step)});
    ASSERT_TRUE(second.waitForFinished(60000));
    const QString status = QString::fromLatin1(step) == u".START" ? QStringLiteral("Playing") : QStringLiteral("Stopped");
    const QString line = QStringLiteral("Set playback status[") + status + QStringLiteral("]...done");
    EXPECT_TRUE(apptest::WaitForText(LogOf(serverHome), line)) << apptest::ReadUtf16(LogOf(serverHome)).toStdString();
    EXPECT_TRUE(apptest::WaitForText(LogOf(clientHome), line, 20000))
        << apptest::ReadUtf16(LogOf(clientHome)).toStdString();
  }
  Terminate(client);
  Terminate(server);
  for (const QString& log : {LogOf(serverHome), LogOf(clientHome)})
    for (const char* asked : {"Wrong WAVE-format", "could not be found/created/opened", "Cancel ??"})
      EXPECT_FALSE(apptest::ReadUtf16(log).contains(QLatin1String(asked))) << asked << " in " << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Bits, LANClientFollowsWave, ::testing::Values(uint16_t(16), uint16_t(32)));

// The capture window of a second program connects to the server's capture port, identifies
// itself, learns where its records go, and goes when the server sends its clients away.
TEST(LANClientFollows, TheCaptureWindowIdentifiesAndObeysTheServersExit) {
  const uint16_t port = FreePortTriple();
  ASSERT_NE(port, 0);
  const QString serverHome = lvtest::NewTempDir(QStringLiteral("lancaptureleader"));
  const QString captureHome = lvtest::NewTempDir(QStringLiteral("lancapturer"));
  WriteSettings(serverHome, [&] {
    apptest::WriteLANServerKeys(port);
    GlobalSettings_WriteBool(QStringLiteral("ORV_LAN_SERVER_Settings"), QStringLiteral("CaptureServer_Enabled"), true);
  });
  WriteSettings(captureHome, [&] {
    const QString s = QStringLiteral("FormCaptureServer");
    GlobalSettings_WriteString(s, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteString(s, QStringLiteral("Port"), QString::number(port));
    GlobalSettings_WriteBool(s, QStringLiteral("Enabled"), true);
  });
  QProcess server, capture;
  Start(server, serverHome);
  Start(capture, captureHome);
  bool ready = apptest::WaitForText(LogOf(captureHome), QStringLiteral("Received motion-capture socket connection data: ["),
                                    90000) &&
               apptest::WaitForText(LogOf(captureHome), QStringLiteral("Connected and authentified..."), 20000);
  if (!ready) {
    Terminate(capture);
    Terminate(server);
  }
  ASSERT_TRUE(ready) << apptest::ReadUtf16(LogOf(captureHome)).toStdString();
  QProcess second;
  Start(second, serverHome, {QStringLiteral(".SHUTDOWN_PROGRAM_CLIENTS")});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_TRUE(apptest::WaitForText(LogOf(serverHome), QStringLiteral(" Capture-client ]")))
      << GroupLines(LogOf(serverHome)).toStdString();
  const bool gone = capture.waitForFinished(90000);
  EXPECT_TRUE(gone) << apptest::ReadUtf16(LogOf(captureHome)).toStdString();
  if (gone) {
    EXPECT_EQ(capture.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(capture.exitCode(), 0);
  }
  Terminate(capture);
  Terminate(server);
}

// A second program under an X server of its own beside the fixture's: the other end of the
// group, its operator at it.
class TOtherScreen : public apptest::TXvfbProgram {
 public:
  void TestBody() override {}
  using apptest::TXvfbProgram::Display;
  using apptest::TXvfbProgram::Home;
  using apptest::TXvfbProgram::LogFile;
  using apptest::TXvfbProgram::ProgramVariable;
  using apptest::TXvfbProgram::SetUp;
  using apptest::TXvfbProgram::Shot;
  using apptest::TXvfbProgram::StartProgram;
  using apptest::TXvfbProgram::TearDown;
  using apptest::TXvfbProgram::Terminate;
};

// The follower runs under its own X server, where the operator's mouse and keys reach it: its
// timeline stays locked when the operator unlocks it, its output shows no status line, a NET
// editing step of the server's operator marks its copy modified, and the server's closing of
// the show closes the modified copy without a question.
class LANClientAtItsScreen : public apptest::TXvfbProgram {};

TEST_F(LANClientAtItsScreen, ItsTimelineStaysLockedAndItsCopyClosesWithTheServers) {
  const int modesX = apptest::MenuTitleX(QStringLiteral("MI_Modes"));
  ASSERT_GT(modesX, 0) << "the main window has no Modes menu";
  const uint16_t port = FreePortTriple();
  ASSERT_NE(port, 0);
  TOtherScreen server;
  server.SetUp();
  const auto serverGone = qScopeGuard([&] { server.TearDown(); });
  const QString serverHome = server.Home;
  // NET editing stays on, as it is by default.
  WriteSettings(serverHome, [&] { apptest::WriteLANServerKeys(port); });
  WriteSettings(Home, [&] { apptest::WriteLANClientKeys(port); });
  const QString show = serverHome + QStringLiteral("/shows/Cues.ORV_Project_lumaVISO_dedovodedada");
  ASSERT_TRUE(lvtest::WriteFile(show, FadeShow()));
  ASSERT_NO_FATAL_FAILURE(server.StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(server.LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")))
      << apptest::ReadUtf16(server.LogFile()).toStdString();

  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  const QRegularExpression copy(QStringLiteral("OpenProject: ([^\\r\\n]*Cues\\.ORV_Project_lumaVISO_dedovodedada)\\.\\.\\.OK"));
  QString local;
  const bool followed = apptest::WaitUntil([&] {
    const QRegularExpressionMatch m = copy.match(apptest::ReadUtf16(LogFile()));
    if (m.hasMatch()) local = m.captured(1);
    return m.hasMatch();
  }, 90000);
  ASSERT_TRUE(followed) << GroupLines(LogFile()).toStdString() << GroupLines(server.LogFile()).toStdString();
  EXPECT_TRUE(local.startsWith(Home)) << local.toStdString();

  // The operator unlocks the timeline from the "Modes" menu (its first entry): it stays locked.
  // The title is clicked once the main window shows its project and nothing lies over the bar.
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the client's X server";
  QRect main;
  ASSERT_TRUE(apptest::WaitUntil([&] { return !(main = input.MappedWindowRect(QStringLiteral("Active: ["))).isEmpty(); }, 30000))
      << "no main window with an active project; shown: " << input.MappedTitles().join(QStringLiteral(" | ")).toStdString();
  apptest::MoveLANWindowsBelowMenuBar(input);
  const QPoint modes(main.left() + modesX, main.top() + 8);
  input.MoveTo(modes.x(), modes.y());
  input.Click(modes.x(), modes.y());
  QRect menu;
  ASSERT_TRUE(apptest::WaitUntil([&] { return !(menu = apptest::OpenMenuBelowTitle(input, modes.x())).isEmpty(); }, 15000))
      << "the Modes menu did not open; shown: " << input.MappedTitles().join(QStringLiteral(" | ")).toStdString() << "\n"
      << apptest::ReadUtf16(LogFile()).right(4000).toStdString();
  input.Press(0xff54);  // Down: "Unlock: Editing and playback"
  input.Press(0xff0d);  // Return
  EXPECT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("LAN-group client: the timeline stays locked"), 15000))
      << apptest::ReadUtf16(LogFile()).right(4000).toStdString();
  // The menu's first entry, the edit-mode button, names the client mode with its rights, also
  // after the refused unlock.
  QString privileges;
  GetProcessPrivilegeLevel(privileges);
  const QString clientMode = QStringLiteral("ORV-NET Client mode [") + privileges + QStringLiteral(" privileges]");
  const auto lastEditMode = [&] {
    const QString log = apptest::ReadUtf16(LogFile());
    const qsizetype at = log.lastIndexOf(QStringLiteral("Edit mode: "));
    return at < 0 ? QString() : log.mid(at + 11, log.indexOf(QLatin1Char('\n'), at) - at - 11).trimmed();
  };
  EXPECT_EQ(lastEditMode(), clientMode) << apptest::ReadUtf16(LogFile()).right(4000).toStdString();
  input.MoveTo(20, 300);  // Xvfb draws the pointer into its screen
  // The output (the black window) shows no status line on a follower: nothing bright in it
  // once the menu has gone (a status line would stay).
  int bright = -1;
  EXPECT_TRUE(apptest::WaitUntil([&] {
    const QImage screen = Shot();
    // The window's rows: runs of at least 300 black pixels (text elsewhere makes no such run).
    QRect black;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = 0, run = 0; x < screen.width(); ++x) {
        run = (screen.pixel(x, y) & 0xFFFFFF) == 0 ? run + 1 : 0;
        if (run >= 300) black |= QRect(x - run + 1, y, run, 1);
      }
    if (black.width() < 200 || black.height() < 200) return false;  // no output window yet
    // A status line starts at the output's left edge; a tool window may lie over its right part.
    const QRect out = input.MappedWindowRect(QStringLiteral("Screen"));
    if (!out.isEmpty()) black &= out;
    black.setWidth(black.width() / 2);
    bright = 0;
    for (int y = black.top(); y <= black.bottom(); ++y)
      for (int x = black.left(); x <= black.right(); ++x) bright += qGray(screen.pixel(x, y)) > 160 ? 1 : 0;
    return bright == 0;
  }, 10000)) << bright << " bright pixels on the follower's output (-1: no output window)";

  // The server's operator moves the fade: the step reaches the copy, which now counts as modified.
  apptest::TXvfbInput atServer(server.ProgramVariable("DISPLAY"), server.ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(atServer) << "no XTest connection to the server's X server";
  const std::string why = DragTheFade(atServer, [&] { return server.Shot(); }, modesX, server.Display);
  ASSERT_TRUE(why.empty()) << why;
  const auto modified = [&] { return input.MappedTitles().filter(QStringLiteral("[Modified]")).size() > 0; };
  ASSERT_TRUE(apptest::WaitUntil(modified, 30000))
      << "the client's copy never counted as modified; shown: " << input.MappedTitles().join(QStringLiteral(" | ")).toStdString()
      << "\n" << NETEditLines(LogFile()).toStdString() << "\nserver:\n" << NETEditLines(server.LogFile()).toStdString();

  // The server closes its show (a remote command through a second start); its operator keeps
  // the show unsaved ("No"), so the copy stays modified until it goes too.
  QProcess second;
  Start(second, serverHome, {QStringLiteral(".CLOSEPROJECT_ACTIVE")});
  const QString closed = QStringLiteral("Closing project OK [") + show + u']';
  const QString question = QStringLiteral("[Cues.ORV_Project_lumaVISO_dedovodedada] modified");
  ASSERT_TRUE(apptest::WaitUntil([&] {
    return !atServer.MappedWindowRect(question).isEmpty() || apptest::ReadUtf16(server.LogFile()).contains(closed);
  }, 60000)) << GroupLines(server.LogFile()).toStdString();
  if (!atServer.MappedWindowRect(question).isEmpty()) {
    ASSERT_TRUE(apptest::WaitUntil([&] { return atServer.FocusWindow(question) && atServer.FocusedTitle() == question; }, 10000))
        << "the server's question never took the keyboard";
    atServer.Press(0xff09);  // Tab: from "Yes" to "No"
    atServer.Press(0x20);    // Space
  }
  EXPECT_TRUE(second.waitForFinished(60000));
  EXPECT_TRUE(apptest::WaitForText(server.LogFile(), closed)) << GroupLines(server.LogFile()).toStdString();
  EXPECT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Releasing CommandListManager[") + local + QStringLiteral("]...OK")))
      << apptest::ReadUtf16(LogFile()).right(4000).toStdString();
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("Do you want to save changes")));
  // The main window, now without a tab, no longer names the closed copy or its mark (the hint
  // window's name is the hint it last showed).
  EXPECT_TRUE(apptest::WaitUntil([&] {
    for (const QString& title : input.MappedTitles())
      if (!title.startsWith(QStringLiteral("FormHintText")) && (title.contains(QStringLiteral("[Modified]")) || title.contains(local)))
        return false;
    return true;
  }, 15000)) << "shown: " << input.MappedTitles().join(QStringLiteral(" | ")).toStdString();
  input.Disconnect();
  atServer.Disconnect();
  Terminate();
  server.Terminate();
}

// The server runs under its own X server, the operator at it; NET editing is off, so only the
// saved file carries the change. The operator moves the fade on the D-AVE track with the mouse
// and saves with F2: the follower closes its copy's tab without a question, takes the new file
// and opens it again, so it plays the moved command (it used to keep the old timeline).
class LANServerAtItsScreen : public apptest::TXvfbProgram {
 protected:
  // The StartTime of the project file's first command; -1 without one.
  static qint64 StartTime(const QString& Show) {
    QString text = QString::fromUtf8(lvtest::ReadFile(Show));
    if (!text.contains(QStringLiteral("StartTime="))) text = apptest::ReadUtf16(Show);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\[Command_0\\][^\\[]*?StartTime=(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
  }
};

TEST_F(LANServerAtItsScreen, ACommandMovedAndSavedOnTheServerIsInTheClientsOpenProject) {
  const int modesX = apptest::MenuTitleX(QStringLiteral("MI_Modes"));
  ASSERT_GT(modesX, 0) << "the main window has no Modes menu";
  const uint16_t port = FreePortTriple();
  ASSERT_NE(port, 0);
  const QString clientHome = lvtest::NewTempDir(QStringLiteral("lanfollower"));
  WriteSettings(Home, [&] {
    apptest::WriteLANServerKeys(port);
    GlobalSettings_WriteBool(QStringLiteral("ORV_LAN_SERVER_Settings"), QStringLiteral("LiveEditingEnabled"), false);
  });
  WriteSettings(clientHome, [&] { apptest::WriteLANClientKeys(port); });
  const QString show = Home + QStringLiteral("/shows/Moved.ORV_Project_lumaVISO_dedovodedada");
  ASSERT_TRUE(lvtest::WriteFile(show, FadeShow()));
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  QProcess client;
  Start(client, clientHome);
  const QRegularExpression copy(QStringLiteral("OpenProject: ([^\\r\\n]*Moved\\.ORV_Project_lumaVISO_dedovodedada)\\.\\.\\.OK"));
  QString local;
  const auto opens = [&] {
    int n = 0;
    for (auto it = copy.globalMatch(apptest::ReadUtf16(LogOf(clientHome))); it.hasNext(); ++n) local = it.next().captured(1);
    return n;
  };
  const bool followed = apptest::WaitUntil([&] { return opens() == 1; }, 90000);
  if (!followed) ::Terminate(client);
  ASSERT_TRUE(followed) << GroupLines(LogOf(clientHome)).toStdString() << GroupLines(LogFile()).toStdString();
  ASSERT_EQ(StartTime(local), 1 * kSec);

  {
    apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(input) << "no XTest connection to the server's X server";
    const std::string why = DragTheFade(input, [this] { return Shot(); }, modesX, Display);
    ASSERT_TRUE(why.empty()) << why;
    input.Press(0xffbf);  // F2
    input.Disconnect();
  }
  qint64 moved = -1;
  const bool saved = apptest::WaitUntil([&] { return (moved = StartTime(show)) > 1 * kSec; }, 30000);
  if (!saved) ::Terminate(client);
  ASSERT_TRUE(saved) << "the server's saved show keeps the command at " << moved;
  // The server tells its project with the complete status every 5 s: the copy is replaced and
  // opened again.
  EXPECT_TRUE(apptest::WaitUntil([&] { return opens() == 2; }, 30000)) << GroupLines(LogOf(clientHome)).toStdString();
  EXPECT_EQ(StartTime(local), moved);
  EXPECT_TRUE(apptest::ReadUtf16(LogOf(clientHome)).contains(QStringLiteral("Closing project OK [") + local + u']'))
      << GroupLines(LogOf(clientHome)).toStdString();
  EXPECT_FALSE(apptest::ReadUtf16(LogOf(clientHome)).contains(QStringLiteral("Do you want to save changes")));
  ::Terminate(client);
  Terminate();
}

// The operator saves the server's show under a new name (Ctrl+F2, the name typed into the save
// dialog): the clients are told to close the old name, so the follower's copy of it goes (no
// other step closes it: the new name opens in a tab of its own).
TEST_F(LANServerAtItsScreen, ASaveUnderANewNameClosesTheOldCopyOnTheClient) {
  const uint16_t port = FreePortTriple();
  ASSERT_NE(port, 0);
  const QString clientHome = lvtest::NewTempDir(QStringLiteral("lanfollower"));
  WriteSettings(Home, [&] { apptest::WriteLANServerKeys(port); });
  WriteSettings(clientHome, [&] { apptest::WriteLANClientKeys(port); });
  const QString show = Home + QStringLiteral("/shows/Before.ORV_Project_lumaVISO_dedovodedada");
  ASSERT_TRUE(lvtest::WriteFile(show, FadeShow()));
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  QProcess client;
  Start(client, clientHome);
  const auto stopClient = qScopeGuard([&] { ::Terminate(client); });
  const QRegularExpression copy(QStringLiteral("OpenProject: ([^\\r\\n]*Before\\.ORV_Project_lumaVISO_dedovodedada)\\.\\.\\.OK"));
  QString local;
  ASSERT_TRUE(apptest::WaitUntil([&] {
    const QRegularExpressionMatch m = copy.match(apptest::ReadUtf16(LogOf(clientHome)));
    if (m.hasMatch()) local = m.captured(1);
    return m.hasMatch();
  }, 90000)) << GroupLines(LogOf(clientHome)).toStdString() << GroupLines(LogFile()).toStdString();

  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the server's X server";
  ASSERT_TRUE(apptest::FocusGoesTo(input, QStringLiteral("Active: [")));
  input.Key(0xffbf, true);  // Ctrl+F2
  const QString dialog = QStringLiteral("Save project as...");
  ASSERT_FALSE(apptest::WaitForWindow(input, dialog, 30000).isEmpty())
      << "Ctrl+F2 opened no save dialog; shown: " << input.MappedTitles().join(QStringLiteral(" | ")).toStdString();
  ASSERT_TRUE(apptest::FocusGoesTo(input, dialog));
  input.Key(0x61, true);  // Ctrl+A: the name field's text, replaced by the new name
  for (const char c : std::string("after")) input.Press(static_cast<unsigned long>(c));
  input.Press(0xff0d);  // Return
  input.Disconnect();
  // Saved under the new name, with the edition's project extension.
  ASSERT_TRUE(apptest::WaitUntil([&] { return !QDir(Home + QStringLiteral("/shows")).entryList({QStringLiteral("after.*")}).isEmpty(); },
                                 30000))
      << "no save under the new name: " << apptest::ReadUtf16(LogFile()).right(3000).toStdString();
  EXPECT_TRUE(apptest::WaitForText(LogOf(clientHome), QStringLiteral("Releasing CommandListManager[") + local + QStringLiteral("]...OK"),
                                   30000))
      << GroupLines(LogOf(clientHome)).toStdString();
  EXPECT_FALSE(apptest::ReadUtf16(LogOf(clientHome)).contains(QStringLiteral("Do you want to save changes")));
  Terminate();
}

}  // namespace
