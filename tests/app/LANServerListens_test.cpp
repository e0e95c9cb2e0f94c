// The program's LAN server window: with "Enabled" and "CaptureServer_Enabled" set the real
// program listens on P, P+1 and P+2, and a loopback peer that never identifies itself is asked
// who it is and served nothing else.

#include "ProgramTestSupport.h"
#include "core/Globale_Definitionen_Settings.h"
#include "lan_group/LANProtocol.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

namespace {


// Connects once the program listens; the start-up takes a while under sanitizers.
bool ConnectWhenListening(QTcpSocket& Socket, uint16_t Port, int TimeoutMs = 60000) {
  // The deadline is only checked between attempts, so a call can overrun TimeoutMs by one attempt
  // and its pause, about 2.2 s.
  QDeadlineTimer deadline(TimeoutMs);
  while (!deadline.hasExpired()) {
    Socket.connectToHost(QHostAddress::LocalHost, Port);
    if (Socket.waitForConnected(2000)) return true;
    // Returns the socket to the unconnected state; connectToHost refuses a socket that is still
    // connecting.
    Socket.abort();
    QThread::msleep(200);
  }
  return false;
}

TEST(LANServerListens, EnabledServerListensAndServesAnUnidentifiedPeerNothing) {
  // The first of three consecutive ports: port itself goes into the settings, and port + 1 and
  // port + 2 are connected to below. Zero ends the test before a process is started.
  const uint16_t port = FreePortTriple();
  ASSERT_NE(port, 0);
  const QString home = lvtest::NewTempDir(QStringLiteral("lanserverhome"));
  // Written before the start, into the same home the process environment is built from.
  apptest::WriteProgramSettings(home, [&] {
    const QString section = QStringLiteral("ORV_LAN_SERVER_Settings");
    GlobalSettings_WriteString(section, QStringLiteral("Port"), QString::number(port));
    GlobalSettings_WriteString(section, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteBool(section, QStringLiteral("Enabled"), true);
    GlobalSettings_WriteBool(section, QStringLiteral("CaptureServer_Enabled"), true);
  });

  QProcess p;
  p.setProcessEnvironment(apptest::ProgramEnvironment(home, QStringLiteral("offscreen")));
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {});
  ASSERT_TRUE(p.waitForStarted(10000));

  QTcpSocket command, stream, capture;
  const QString log = apptest::ProgramLog(home);
  ASSERT_TRUE(ConnectWhenListening(command, port)) << apptest::ReadUtf16(log).toStdString();
  // The first connection has already waited out the start-up, so 10 s is enough for the other two.
  EXPECT_TRUE(ConnectWhenListening(stream, port + 1, 10000));
  EXPECT_TRUE(ConnectWhenListening(capture, port + 2, 10000));

  const QString end = lan::EndTag();
  // Two requests in a single write, parted by the end tag: one for a file, one for a status.
  command.write(lan::TextToWire(QStringLiteral("^RequestFile=/etc/passwd") + end +
                                QStringLiteral("^RequestCompleteStatus\uFFFD")));
  command.flush();
  lan::TLANWireDecoder decoder;
  // Collects the text of both read loops, so a tag split between two reads is still found and the
  // checks below cover everything received.
  QString got;
  QDeadlineTimer deadline(30000);
  while (!got.contains(QStringLiteral("^RequestIdentification=")) && !deadline.hasExpired())
    if (command.waitForReadyRead(500)) got += decoder.Decode(command.readAll());
  EXPECT_TRUE(got.contains(QStringLiteral("^RequestIdentification="))) << got.toStdString();
  // A little longer for anything the requests might have caused.
  QDeadlineTimer settle(2000);
  while (!settle.hasExpired())
    if (command.waitForReadyRead(200)) got += decoder.Decode(command.readAll());
  EXPECT_FALSE(got.contains(QStringLiteral("^SendFile"))) << got.toStdString();
  // Lines of /etc/passwd look like "root:x:0:0", so this catches the file's contents even without
  // a ^SendFile tag.
  EXPECT_FALSE(got.contains(QStringLiteral("root:"))) << got.toStdString();
  // The answer the second request would have drawn.
  EXPECT_FALSE(got.contains(QStringLiteral("^DeliverCompleteStatus"))) << got.toStdString();

  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  // The exit code means something only once the process has ended, hence the assertion first.
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace
