// The running program answers a projector: its PJLink window exists, reads the main client's
// settings (host, port, a password left in clear by hand), connects to the test's fake projector
// on loopback, answers the authenticated greeting with the digest and the first query, goes on
// with the status cycle after the reply, and keeps the password out of the log and, protected,
// out of the settings file.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "devices/Form_ORV_PJLink_Client.h"
#include "devices/Frame_ORV_PJLink_Client.h"
#include "main_window/MainWindow_WindowManager.h"
#include "playback/Global_StartupManager.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>

#include <csignal>
#include <map>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;

// The next CR-ended line the projector got, waiting at most TimeoutMs.
QByteArray NextLine(QTcpSocket& Peer, QByteArray& Got, int TimeoutMs = 60000) {
  QDeadlineTimer deadline(TimeoutMs);
  while (Got.indexOf('\r') < 0 && !deadline.hasExpired()) {
    if (Peer.waitForReadyRead(200)) Got += Peer.readAll();
  }
  const qsizetype end = Got.indexOf('\r');
  if (end < 0) return QByteArray();
  const QByteArray line = Got.left(end + 1);
  Got.remove(0, end + 1);
  return line;
}

// The program (offscreen, in Home) pointed at the projector on loopback with Password; gives
// the settings file.
QString StartWithProjector(QProcess& P, const QString& Home, const QTcpServer& Projector, const QString& Password) {
  QProcessEnvironment env = apptest::ProgramEnvironment(Home, QStringLiteral("offscreen"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  const QString section = QStringLiteral("Frame_ORV_PJLinkClient_Settings");
  apptest::WritePeerSettings(Home, section, Projector.serverPort());
  const QString settingsFile = apptest::WriteProgramSettings(
      Home, [&] { GlobalSettings_WriteString(section, QStringLiteral("PJlink_Password"), Password); });
  P.setProcessEnvironment(env);
  P.setProcessChannelMode(QProcess::ForwardedChannels);
  P.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {});
  return settingsFile;
}

TEST(PJLinkProjector, ProgramAuthenticatesAndPollsTheFakeProjector) {
  const QString home = lvtest::NewTempDir(QStringLiteral("home"));
  QTcpServer projector;
  ASSERT_TRUE(projector.listen(QHostAddress::LocalHost, 0));
  QProcess p;
  const QString settingsFile = StartWithProjector(p, home, projector, QStringLiteral("JBMIAProjectorLink"));
  ASSERT_TRUE(p.waitForStarted(10000));
  const QString log = apptest::ProgramLog(home);
  ASSERT_TRUE(WaitForText(log, QStringLiteral("Created PJLink Client"))) << ReadUtf16(log).toStdString();

  ASSERT_TRUE(projector.waitForNewConnection(90000)) << ReadUtf16(log).toStdString();
  QTcpSocket* peer = projector.nextPendingConnection();
  ASSERT_NE(peer, nullptr);
  peer->write("PJLINK 1 498e4a67\r");
  peer->waitForBytesWritten(5000);
  QByteArray got;
  const QByteArray digest = QCryptographicHash::hash("498e4a67JBMIAProjectorLink", QCryptographicHash::Md5).toHex();
  EXPECT_EQ(NextLine(*peer, got), digest + "%1INFO ?\r") << ReadUtf16(log).toStdString();
  peer->write("%1INFO=Fake projector\r");
  peer->waitForBytesWritten(5000);
  EXPECT_EQ(NextLine(*peer, got), QByteArray("%1POWR ?\r")) << ReadUtf16(log).toStdString();
  peer->write("%1POWR=1\r");
  peer->waitForBytesWritten(5000);
  EXPECT_EQ(NextLine(*peer, got), QByteArray("%1AVMT ?\r"));

  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  const QString text = ReadUtf16(log);
  EXPECT_TRUE(text.contains(QStringLiteral("Connecting to projector, sending authentication (%1INFO ?)")));
  EXPECT_TRUE(text.contains(QStringLiteral("Power status: On (lamp-on)")));
  EXPECT_FALSE(text.contains(QStringLiteral("JBMIAProjectorLink")));
  EXPECT_FALSE(text.contains(QString::fromLatin1(digest)));
  const QByteArray settings = lvtest::ReadFile(settingsFile);
  EXPECT_TRUE(settings.contains("PJlink_Password=PROT1:")) << settings.toStdString();
  EXPECT_FALSE(settings.contains("JBMIAProjectorLink"));
}

// A projector that refuses the password: the program logs each refusal and tries again after
// its five seconds, not at once (it came back 0.0 s after the close). One measurement of the
// program's own rule: each next connection comes 4 to 7 s after the close, three times in a row.
TEST(PJLinkProjector, RefusedPasswordIsTriedAgainAfterFiveSeconds) {
  const QString home = lvtest::NewTempDir(QStringLiteral("home"));
  QTcpServer projector;
  ASSERT_TRUE(projector.listen(QHostAddress::LocalHost, 0));
  QProcess p;
  StartWithProjector(p, home, projector, QStringLiteral("not the projector's"));
  ASSERT_TRUE(p.waitForStarted(10000));
  const QString log = apptest::ProgramLog(home);
  const QString refused = QStringLiteral("Connection denied, authentication failed, invalid password (PJLINK ERRA)");
  QDeadlineTimer sinceClose;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(projector.waitForNewConnection(round == 0 ? 90000 : 20000)) << ReadUtf16(log).toStdString();
    if (round > 0) {
      const qint64 after = 20000 - sinceClose.remainingTime();
      EXPECT_GE(after, 4000) << "connected again " << after << " ms after the refusal";
      EXPECT_LE(after, 7000) << "connected again " << after << " ms after the refusal";
    }
    QTcpSocket* peer = projector.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    peer->write("PJLINK 1 498e4a67\r");
    peer->waitForBytesWritten(5000);
    QByteArray got;
    ASSERT_TRUE(NextLine(*peer, got).endsWith("%1INFO ?\r")) << ReadUtf16(log).toStdString();
    // As projectors do: the refusal, then the projector closes its end.
    peer->write("PJLINK ERRA\r");
    peer->waitForBytesWritten(5000);
    peer->disconnectFromHost();
    if (peer->state() != QAbstractSocket::UnconnectedState) peer->waitForDisconnected(5000);
    sinceClose = QDeadlineTimer(20000);
    delete peer;
    if (round == 3) break;
    ASSERT_TRUE(WaitForText(log, refused, 30000));
  }
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_GE(ReadUtf16(log).count(refused), 3) << "each refusal is logged";
}

// Where each mute button's centre stands in a PJLink window of Size, as the program lays it out.
std::map<QString, QPoint> MuteButtonPlaces(const QSize& Size) {
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("pjlinklayout")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  std::map<QString, QPoint> places;
  {
    TFormORVPJLinkClient form;
    form.resize(Size);
    form.show();
    QCoreApplication::processEvents();
    TFrame_ORV_PJLinkClient* f = form.GetAdapter(0);
    for (int k = 0; k < 3; ++k) {
      places[QStringLiteral("mute ") + f->Button_Mute[k]->text()] =
          f->Button_Mute[k]->mapTo(&form, f->Button_Mute[k]->rect().center());
      places[QStringLiteral("unmute ") + f->Button_UnMute[k]->text()] =
          f->Button_UnMute[k]->mapTo(&form, f->Button_UnMute[k]->rect().center());
    }
  }
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  return places;
}

// The operator presses each mute button of the PJLink window with the mouse: the projector on
// loopback gets each button's own code (Audio and Video were swapped in both rows).
class PJLinkButtons : public apptest::TXvfbProgram {};

TEST_F(PJLinkButtons, EachMuteButtonSendsItsOwnCode) {
  QTcpServer projector;
  ASSERT_TRUE(projector.listen(QHostAddress::LocalHost, 0));
  const QString section = QStringLiteral("Frame_ORV_PJLinkClient_Settings");
  apptest::WritePeerSettings(Home, section, projector.serverPort());
  // The arrangement of an earlier session: the PJLink window floats on the right of the screen.
  apptest::WriteProgramSettings(Home, [&] {
    GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("Windowmanager-Version"),
                                WindowManagerVersion);
    const QString w = QStringLiteral("WindowSettingsNr-1"), n = QStringLiteral("FormORVPJLinkClient");
    GlobalSettings_WriteBool(w, n + QStringLiteral("Stored"), true);
    GlobalSettings_WriteBool(w, n + QStringLiteral("IsVisible"), true);
    GlobalSettings_WriteInteger(w, n + QStringLiteral("State"), 0);
    GlobalSettings_WriteString(w, n + QStringLiteral("DockedTo"), QString());
    GlobalSettings_WriteFloat(w, n + QStringLiteral("Left"), 0.4);
    GlobalSettings_WriteFloat(w, n + QStringLiteral("Top"), 0.3);
    GlobalSettings_WriteFloat(w, n + QStringLiteral("Width"), 0.95);
    GlobalSettings_WriteFloat(w, n + QStringLiteral("Height"), 0.9);
    GlobalSettings_WriteInteger(section, QStringLiteral("PageControl_Content_PageNr"), 0);
  });
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(projector.waitForNewConnection(90000)) << apptest::ReadUtf16(LogFile()).toStdString();
  QTcpSocket* peer = projector.nextPendingConnection();
  ASSERT_NE(peer, nullptr);
  // The projector answers every line, so none waits behind an unanswered one.
  QList<QByteArray> lines;
  QByteArray got;
  QObject::connect(peer, &QTcpSocket::readyRead, peer, [&] {
    got += peer->readAll();
    for (qsizetype end; (end = got.indexOf('\r')) >= 0; got.remove(0, end + 1)) {
      const QByteArray line = got.left(end);
      lines << line;
      peer->write(line.left(6) + "=OK\r");
    }
  });
  peer->write("PJLINK 0\r");
  const auto waitForLine = [&](const QByteArray& Line) {
    QDeadlineTimer deadline(30000);
    while (!lines.contains(Line) && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return lines.contains(Line);
  };
  ASSERT_TRUE(waitForLine("%1CLSS ?")) << "the status pass did not run";

  const QString title = QStringLiteral("PJLink Client");
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  // The buttons are where they end: the window at its stored place (it may be mapped at its
  // first size and moved there after), with the keyboard.
  const QRect place = ArrangementRect(QRect(QPoint(0, 0), Display), 0.4, 0.3, 0.95, 0.9, true, QSize(), QSize());
  QRect window;
  ASSERT_TRUE(apptest::WaitUntil([&] { return (window = input.MappedWindowRect(title)) == place; }, 30000))
      << "the PJLink window is not shown at " << place.x() << "," << place.y() << " " << place.width() << "x"
      << place.height() << " but at " << window.x() << "," << window.y() << " " << window.width() << "x"
      << window.height() << "; mapped: " << input.MappedTitles().join(QStringLiteral(", ")).toStdString();
  ASSERT_TRUE(input.FocusWindow(title));
  ASSERT_TRUE(apptest::WaitUntil([&] { return input.FocusedTitle().startsWith(title); }, 30000))
      << "the keyboard is at \"" << input.FocusedTitle().toStdString() << '"';
  const std::map<QString, QPoint> places = MuteButtonPlaces(window.size());
  const std::pair<const char*, QByteArray> presses[] = {{"mute Audio", "%1AVMT 21"},   {"mute Video", "%1AVMT 11"},
                                                        {"mute A+V", "%1AVMT 31"},     {"unmute Audio", "%1AVMT 20"},
                                                        {"unmute Video", "%1AVMT 10"}, {"unmute A+V", "%1AVMT 30"}};
  for (const auto& [button, code] : presses) {
    const QPoint at = window.topLeft() + places.at(QString::fromLatin1(button));
    lines.clear();
    input.Click(at.x(), at.y());
    EXPECT_TRUE(waitForLine(code)) << button << " at " << at.x() << "," << at.y() << ": the projector got "
                                   << QByteArray(lines.join(' ')).toStdString() << "; the window is at "
                                   << input.MappedWindowRect(title).x() << "," << input.MappedWindowRect(title).y()
                                   << "; the program logged:\n"
                                   << apptest::ReadUtf16(LogFile()).right(4000).toStdString();
    EXPECT_TRUE(waitForLine("%1AVMT ?")) << button;
  }
  input.Disconnect();
  Terminate();
}

}  // namespace
