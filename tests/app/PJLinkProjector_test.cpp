// The running program answers a projector: its PJLink window exists, reads the main client's
// settings (host, port, a password left in clear by hand), connects to the test's fake projector
// on loopback, answers the authenticated greeting with the digest and the first query, goes on
// with the status cycle after the reply, and keeps the password out of the log and, protected,
// out of the settings file.

#include "ProgramTestSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>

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

TEST(PJLinkProjector, ProgramAuthenticatesAndPollsTheFakeProjector) {
  const QString home = lvtest::NewTempDir(QStringLiteral("home"));
  QProcessEnvironment env = apptest::ProgramEnvironment(home, QStringLiteral("offscreen"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  QTcpServer projector;
  ASSERT_TRUE(projector.listen(QHostAddress::LocalHost, 0));
  const QString section = QStringLiteral("Frame_ORV_PJLinkClient_Settings");
  apptest::WritePeerSettings(home, section, projector.serverPort());
  const QString settingsFile = apptest::WriteProgramSettings(home, [&] {
    GlobalSettings_WriteString(section, QStringLiteral("PJlink_Password"), QStringLiteral("JBMIAProjectorLink"));
  });

  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {});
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

}  // namespace
