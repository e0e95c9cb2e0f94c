// The "OSC Server" window: it starts the server from the settings section "OSC_Server", its
// switch stops the server and is stored, its log keeps the last 100 lines in and out, and it
// tells that OSC has no password.

#include "RemoteFixture.h"

#include "common/OSCMessage.h"
#include "core/Globale_Definitionen_Settings.h"
#include "remote/Form_ORV_OSC_Server.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QUdpSocket>

namespace {

using remotetest::Until;

const QString kSection = QStringLiteral("OSC_Server");

// Each test gets a window built after its settings are written, and finds the server listening
// once SetUp has made the first idle call.
class OSCServerWindow : public remotetest::RemoteFixture {
 protected:
  void SetUp() override {
    RemoteFixture::SetUp();
    Port = FreeUdpPort();
    GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), true);
    GlobalSettings_WriteInteger(kSection, QStringLiteral("UDPPort"), Port);
    GlobalSettings_WriteInteger(kSection, QStringLiteral("TCPPort"), 0);
    GlobalSettings_WriteInteger(kSection, QStringLiteral("OSCQueryPort"), 0);
    GlobalSettings_WriteString(kSection, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    W = std::make_unique<TFormORV_OSC_Server>();
    W->Server().SetManager(M.get());
    W->IdleAction(nullptr, 0);
  }
  void TearDown() override {
    // The window goes first because its server was handed the manager that belongs to the base
    // fixture.
    W.reset();
    RemoteFixture::TearDown();
  }
  // Binding to port 0 makes the system choose a number, and the probe releases it on return so the
  // server can bind it. The result is 0 if the bind fails.
  static uint16_t FreeUdpPort() {
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : uint16_t(0);
  }
  QByteArray Rec() const { return lvtest::OSCMessage("/lumaviso/REC"); }
  uint16_t Port = 0;
  std::unique_ptr<TFormORV_OSC_Server> W;
};

TEST_F(OSCServerWindow, ListensFromTheSettingsAndLogsTheLastHundredLinesInAndOut) {
  ASSERT_TRUE(W->Server().UDPListening());
  EXPECT_EQ(W->Server().UDPBoundPort(), Port);
  EXPECT_TRUE(W->Label_NoPassword->text().contains(QStringLiteral("no password")));
  QUdpSocket peer;
  peer.bind(QHostAddress::LocalHost, 0);
  for (int i = 0; i < 80; ++i) peer.writeDatagram(Rec(), QHostAddress::LocalHost, Port);
  // UDP reports no delivery to the sender, so the wait is for the 80th command to have run.
  ASSERT_TRUE(Until([&] { return Ran.size() == 80; }));
  W->IdleAction(nullptr, 1);
  // 80 messages alone could not fill 100 lines, so a full log shows that the answers are logged
  // too. The lines alternate: index 1 is an answer going out, index 2 a message that came in.
  EXPECT_EQ(W->LogLines().size(), 100);
  EXPECT_TRUE(W->LogLines()[1].contains(QStringLiteral(" Out 127.0.0.1(@"))) << W->LogLines()[1].toStdString();
  EXPECT_TRUE(W->LogLines()[2].contains(QStringLiteral("/lumaviso/REC (OK) [.REC]"))) << W->LogLines()[2].toStdString();
  EXPECT_TRUE(W->Memo_Log->toPlainText().contains(QStringLiteral("/lumaviso/REC (OK) [.REC]")));
}

TEST_F(OSCServerWindow, TheEnabledSwitchStopsTheServerAndIsStored) {
  ASSERT_TRUE(W->Server().UDPListening());
  // click() takes the same path as a user's click. The state is checked straight after it with no
  // wait, so the server has to stop and start within the click.
  W->CheckBox_ServerEnabled->click();
  EXPECT_FALSE(W->Server().UDPListening());
  // The default passed is the opposite of the expected value, here and after the second click, so
  // a setting that was never stored would fail the check.
  EXPECT_FALSE(GlobalSettings_ReadBool(kSection, QStringLiteral("Enabled"), true));
  W->CheckBox_ServerEnabled->click();
  EXPECT_TRUE(W->Server().UDPListening());
  EXPECT_TRUE(GlobalSettings_ReadBool(kSection, QStringLiteral("Enabled"), false));
}

}  // namespace
