// The running program's "ORV-NET Adapter" window: it is made among the tool windows, its first
// page takes the adapter's lines (a burst beyond its hundred shown lines a second is counted in
// the log by the page alone), and a ".LAN_ADAPTER_COMMAND:" the adapter sends comes back to it.

#include "ProgramTestSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <functional>

namespace {

using apptest::ReadUtf16;

// The fake adapter's sockets live on this thread, so its handlers run only while events are
// processed here; a plain sleep would leave the program's connection unanswered. Done is tested
// before the deadline, so a condition met during the last round still counts.
bool Until(const std::function<bool()>& Done, int TimeoutMs) {
  QDeadlineTimer deadline(TimeoutMs);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST(AdapterWindowShows, PageTakesTheLinesAndTheAdapterGetsItsCommand) {
  const QString home = lvtest::NewTempDir(QStringLiteral("adapterwindow"));
  QProcessEnvironment env = apptest::ProgramEnvironment(home, QStringLiteral("offscreen"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  QTcpServer fake;
  // Port 0 lets the system pick a free port. Listening must therefore come before the settings are
  // written, since they carry the number picked.
  ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
  QPointer<QTcpSocket> peer;
  QByteArray got;
  QObject::connect(&fake, &QTcpServer::newConnection, [&] {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* s = fake.nextPendingConnection()) {
      peer = s;
      QObject::connect(s, &QTcpSocket::readyRead, [&got, s] {
        const QByteArray b = s->readAll();
        got += b;
        if (b.contains("ORV_LAN_Adapter:OK?\n")) s->write("ORV_LAN_Adapter:OK\n");
      });
      s->write("8Pin-Input-Server to Caldrix-Client\n");
    }
  });
  // Written before the program starts, so that it finds the adapter active and pointed at the fake
  // server.
  apptest::WriteProgramSettings(home, [&] {
    GlobalSettings_WriteInteger(QStringLiteral("ORV_LAN_Adapter_Settings"), QStringLiteral("AdapterCount"), 1);
    const QString s = QStringLiteral("ORV_LAN_Adapter_Settings0");
    GlobalSettings_WriteString(s, QStringLiteral("AdapterHostIP"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteString(s, QStringLiteral("AdapterPort"), QString::number(fake.serverPort()));
    GlobalSettings_WriteBool(s, QStringLiteral("Active"), true);
  });

  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  const QString log = apptest::ProgramLog(home);
  // Reads the log afresh on each call, because the running program keeps adding to it.
  auto logHas = [&](const QString& Text) { return ReadUtf16(log).contains(Text); };
  ASSERT_TRUE(Until([&] { return logHas(QStringLiteral("Creating ORV-NET Adapter window OK")) &&
                                 logHas(QStringLiteral("Created ORV-NET Adapter")); },
                    90000))
      << ReadUtf16(log).toStdString();
  // Besides showing that the program has pinged, this makes sure peer is set before the writes
  // below use it.
  ASSERT_TRUE(Until([&] { return peer && got.contains("ORV_LAN_Adapter:OK?\n"); }, 90000)) << ReadUtf16(log).toStdString();

  QByteArray burst;
  // The values run from 0 to 149. Arriving within one second, they exceed the hundred shown lines
  // by 50, which is what makes the page log its count.
  for (int i = 0; i < 150; ++i) burst += "IR_DevA:input=" + QByteArray::number(i) + '\n';
  peer->write(burst);
  peer->write(".LAN_ADAPTER_COMMAND:ECHO\n");
  // got holds only bytes received from the program, so finding ECHO here proves the command made
  // the trip back and is not the line sent above.
  EXPECT_TRUE(Until([&] { return got.contains("ECHO\n"); }, 60000)) << got.toStdString();
  EXPECT_TRUE(Until([&] { return logHas(QStringLiteral("received line(s) not shown (more than 100 a second)")); }, 60000))
      << ReadUtf16(log).toStdString();
  // Checked after both waits, when the page has already worked through the burst.
  EXPECT_FALSE(logHas(QStringLiteral("TFormORV_LAN_Adapter_Manager.IdleAction exception")));

  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  // Waiting through Until keeps the fake adapter answering while the program shuts down.
  ASSERT_TRUE(Until([&] { return p.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(p.exitCode(), 0);
  // Looked for only once the process has ended, so a file written during shutdown is found too.
  EXPECT_TRUE(QFile::exists(home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Configuration/ORV_NET_Adapter_Header.cfg")));
}

}  // namespace
