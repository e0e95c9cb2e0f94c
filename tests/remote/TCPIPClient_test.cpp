// The TCP/IP client frame on loopback: retrying a closed port every 5 s (hand-driven idle
// time), running received commands, its settings section, and presets copied on a new name.

#include "RemoteFixture.h"
#include "remote/Frame_ORV_TCPIPClient.h"
#include "remote/Frame_QMT_CommandsInputsPreset.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTcpServer>
#include <QTcpSocket>

using namespace remotetest;

namespace {

// Runs a TFrame_ORV_TCPIPClient against real loopback sockets while the tests supply its idle
// time. SetUp gives the frame the fixture's manager and takes its settings section. A test writes
// Host, Port, Enabled or InputPreset into that section before the first IdleAction, because that
// call loads the settings and starts the connection. Socket results come in later through Qt's
// event loop, so the tests wait with Until before they check the log, the caption or the commands
// in Ran.
class TCPIPClient : public RemoteFixture {
 protected:
  void SetUp() override {
    RemoteFixture::SetUp();
    F = std::make_unique<TFrame_ORV_TCPIPClient>();
    F->SetManager(M.get());
    F->SetName(QStringLiteral("Frame_Client1"));
    Section = F->SettingsSection();
    // Ten milliseconds ahead of the global clock, so the idle times passed later all lie after the
    // moment the frame was built.
    T0 = GetGlobalMSecClock() + 10;
  }
  void TearDown() override {
    // The frame was given M as a raw pointer, so it is destroyed before the base fixture tears
    // down.
    F.reset();
    RemoteFixture::TearDown();
  }
  int LogCount(const QString& Part) const {
    int n = 0;
    // Counts matching lines, not occurrences: a line holding Part twice adds one.
    for (const QString& l : F->LogLines()) n += l.contains(Part) ? 1 : 0;
    return n;
  }
  std::unique_ptr<TFrame_ORV_TCPIPClient> F;
  QString Section;
  int64_t T0 = 0;
};

TEST_F(TCPIPClient, SectionIsTheNamePlusSettings) {
  EXPECT_EQ(Section, QStringLiteral("Frame_Client1_Settings"));
  EXPECT_EQ(F->ColumnsFile(), ConfigurationFolder + QStringLiteral("Frame_Client1_Settings_Header.cfg"));
}

// The host box lists the network computers: opening it shows those known, a double-click
// reads them again first; what was typed stays.
TEST_F(TCPIPClient, HostBoxListsTheNetworkComputers) {
  // Static, so the hook can reach it without a capture; cleared because it keeps its content when
  // the test is repeated in one process.
  static QList<bool> asked;
  asked.clear();
  SetRemoteNetworkComputersHook([](bool Refresh) {
    asked << Refresh;
    return QStringList{QStringLiteral("STAGE1"), QStringLiteral("STAGE2")};
  });
  // Typed before the list is filled, so the last check shows that filling leaves the edit text
  // alone.
  F->Box.ComboBox_Host->setEditText(QStringLiteral("10.0.0.9"));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // The filter is called directly, so no visible window is needed. The press goes to the box and
  // the double-click to its line edit, which gives the hook false, then true.
  F->eventFilter(F->Box.ComboBox_Host, &press);
  F->eventFilter(F->Box.ComboBox_Host->lineEdit(), &twice);
  // Removed before the checks: a failing ASSERT returns at once and would leave the hook set for
  // later tests.
  SetRemoteNetworkComputersHook(nullptr);
  EXPECT_EQ(asked, (QList<bool>{false, true}));
  // The hook answered twice with two names; 2 instead of 4 shows that the second list replaced the
  // first.
  ASSERT_EQ(F->Box.ComboBox_Host->count(), 2);
  EXPECT_EQ(F->Box.ComboBox_Host->itemText(1), QStringLiteral("STAGE2"));
  EXPECT_EQ(F->Box.ComboBox_Host->currentText(), QStringLiteral("10.0.0.9"));
}

TEST_F(TCPIPClient, ClosedPortLogsTheErrorAndRetriesEveryFiveSeconds) {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  // Port 0 let the system pick a free port. It must be read before close(), after which
  // serverPort() is 0 and nobody listens there.
  const int port = probe.serverPort();
  probe.close();
  GlobalSettings_WriteString(Section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteInteger(Section, QStringLiteral("Port"), port);
  GlobalSettings_WriteBool(Section, QStringLiteral("Enabled"), true);
  F->IdleAction(nullptr, T0);  // loads the settings and connects at once
  ASSERT_TRUE(Until([&] { return LogCount(QStringLiteral("Connection refused")) == 1; }));
  F->IdleAction(nullptr, T0 + 1);  // the first retry of the idle step
  ASSERT_TRUE(Until([&] { return LogCount(QStringLiteral("Connection refused")) == 2; }));
  // 3999 ms after the retry at T0 + 1, so still inside the 5 s pause: the count has to stay at 2.
  F->IdleAction(nullptr, T0 + 4000);
  QCoreApplication::processEvents();
  EXPECT_EQ(LogCount(QStringLiteral("Connection refused")), 2);
  EXPECT_EQ(F->Caption().toStdString(), "TCP/IP Client (Connecting)");
  // 5001 ms after the last retry, so the next one is due.
  F->IdleAction(nullptr, T0 + 5002);
  EXPECT_TRUE(Until([&] { return LogCount(QStringLiteral("Connection refused")) == 3; }));
  EXPECT_TRUE(LogCount(QStringLiteral("(Code: 10061)")) > 0);
}

TEST_F(TCPIPClient, ReceivedCommandRunsAndUnknownTextIsLogged) {
  QTcpServer peer;
  ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
  GlobalSettings_WriteString(Section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteInteger(Section, QStringLiteral("Port"), peer.serverPort());
  GlobalSettings_WriteBool(Section, QStringLiteral("Enabled"), true);
  F->IdleAction(nullptr, T0);
  ASSERT_TRUE(Until([&] { return peer.hasPendingConnections(); }));
  QTcpSocket* s = peer.nextPendingConnection();
  // The peer can see the connection before the client has handled its own connected event, so both
  // sides are awaited.
  ASSERT_TRUE(Until([&] { return F->Active(); }));
  F->IdleAction(nullptr, T0 + 1);
  EXPECT_EQ(F->Caption(), QStringLiteral("TCP/IP Client (Connected)"));
  // The lock is a global, held for a single idle step; that step puts the degree sign between name
  // and state.
  Lock_ToolsWindows = true;
  F->IdleAction(nullptr, T0 + 2);
  Lock_ToolsWindows = false;
  EXPECT_EQ(F->Caption(), QStringLiteral("TCP/IP Client") + QChar(0x00B0) + QStringLiteral(" (Connected)"));
  s->write(".REC5\r\n");
  ASSERT_TRUE(Until([&] { return Ran.size() == 1; }));
  EXPECT_EQ(Ran[0], QStringLiteral(".REC5"));
  s->write("nonsense");
  ASSERT_TRUE(Until([&] { return LogCount(QStringLiteral("(unknown) [nonsense]")) == 1; }));
  F->SendData(QStringLiteral("hello"));
  // TCP may deliver the text in pieces, so all five bytes are awaited before reading.
  ASSERT_TRUE(Until([&] { return s->bytesAvailable() >= 5; }));
  EXPECT_EQ(s->readAll(), QByteArray("hello"));
}

TEST_F(TCPIPClient, NewPresetNameStartsAsACopyOfTheCurrentPreset) {
  TQMT_RemoteCommand_InputsPreset* p = M->FindOrAddInputPreset(QStringLiteral("Base"), true, nullptr);
  p->SetInputsCount(1);
  p->Inputs(0)->SetInputString(QStringLiteral("go"));
  GlobalSettings_WriteString(Section, QStringLiteral("InputPreset"), QStringLiteral("Base"));
  F->IdleAction(nullptr, T0);
  ASSERT_EQ(F->InputPresetName(), QStringLiteral("Base"));
  // "Copy" does not exist yet, so it is created with Base's one input, "go".
  F->SetInputPresetName(QStringLiteral("Copy"));
  ASSERT_EQ(F->InputPresetName(), QStringLiteral("Copy"));
  ASSERT_EQ(F->Local_InputsPreset()->InputsCount(), 1);
  EXPECT_EQ(F->Local_InputsPreset()->Inputs(0)->InputString(), QStringLiteral("go"));
  // Closing stores the current preset name; the section still said "Base" until here.
  F->FormWillBeClosed();
  EXPECT_EQ(GlobalSettings_ReadString(Section, QStringLiteral("InputPreset"), QString()), QStringLiteral("Copy"));
}

}  // namespace
