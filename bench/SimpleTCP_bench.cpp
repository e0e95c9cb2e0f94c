// A command over loopback to its execution, against the bare Qt delivery in the same run: a
// ".REC" text sent by a peer, read by the socket component and run by the executor, against the
// same bytes written by a raw QTcpSocket (QUdpSocket) and read by the other side. A ".TCPIP_CLIENT_SEND=[1,2]x" from the
// executor through the TCP/IP client window to two loopback servers, against two raw writes.

#include "BenchFloor.h"
#include "BenchHome.h"
#include "BenchRunner.h"
#include "BenchSpin.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Settings.h"
#include "remote/Form_ORV_TCPIP_Client.h"
#include "remote/Frame_ORV_TCPIPClient.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteTextChannel.h"
#include "remote/SimpleTCP.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QNetworkDatagram>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <functional>

namespace {

// The receiving end the TCP and UDP benchmarks share: what Server reads goes as text through
// ProcessReceivedText to Manager, whose one command raises Executed, the counter the timed steps
// wait on. Each timed step sends once and waits until the other side has the result, and the floor
// does the same with raw sockets. Both callbacks hold this, so the object must keep its address
// while it listens.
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
    // Listening starts last, so that address, socket kind and read callback are in place before
    // the first bytes can come.
    Server.SetListen(true);
  }
};

void BM_TcpCommandToExecution(benchmark::State& State) {
  TReceiver r(false);
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, r.Server.BoundPort());
  peer.waitForConnected(5000);
  QTcpServer echo;
  // Port 0 lets the system pick a free port, which serverPort() then gives. This server only takes
  // bytes and sends none back.
  echo.listen(QHostAddress::LocalHost, 0);
  QTcpSocket floorPeer;
  floorPeer.connectToHost(QHostAddress::LocalHost, echo.serverPort());
  floorPeer.waitForConnected(5000);
  if (!SpinUntil(State, [&] { return echo.hasPendingConnections() && !r.Server.FConnections.empty(); },
                 "a peer did not connect"))
    return;
  // One way against one way: the floor's bytes are done when the other side has read them.
  QTcpSocket* floorSide = echo.nextPendingConnection();
  int64_t floorBytes = 0;
  RunAgainstFloor(
      State,
      [&] {
        // Taken before the write, so that a command counted earlier cannot end this wait.
        const int before = r.Executed;
        peer.write(".REC\r\n");
        SpinUntil(State, [&] { return r.Executed > before; }, "a command was not executed");
      },
      [&] {
        floorPeer.write(".REC\r\n");
        // ".REC\r\n" is 6 bytes and TCP may deliver them in pieces; waiting for all of them leaves
        // none over for the next round's count.
        SpinUntil(State, [&] { return floorSide->bytesAvailable() >= 6; }, "the floor's bytes did not arrive");
        floorBytes += floorSide->readAll().size();
      });
  State.counters["executed"] = double(r.Executed);
  State.counters["floor_bytes"] = double(floorBytes);
  if (r.Executed == 0 || floorBytes == 0) State.SkipWithError("nothing arrived");
}
BENCHMARK(BM_TcpCommandToExecution)->UseManualTime();

void BM_UdpCommandToExecution(benchmark::State& State) {
  TReceiver r(true);
  QUdpSocket peer;
  // One way against one way: the floor's datagram is done when its receiver has read it.
  QUdpSocket floorReceiver;
  floorReceiver.bind(QHostAddress::LocalHost, 0);
  QUdpSocket floorPeer;
  int64_t floorDatagrams = 0;
  RunAgainstFloor(
      State,
      [&] {
        const int before = r.Executed;
        // A datagram carries its own end, so the 4 bytes go without the line break the TCP text
        // has.
        peer.writeDatagram(".REC", QHostAddress::LocalHost, r.Server.BoundPort());
        SpinUntil(State, [&] { return r.Executed > before; }, "a command was not executed");
      },
      [&] {
        floorPeer.writeDatagram(".REC", QHostAddress::LocalHost, floorReceiver.localPort());
        SpinUntil(State, [&] { return floorReceiver.hasPendingDatagrams(); }, "the floor's datagram did not arrive");
        // The comparison adds 1 for a datagram of exactly 4 bytes and 0 for another size, so a cut
        // one does not count.
        floorDatagrams += floorReceiver.receiveDatagram().data().size() == 4;
      });
  State.counters["executed"] = double(r.Executed);
  State.counters["floor_datagrams"] = double(floorDatagrams);
  if (r.Executed == 0 || floorDatagrams == 0) State.SkipWithError("nothing arrived");
}
BENCHMARK(BM_UdpCommandToExecution)->UseManualTime();

void BM_ClientWindowSendToTwoServers(benchmark::State& State) {
  QTemporaryDir home;
  // The settings go to a temporary home, declared first so that its folder outlasts everything
  // that uses it, down to the resets at the end.
  UseBenchHome(home.path());
  SetGlobalSettingsFolder(home.path() + QStringLiteral("/"), QStringLiteral("lumaVISO_bench"));
  ProgramNotRunning = false;
  QTcpServer servers[3];
  const char* names[] = {"Frame_ORV_TCPIPClient_Main", "Frame_ORV_TCPIPClient1", "Frame_ORV_TCPIPClient2"};
  GlobalSettings_WriteInteger(QStringLiteral("TCPIPClient_GlobalSettings"), QStringLiteral("ClientsCount"), 3);
  // Each client gets its settings before the window is created: index 1 writes to
  // Frame_ORV_TCPIPClient1_Settings the port its own server was given.
  for (int i = 0; i < 3; ++i) {
    servers[i].listen(QHostAddress::LocalHost, 0);
    const QString section = QString::fromLatin1(names[i]) + QStringLiteral("_Settings");
    GlobalSettings_WriteString(section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteInteger(section, QStringLiteral("Port"), servers[i].serverPort());
    GlobalSettings_WriteBool(section, QStringLiteral("Enabled"), true);
  }
  {
    // The block ends the window and then the manager it was given, in reverse order of
    // declaration, before the settings are closed.
    TQMT_RemoteCommands_Manager m;
    TFormORVTCPIPClient window;
    window.SetManager(&m);
    SetRemoteToolWindows({&window});
    QTcpSocket* peers[3] = {nullptr, nullptr, nullptr};
    int64_t t = 0;
    const bool connected = SpinUntil(
        State,
        [&] {
          // The window's clock is made up here: each poll moves it on by 10, whatever real time
          // has passed, and t never goes back.
          window.IdleAction(nullptr, t += 10);
          for (int i = 0; i < 3; ++i)
            if (servers[i].hasPendingConnections()) peers[i] = servers[i].nextPendingConnection();
          // Server 0 is not waited for, since the command names only clients 1 and 2; the peers
          // show the servers' side and Active() the client's.
          return window.AdaptersCount() == 3 && peers[1] && peers[2] && window.GetAdapter(1)->Active() &&
                 window.GetAdapter(2)->Active();
        },
        "the client window did not connect to its servers");
    // The floor: two raw sockets on two loopback servers, one byte each.
    QTcpServer rawServers[2];
    QTcpSocket raw[2];
    QTcpSocket* rawSides[2] = {nullptr, nullptr};
    // Starts from the window's result, so that after a failed connection neither the floor sockets
    // nor the timed part run.
    bool floorReady = connected;
    for (int i = 0; i < 2 && floorReady; ++i) {
      rawServers[i].listen(QHostAddress::LocalHost, 0);
      raw[i].connectToHost(QHostAddress::LocalHost, rawServers[i].serverPort());
      raw[i].waitForConnected(5000);
      floorReady = SpinUntil(State, [&] { return rawServers[i].hasPendingConnections(); }, "a floor socket did not connect");
      rawSides[i] = floorReady ? rawServers[i].nextPendingConnection() : nullptr;
    }
    const QString text = QStringLiteral(".TCPIP_CLIENT_SEND=[1,2]x");
    int64_t bytes = 0;
    if (floorReady)
      RunAgainstFloor(
          State,
          [&] {
            if (!m.ExecuteCommand(text, nullptr, false, false)) State.SkipWithError("not taken");
            SpinUntil(
                State, [&] { return peers[1]->bytesAvailable() > 0 && peers[2]->bytesAvailable() > 0; },
                "a send did not reach both servers");
            bytes += peers[1]->readAll().size() + peers[2]->readAll().size();
          },
          [&] {
            raw[0].write("x");
            raw[1].write("x");
            SpinUntil(
                State, [&] { return rawSides[0]->bytesAvailable() > 0 && rawSides[1]->bytesAvailable() > 0; },
                "the floor's bytes did not arrive");
            rawSides[0]->readAll();
            rawSides[1]->readAll();
          });
    // The 1 guards the division when no iteration ran. One byte at each of the two servers gives 2
    // per send.
    State.counters["bytes_per_send"] = double(bytes) / double(std::max<int64_t>(1, State.iterations()));
    if (bytes == 0) State.SkipWithError("nothing arrived");
    // The list was given the window's address, so it is emptied while the window still exists.
    SetRemoteToolWindows({});
  }
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
}
BENCHMARK(BM_ClientWindowSendToTwoServers)->UseManualTime();

}  // namespace

// The platform name has to be in the environment before QApplication is built, because that is
// when Qt picks its display plugin. A DISPLAY or QT_QPA_PLATFORM that is already set is left to
// decide.
int main(int argc, char** argv) {
  // The client window is a widget; without a display it draws nowhere.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
