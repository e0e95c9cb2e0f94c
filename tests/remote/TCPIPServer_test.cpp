// The TCP/IP server window on loopback with a real transport: received text into the executor
// or the preset, datagrams, sending, caption, log length, settings, and the peer gate
// (allowed peers, password, connection and size limits, floods).

#include "common/TestEnv.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "playback/GlobalMedia_Fakes.h"
#include "remote/Form_ORVTCPIPServer.h"
#include "remote/Frame_QMT_CommandsInputsPreset.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QTcpSocket>
#include <QTreeWidget>
#include <QUdpSocket>

#include <functional>
#include <memory>

using namespace gmmtest;

namespace {

// Runs the TCP/IP server window against real sockets on loopback. A test first writes its
// settings, then calls Start, which builds the window on manager M and lets one idle step load
// them; settings written later would miss that load. Peers connect to the port the system chose,
// and Until pumps the event loop so the server can read, run and log what they send. Texts taken
// by the .REC command collect in Ran, and message rates are measured on Clock, which moves when a
// test moves it.
const QString kSection = QStringLiteral("ORV_TCPIP_Server");

// Processes events until Done holds, or gives up after 5 s of real time. Done is tested before the
// deadline, so a condition already met returns true without handling an event.
bool Until(const std::function<bool()>& Done) {
  QDeadlineTimer deadline(5000);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Points the global configuration and preset folders at a temporary directory for the length of a
// test and puts them back afterwards. W holds M as a raw pointer, so M is created before it and
// destroyed after it.
class TCPIPServer : public GlobalMediaTest {
 protected:
  void SetUp() override {
    GlobalMediaTest::SetUp();
    Root = lvtest::NewTempDir(QStringLiteral("tcpip"));
    SavedConfig = ConfigurationFolder;
    SavedPresets = InputPresetsFolder;
    ConfigurationFolder = Root + QStringLiteral("/Configuration/");
    InputPresetsFolder = Root + QStringLiteral("/InputPresets/");
    SetGlobalSettingsFolder(ConfigurationFolder, QStringLiteral("lumaVISO_test"));
    GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), true);
    // Port 0 makes the system choose a free port, so test runs do not collide; Port() tells which
    // one it was.
    GlobalSettings_WriteInteger(kSection, QStringLiteral("Port"), 0);
    GlobalSettings_WriteString(kSection, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    M = std::make_unique<TQMT_RemoteCommands_Manager>();
    M->AddCommand(QStringLiteral("Test: Record"), QString(), QStringLiteral(".REC"),
                  [this](TQMT_RemoteCommand_CustomCommand* R, const QString& S) {
                    // A prefix match: ".REC1" and ".REC99" both count as this command and land in
                    // Ran with their full text.
                    if (!S.startsWith(R->CommandBaseString())) return false;
                    Ran << S;
                    return true;
                  },
                  false);
  }
  void TearDown() override {
    // The window goes before the manager it points to, and both go while the settings are still
    // open on the temporary folder.
    W.reset();
    M.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ConfigurationFolder = SavedConfig;
    InputPresetsFolder = SavedPresets;
    GlobalMediaTest::TearDown();
  }
  // The window after its first idle step, listening on an ephemeral loopback port.
  TFormORVTCPIPServer& Start() {
    W = std::make_unique<TFormORVTCPIPServer>();
    W->SetManager(M.get());
    // The window asks for the time through this lambda, so adding to Clock moves its rate limit on
    // without any waiting.
    W->SetClock([this] { return Clock; });
    W->IdleAction(nullptr, 0);
    EXPECT_TRUE(W->SimpleTCPServer1->Listen());
    return *W;
  }
  uint16_t Port() const { return W->SimpleTCPServer1->BoundPort(); }
  std::unique_ptr<QTcpSocket> Peer(const QString& From = QString()) {
    auto s = std::make_unique<QTcpSocket>();
    if (!From.isEmpty()) s->bind(QHostAddress(From));
    s->connectToHost(QHostAddress::LocalHost, Port());
    // The system completes the connection, so this can succeed before the server has accepted it.
    // Tests that need the server's side wait for FConnections as well.
    EXPECT_TRUE(s->waitForConnected(5000));
    return s;
  }
  // The newest log entry (the memo's second line; the first repeats or is empty).
  QString NewestLog() const { return W->LogLines().size() > 1 ? W->LogLines()[1] : QString(); }
  bool LogHas(const QString& Part) const {
    for (const QString& l : W->LogLines())
      if (l.contains(Part)) return true;
    return false;
  }

  QString Root, SavedConfig, SavedPresets;
  QStringList Ran;
  // Stands still unless a test adds to it, so messages sent without such a step all fall into the
  // same instant.
  int64_t Clock = 1'000'000;
  std::unique_ptr<TQMT_RemoteCommands_Manager> M;
  std::unique_ptr<TFormORVTCPIPServer> W;
};

TEST_F(TCPIPServer, StartFromAPeerPlaysTheTransportAndLogsOK) {
  Start();
  auto peer = Peer();
  peer->write(".START\r\n");
  ASSERT_TRUE(Until([&] { return T->Status() == msPlaying; }));
  // Awaited separately from the playback status, since the log entry may follow the command's
  // effect.
  ASSERT_TRUE(Until([&] { return NewestLog().endsWith(QStringLiteral("(OK) [.START]")); })) << NewestLog().toStdString();
  EXPECT_TRUE(NewestLog().contains(QStringLiteral(" In#1  127.0.0.1(@")));
}

TEST_F(TCPIPServer, TwoLinesInOnePacketRunAsTwoCommands) {
  Start();
  auto peer = Peer();
  peer->write(".REC1\r\n.REC2\r\n");
  ASSERT_TRUE(Until([&] { return Ran.size() == 2; }));
  EXPECT_EQ(Ran, (QStringList{QStringLiteral(".REC1"), QStringLiteral(".REC2")}));
  // Two commands ran, but the packet makes one log entry, with its line endings left out.
  EXPECT_TRUE(Until([&] { return NewestLog().endsWith(QStringLiteral("(OK) [.REC1.REC2]")); }));
}

TEST_F(TCPIPServer, PresetInputRunsItsCommandAndMayBeBlockedDirectTextNever) {
  TQMT_RemoteCommand_InputsPreset* p = M->FindOrAddInputPreset(QStringLiteral("Show"), true, nullptr);
  p->SetInputsCount(1);
  // The preset turns the received text "halt" into the command ".STOP".
  p->Inputs(0)->SetInputString(QStringLiteral("halt"));
  p->Inputs(0)->SetOutputCommand(QStringLiteral(".STOP"));
  GlobalSettings_WriteString(kSection, QStringLiteral("InputPreset"), QStringLiteral("Show"));
  Start();
  EXPECT_EQ(W->InputPresetName(), QStringLiteral("Show"));
  // Applies to what goes through the preset: "halt" is held back while playing, ".STOP" sent as
  // such still runs.
  M->SetBlockRemoteCommandsIfPlaying(true);
  auto peer = Peer();
  peer->write(".START\r\n");
  ASSERT_TRUE(Until([&] { return T->Status() == msPlaying; }));
  // The blocked "halt" changes no status, so a growing log is the sign that it was handled.
  // Without this wait the next check could pass before the text arrived.
  const int before = int(W->LogLines().size());
  peer->write("halt\r\n");  // the preset's input: blocked while playing
  ASSERT_TRUE(Until([&] { return int(W->LogLines().size()) > before; }));
  EXPECT_EQ(T->Status(), msPlaying);
  peer->write(".STOP\r\n");  // direct text: never blocked
  EXPECT_TRUE(Until([&] { return T->Status() != msPlaying; }));
  peer->write(".START\r\n");
  ASSERT_TRUE(Until([&] { return T->Status() == msPlaying; }));
  M->SetBlockRemoteCommandsIfPlaying(false);
  peer->write("halt");
  EXPECT_TRUE(Until([&] { return T->Status() != msPlaying; }));
}

TEST_F(TCPIPServer, FloodOfOnePeerIsCutAtHundredMessagesASecondAndLogLinesAreCut) {
  Start();
  auto peer = Peer();
  for (int i = 0; i < MaxPeerMessagesPerSecond; ++i) {
    peer->write(QByteArray(".REC") + QByteArray::number(i));
    // Each message is awaited before the next is written. TCP could otherwise join several into
    // one packet, and the count of messages would no longer be known. Clock stands still
    // meanwhile, so all of them share one second.
    ASSERT_TRUE(Until([&] { return Ran.size() == i + 1; }));
  }
  peer->write(".RECdropped");
  // The dropped message leaves no trace in Ran, so its log line is the sign that it was received.
  ASSERT_TRUE(Until([&] { return g_Log->Contains(QStringLiteral("more than 100 messages a second")); }));
  EXPECT_EQ(Ran.size(), MaxPeerMessagesPerSecond);
  // A full second on, the peer's allowance starts afresh.
  Clock += 1000;
  // 1004 characters: the command still runs, while its log entry is cut to MaxLogLineLength.
  peer->write(QByteArray(".REC") + QByteArray(1000, 'x'));
  ASSERT_TRUE(Until([&] { return Ran.size() == MaxPeerMessagesPerSecond + 1; }));
  EXPECT_EQ(NewestLog().size(), MaxLogLineLength);
}

TEST_F(TCPIPServer, DatagramIsLoggedAsUDP) {
  GlobalSettings_WriteBool(kSection, QStringLiteral("UDP"), true);
  Start();
  ASSERT_TRUE(W->SimpleTCPServer1->UDPSocket());
  QUdpSocket peer;
  // Datagrams go to the same port number as the TCP connections.
  peer.writeDatagram(".REC7", QHostAddress::LocalHost, Port());
  ASSERT_TRUE(Until([&] { return Ran.size() == 1; }));
  EXPECT_TRUE(NewestLog().contains(QStringLiteral("->UDP: (OK) [.REC7]"))) << NewestLog().toStdString();
}

TEST_F(TCPIPServer, SendAppendsTheLineEndingAndDropsTheTargetList) {
  Start();
  auto peer = Peer();
  // The server must have accepted the peer first, or the text would have no receiver.
  ASSERT_TRUE(Until([&] { return W->SimpleTCPServer1->FConnections.size() == 1; }));
  W->ComboBox_AppendToSendData->setCurrentIndex(3);
  EXPECT_EQ(W->ComboBox_AppendToSendData->currentText(), QStringLiteral("CRLF(#13+#10)"));
  // The bracketed list is stripped and the chosen ending added: ".START" plus CRLF makes the 8
  // bytes awaited below. The log shows the text without its ending.
  W->SendData(QStringLiteral("[1,2].START"));
  ASSERT_TRUE(Until([&] { return peer->bytesAvailable() >= 8; }));
  EXPECT_EQ(peer->readAll(), QByteArray(".START\r\n"));
  EXPECT_TRUE(NewestLog().endsWith(QStringLiteral(" Out: .START")));
}

TEST_F(TCPIPServer, CaptionCountsConnectionsAndLogKeepsHundredLines) {
  Start();
  auto a = Peer();
  auto b = Peer();
  ASSERT_TRUE(Until([&] { return W->SimpleTCPServer1->FConnections.size() == 2; }));
  W->IdleAction(nullptr, 5000);
  EXPECT_EQ(W->windowTitle(), QStringLiteral("TCP/IP Server (ON (2))"));
  for (int i = 0; i < 150; ++i) {
    // 20 ms a message is 50 a second, half the limit of 100, so all 150 run while the log stays at
    // 100 lines.
    Clock += 20;  // under the per-peer rate limit
    a->write(QByteArray(".REC") + QByteArray::number(i));
    ASSERT_TRUE(Until([&] { return Ran.size() == i + 1; }));
  }
  EXPECT_EQ(W->LogLines().size(), 100);
}

TEST_F(TCPIPServer, SettingsAndHeaderLayoutRoundTrip) {
  Start();
  W->ComboBox_AppendToSendData->setCurrentIndex(2);
  W->Frame_QMT_CommandsInputsPreset1->VirtualStringTree_InputsPreset->header()->resizeSection(1, 77);
  W->FormWillBeClosed();
  EXPECT_TRUE(QFile::exists(ConfigurationFolder + QStringLiteral("ORV_TCPIP_Server_Header.cfg")));
  // The default of -1 makes a missing key fail the check.
  EXPECT_EQ(GlobalSettings_ReadInteger(kSection, QStringLiteral("Index_AddChar"), -1), 2);
  EXPECT_TRUE(GlobalSettings_ReadBool(kSection, QStringLiteral("Enabled"), false));
  // Nothing in the fixture sets AllowedPeers, so "local" is the window's own default, written out
  // on closing.
  EXPECT_EQ(GlobalSettings_ReadString(kSection, QStringLiteral("AllowedPeers"), QString()), QStringLiteral("local"));
  // Destroyed first, since Start would otherwise build the new window while the old one still
  // exists.
  W.reset();
  Start();
  EXPECT_EQ(W->ComboBox_AppendToSendData->currentIndex(), 2);
  EXPECT_EQ(W->Frame_QMT_CommandsInputsPreset1->VirtualStringTree_InputsPreset->header()->sectionSize(1), 77);
}

TEST_F(TCPIPServer, PeerOutsideAllowedPeersIsRefusedAndLogged) {
  GlobalSettings_WriteString(kSection, QStringLiteral("AllowedPeers"), QStringLiteral("127.0.0.1"));
  Start();
  // The whole 127.x.x.x range is loopback, so a second address gives another peer on the same
  // machine. Its connect still succeeds; the refusal shows as a disconnect afterwards.
  auto outsider = Peer(QStringLiteral("127.0.0.2"));
  ASSERT_TRUE(Until([&] { return outsider->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(g_Log->Contains(QStringLiteral("Refused 127.0.0.2: not an allowed peer")));
  auto insider = Peer();
  insider->write(".REC1");
  EXPECT_TRUE(Until([&] { return Ran.size() == 1; }));
}

TEST_F(TCPIPServer, PasswordGuardsConnectionsAndIsNotKeptInTheClear) {
  GlobalSettings_WriteString(kSection, QStringLiteral("Password"), QStringLiteral("s3cret"));
  Start();
  // Start has loaded the plain text and replaced the stored value with another form.
  EXPECT_NE(GlobalSettings_ReadString(kSection, QStringLiteral("Password"), QString()), QStringLiteral("s3cret"));
  auto guest = Peer();
  guest->write(".REC1\r\n");
  ASSERT_TRUE(Until([&] { return guest->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(Ran.isEmpty());
  EXPECT_FALSE(g_Log->Contains(QStringLiteral("s3cret")));
  auto member = Peer();
  // Password line and command come in one write; the first is used up by the login and does not
  // reach Ran.
  member->write(".AUTH=s3cret\r\n.REC2\r\n");
  ASSERT_TRUE(Until([&] { return Ran.size() == 1; }));
  EXPECT_EQ(Ran[0], QStringLiteral(".REC2"));
}

TEST_F(TCPIPServer, DatagramMustBeginWithThePassword) {
  GlobalSettings_WriteString(kSection, QStringLiteral("Password"), QStringLiteral("s3cret"));
  GlobalSettings_WriteBool(kSection, QStringLiteral("UDP"), true);
  Start();
  QUdpSocket peer;
  peer.writeDatagram(".REC1", QHostAddress::LocalHost, Port());
  peer.writeDatagram(".AUTH=wrong\n.REC2", QHostAddress::LocalHost, Port());
  // Sent last, so that on loopback the two refused datagrams come ahead of it; once .REC3 has run,
  // they had their chance.
  peer.writeDatagram(".AUTH=s3cret\r\n.REC3", QHostAddress::LocalHost, Port());
  ASSERT_TRUE(Until([&] { return !Ran.isEmpty(); }));
  EXPECT_EQ(Ran, QStringList{QStringLiteral(".REC3")});
}

TEST_F(TCPIPServer, SeventeenthConnectionIsRefused) {
  Start();
  std::vector<std::unique_ptr<QTcpSocket>> peers;
  for (int i = 0; i < MaxServerConnections; ++i) peers.push_back(Peer());
  ASSERT_TRUE(Until([&] { return W->SimpleTCPServer1->FConnections.size() == size_t(MaxServerConnections); }));
  // The system accepts the connect, so Peer() succeeds here too; the server then closes it and
  // keeps the connections it had.
  auto extra = Peer();
  EXPECT_TRUE(Until([&] { return extra->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(W->SimpleTCPServer1->FConnections.size(), size_t(MaxServerConnections));
}

TEST_F(TCPIPServer, GarbageFloodsAndConnectCyclesLeaveItAnswering) {
  Start();
  {
    auto flood = Peer();
    QByteArray garbage(1 << 20, '\0');
    // A fixed byte pattern, the same on each run: i = 1 gives 131, and the shifted term changes
    // the sequence every 128 bytes.
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 131) ^ (i >> 7));
    for (int i = 0; i < 10; ++i) flood->write(garbage);
    ASSERT_TRUE(Until([&] { return flood->bytesToWrite() == 0; }));
  }
  for (int i = 0; i < 500; ++i) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, Port());
    ASSERT_TRUE(s.waitForConnected(5000));
    s.abort();
    // The server gets a turn at every 50th cycle, so aborted connections pile up in between.
    if (i % 50 == 0) QCoreApplication::processEvents();
  }
  ASSERT_TRUE(Until([&] { return W->SimpleTCPServer1->FConnections.empty(); }));
  // Two seconds on, the new peer, which shares the flood's address, is clear of the second in
  // which the flood was counted.
  Clock += 2000;
  auto peer = Peer();
  peer->write(".REC9");
  EXPECT_TRUE(Until([&] { return Ran.contains(QStringLiteral(".REC9")); }));
}

}  // namespace
