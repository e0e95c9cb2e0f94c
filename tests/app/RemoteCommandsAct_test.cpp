// The running program takes a controller's commands over its TCP/IP client window: the main
// client connects to the test's peer on loopback, a ".TCPIP_CLIENT_SEND=" it receives comes
// back through that client, and ".SHUTDOWN_PROGRAM" closes the program by itself (exit code 0,
// no question asked of anybody at the computer).

#include "ProgramTestSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;

TEST(RemoteCommandsAct, PeerCommandsEchoThroughTheClientWindowAndExitTheProgram) {
  const QString home = lvtest::NewTempDir(QStringLiteral("home"));
  QProcessEnvironment env = apptest::ProgramEnvironment(home, QStringLiteral("offscreen"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  QTcpServer controller;
  ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
  const QString config = home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Configuration/");
  QDir().mkpath(config);
  SetGlobalSettingsFolder(config, QStringLiteral("lumaVISO_server"));
  const QString section = QStringLiteral("Frame_ORV_TCPIPClient_Main_Settings");
  GlobalSettings_WriteString(section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteInteger(section, QStringLiteral("Port"), controller.serverPort());
  GlobalSettings_WriteBool(section, QStringLiteral("Enabled"), true);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());

  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  const QString log = home + QStringLiteral("/Documents/lumaVISO/Logs/lumaVISO_server_log.txt");
  ASSERT_TRUE(WaitForText(log, QStringLiteral("Created TCP/IP Client"))) << ReadUtf16(log).toStdString();
  ASSERT_TRUE(controller.waitForNewConnection(90000)) << ReadUtf16(log).toStdString();
  QTcpSocket* peer = controller.nextPendingConnection();
  ASSERT_NE(peer, nullptr);

  peer->write(".TCPIP_CLIENT_SEND=hello\r\n");
  peer->waitForBytesWritten(5000);
  QByteArray got;
  QDeadlineTimer deadline(60000);
  while (!got.contains("hello") && !deadline.hasExpired())
    if (peer->waitForReadyRead(200)) got += peer->readAll();
  EXPECT_EQ(got, QByteArray("hello")) << ReadUtf16(log).toStdString();

  peer->write(".SHUTDOWN_PROGRAM\r\n");
  peer->waitForBytesWritten(5000);
  ASSERT_TRUE(p.waitForFinished(90000)) << ReadUtf16(log).toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace
