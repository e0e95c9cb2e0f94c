// A command over loopback to its execution, against the bare Qt round trip in the same run: a
// ".REC" text sent by a peer, read by the socket component and run by the executor, against a
// raw QTcpSocket (QUdpSocket) echo of the same bytes.

#include "BenchFloor.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteTextChannel.h"
#include "remote/SimpleTCP.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <functional>

namespace {

void SpinUntil(const std::function<bool()>& Done) {
  while (!Done()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct TReceiver {
  TQMT_RemoteCommands_Manager Manager;
  TSimpleTCPServer Server;
  TRemoteTextInput Input;
  int Executed = 0;
  explicit TReceiver(bool Udp) {
    Manager.AddCommand(QStringLiteral("Bench: Record"), QString(), QStringLiteral(".REC"),
                       [this](TQMT_RemoteCommand_CustomCommand*, const QString& S) {
                         if (!S.startsWith(QLatin1String(".REC"))) return false;
                         ++Executed;
                         return true;
                       },
                       false);
    Server.SetBindAddress(QStringLiteral("127.0.0.1"));
    Server.SetUDPSocket(Udp);
    Server.OnClientRead = [this](QObject*, TSimpleTCPClient*, QBuffer& B) {
      ProcessReceivedText(&Manager, nullptr, Input, RemoteAnsiToText(B.readAll()), TRemoteCommandChannel::TcpUdp);
    };
    Server.SetListen(true);
  }
};

void BM_TcpCommandToExecution(benchmark::State& State) {
  TReceiver r(false);
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, r.Server.BoundPort());
  peer.waitForConnected(5000);
  QTcpServer echo;
  echo.listen(QHostAddress::LocalHost, 0);
  QTcpSocket floorPeer;
  floorPeer.connectToHost(QHostAddress::LocalHost, echo.serverPort());
  floorPeer.waitForConnected(5000);
  SpinUntil([&] { return echo.hasPendingConnections() && !r.Server.FConnections.empty(); });
  QTcpSocket* echoSide = echo.nextPendingConnection();
  QObject::connect(echoSide, &QTcpSocket::readyRead, [echoSide] { echoSide->write(echoSide->readAll()); });
  RunAgainstFloor(
      State,
      [&] {
        const int before = r.Executed;
        peer.write(".REC\r\n");
        SpinUntil([&] { return r.Executed > before; });
      },
      [&] {
        floorPeer.write(".REC\r\n");
        SpinUntil([&] { return floorPeer.bytesAvailable() >= 6; });
        floorPeer.readAll();
      });
}
BENCHMARK(BM_TcpCommandToExecution)->UseManualTime();

void BM_UdpCommandToExecution(benchmark::State& State) {
  TReceiver r(true);
  QUdpSocket peer;
  QUdpSocket echo;
  echo.bind(QHostAddress::LocalHost, 0);
  QObject::connect(&echo, &QUdpSocket::readyRead, [&echo] {
    while (echo.hasPendingDatagrams()) {
      const QNetworkDatagram d = echo.receiveDatagram();
      echo.writeDatagram(d.makeReply(d.data()));
    }
  });
  QUdpSocket floorPeer;
  floorPeer.bind(QHostAddress::LocalHost, 0);
  RunAgainstFloor(
      State,
      [&] {
        const int before = r.Executed;
        peer.writeDatagram(".REC", QHostAddress::LocalHost, r.Server.BoundPort());
        SpinUntil([&] { return r.Executed > before; });
      },
      [&] {
        floorPeer.writeDatagram(".REC", QHostAddress::LocalHost, echo.localPort());
        SpinUntil([&] { return floorPeer.hasPendingDatagrams(); });
        floorPeer.receiveDatagram();
      });
}
BENCHMARK(BM_UdpCommandToExecution)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
