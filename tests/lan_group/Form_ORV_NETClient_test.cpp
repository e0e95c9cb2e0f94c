// The LAN client window on loopback: its caption and the tool-window lock, and the slave-mode
// answers that leave out this program's own listening server.

#include "common/EventLoop.h"
#include "common/FreePorts.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "lan_group/Form_ORV_NETClient.h"
#include "lan_group/Form_ORV_NETServer.h"
#include "lan_group/Frame_ORVLANClient.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QTcpServer>

#include <memory>

namespace {

using lvtest::Until;

const QString kServer = QStringLiteral("ORV_LAN_SERVER_Settings");
const QString kClient = QStringLiteral("ORV_LAN_CLIENT_Settings");

class LANClientWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = lvtest::NewTempDir(QStringLiteral("lanclientwindow"));
    SetGlobalSettingsFolder(Root + QStringLiteral("/Configuration/"), QStringLiteral("lumaVISO_test"));
    Port = FreePortTriple();
    ASSERT_NE(Port, 0);
    GlobalSettings_WriteString(kClient, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteString(kClient, QStringLiteral("LocalAddress"), QStringLiteral("127.0.0.2"));
    GlobalSettings_WriteBool(kClient, QStringLiteral("Enabled"), true);
  }
  void TearDown() override {
    Client.reset();
    Server.reset();
    Lock_ToolsWindows = false;
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  // The program's server window listening on Port at 127.0.0.1.
  void StartServer() {
    GlobalSettings_WriteString(kServer, QStringLiteral("Port"), QString::number(Port));
    GlobalSettings_WriteString(kServer, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteBool(kServer, QStringLiteral("Enabled"), true);
    Server.reset(CreateLANServerToolWindow(nullptr));
  }
  // The program's client window aimed at ClientPort, its frame on the test's clock and, as
  // another computer would be, of another instance.
  void StartClient(uint16_t ClientPort) {
    GlobalSettings_WriteString(kClient, QStringLiteral("Port"), QString::number(ClientPort));
    Client.reset(CreateLANClientToolWindow(nullptr));
    // The window's own timer idles on the program's clock, so the test's clock starts there: a
    // clock of its own ahead of it (the program's starts near the computer's boot) held every
    // connection back until the computer had run that long.
    Clock = GetGlobalMSecClock();
    W()->Frame()->SetClock([this] { return Clock; });
    W()->Frame()->SetInstanceID(0x7E57);
  }
  TForm_ORV_NETClient* W() { return static_cast<TForm_ORV_NETClient*>(Client.get()); }

  QString Root;
  uint16_t Port = 0;
  int64_t Clock = 0;
  std::unique_ptr<QWidget> Server;
  std::unique_ptr<QWidget> Client;
};

QString PrivilegeWarning() {
  QString level;
  return GetProcessPrivilegeLevel(level) ? QString() : QStringLiteral(" [WARNING: ") + level + QStringLiteral(" privileges]");
}

// Locking the tool windows marks the caption at once and disables every client control;
// unlocking gives both back. An enabled client still connecting says so, with the warning of
// a program without full privileges.
TEST_F(LANClientWindow, TheLockMarksTheCaptionAndDisablesTheControls) {
  StartClient(Port);  // nobody listens there
  W()->show();
  TFrame_ORVLANClient& f = *W()->Frame();
  const QString connecting = QStringLiteral(" (Connecting...)") + PrivilegeWarning();

  Lock_ToolsWindows = true;
  ASSERT_TRUE(Until([&] { return W()->windowTitle() == QStringLiteral("ORV-NET Client°") + connecting; }))
      << W()->windowTitle().toStdString();
  for (QWidget* control : {static_cast<QWidget*>(f.CheckBox_ClientEnabled), static_cast<QWidget*>(f.ComboBox_Host),
                           static_cast<QWidget*>(f.ComboBox_Port), static_cast<QWidget*>(f.ComboBox_ClientName)})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();

  Lock_ToolsWindows = false;
  ASSERT_TRUE(Until([&] { return W()->windowTitle() == QStringLiteral("ORV-NET Client") + connecting; }))
      << W()->windowTitle().toStdString();
  EXPECT_TRUE(f.CheckBox_ClientEnabled->isEnabled());
  EXPECT_TRUE(f.ComboBox_Host->isEnabled());
}

struct TSlaveCase {
  const char* Name;
  bool ToOwnServer;  // the client's host and port are those of the program's listening server
};

class SlaveMode : public LANClientWindow, public ::testing::WithParamInterface<TSlaveCase> {};

// The frame is connected in slave mode either way; the window answers so only when the server is
// not this program's own, and "not disabled by server" only after more than 3000 ms connected.
TEST_P(SlaveMode, TheOwnServerIsLeftOutAndTheServerHasThreeSeconds) {
  StartServer();
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  ASSERT_TRUE(Until([&] { return LANServer_ListensAt(QStringLiteral("127.0.0.1"), Port); }));
  StartClient(GetParam().ToOwnServer ? Port : other.serverPort());
  TFrame_ORVLANClient& f = *W()->Frame();
  ASSERT_TRUE(Until([&] { return f.IsConnectedAndInSlaveMode(); }));
  W()->IdleAction(nullptr, Clock);

  const bool expected = !GetParam().ToOwnServer;
  EXPECT_EQ(LANServer_ListensAt(f.HostText(), f.CommandPort()), GetParam().ToOwnServer);
  EXPECT_EQ(W()->IsConnectedAndInSlaveMode(), expected);
  EXPECT_EQ(LANClient_IsConnectedAndInSlaveMode(), expected);
  EXPECT_FALSE(W()->IsConnectedAndInSlaveModeAndNotDisabledByServer());
  EXPECT_FALSE(LANClient_IsConnectedAndInSlaveModeAndNotDisabledByServer());

  Clock += 3000;
  EXPECT_FALSE(f.IsConnectedAndInSlaveModeAndNotDisabledByServer());
  Clock += 1;
  EXPECT_TRUE(f.IsConnectedAndInSlaveModeAndNotDisabledByServer());
  EXPECT_EQ(W()->IsConnectedAndInSlaveModeAndNotDisabledByServer(), expected);
  EXPECT_EQ(LANClient_IsConnectedAndInSlaveModeAndNotDisabledByServer(), expected);
}

INSTANTIATE_TEST_SUITE_P(Servers, SlaveMode,
                         ::testing::Values(TSlaveCase{"OwnServer", true}, TSlaveCase{"AnotherServer", false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
