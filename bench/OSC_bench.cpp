// An OSC message over loopback to its executed command and the answer back, against the bare
// Qt delivery in the same run: "/lumaviso/REC" sent by a peer, read by the OSC server, run by
// the executor and answered with "/lumaviso/reply", against the same bytes sent to a loopback
// UDP echo and read back by the peer.

#include "BenchFloor.h"
#include "BenchHome.h"
#include "BenchRunner.h"
#include "BenchSpin.h"
#include "core/Global_StartupManager_State.h"
#include "common/OSCMessage.h"
#include "core/Globale_Definitionen_Settings.h"
#include "remote/OSC_Server.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <functional>

namespace {

QByteArray RecMessage() { return lvtest::OSCMessage("/lumaviso/REC"); }

void BM_OscCommandToExecutionAndReply(benchmark::State& State) {
  TQMT_RemoteCommands_Manager manager;
  int executed = 0;
  manager.AddCommand(QStringLiteral("Bench: Record"), QString(), QStringLiteral(".REC"),
                     [&executed](TQMT_RemoteCommand_CustomCommand*, const QString& S) {
                       if (!S.startsWith(QLatin1String(".REC"))) return false;
                       ++executed;
                       return true;
                     },
                     false);
  TOSCServer server;
  server.SetManager(&manager);
  // A second passes between any two reads of the clock: the per-peer rate never binds here.
  int64_t clock = 0;
  server.SetClock([&clock] { return clock += 1000; });
  TOSCServerSettings settings;
  settings.Enabled = true;
  settings.UDPPort = OSCAnyFreePort;
  settings.TCPPort = settings.OSCQueryPort = 0;
  settings.BindAddress = QStringLiteral("127.0.0.1");
  server.Apply(settings);
  if (!server.UDPListening()) {
    State.SkipWithError("the OSC server did not listen");
    return;
  }
  const QByteArray rec = RecMessage();
  QUdpSocket peer;
  peer.bind(QHostAddress::LocalHost, 0);
  QUdpSocket echo;
  echo.bind(QHostAddress::LocalHost, 0);
  QObject::connect(&echo, &QUdpSocket::readyRead, [&echo] {
    while (echo.hasPendingDatagrams()) {
      const QNetworkDatagram d = echo.receiveDatagram();
      echo.writeDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
  });
  int64_t replies = 0, echoes = 0;
  RunAgainstFloor(
      State,
      [&] {
        peer.writeDatagram(rec, QHostAddress::LocalHost, server.UDPBoundPort());
        if (!SpinUntil(State, [&] { return peer.hasPendingDatagrams(); }, "no reply came")) return;
        replies += peer.receiveDatagram().data().startsWith("/lumaviso/reply");
      },
      [&] {
        peer.writeDatagram(rec, QHostAddress::LocalHost, echo.localPort());
        if (!SpinUntil(State, [&] { return peer.hasPendingDatagrams(); }, "the echo did not come back")) return;
        echoes += peer.receiveDatagram().data() == rec;
      });
  State.counters["executed"] = double(executed);
  State.counters["replies"] = double(replies);
  State.counters["echoes"] = double(echoes);
  if (executed == 0 || replies != executed || echoes == 0) State.SkipWithError("commands or replies went missing");
}
BENCHMARK(BM_OscCommandToExecutionAndReply)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  UseBenchHome(home.path());
  return RunBenchmarks(argc, argv);
}
