#pragma once
// A network I/O adapter played by the test: a QTcpServer on loopback that greets or not,
// answers pings or not, sends lines and keeps every byte it got. The fixture runs the real
// transport (fake sub-managers, hand-stepped clock) and the real remote-command executor with
// two recording rows: ".REC" (not repeatable) and ".REP" (repeatable).

#include "common/EventLoop.h"
#include "common/TestEnv.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "playback/GlobalMedia_Fakes.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace adaptertest {

using lvtest::Pump;
using lvtest::Until;

class FakeAdapter : public QObject {
 public:
  bool Greet = true;
  QByteArray Greeting = QByteArray(LANAdapterGreeting);
  bool AnswerPings = true;
  QByteArray PingAnswer = QByteArrayLiteral("ORV_LAN_Adapter:OK\n");
  int Accepted = 0;
  QByteArray Got;

  FakeAdapter() {
    EXPECT_TRUE(Server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&Server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = Server.nextPendingConnection()) {
        ++Accepted;
        if (Peer) Peer->deleteLater();
        Peer = s;
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
          const QByteArray b = s->readAll();
          Got += b;
          if (AnswerPings && b.contains("ORV_LAN_Adapter:OK?\n")) s->write(PingAnswer);
        });
        if (Greet) s->write(Greeting);
      }
    });
  }
  uint16_t Port() const { return Server.serverPort(); }
  bool Connected() const { return Peer && Peer->state() == QAbstractSocket::ConnectedState; }
  void Send(const QByteArray& Bytes) {
    ASSERT_TRUE(Peer);
    Peer->write(Bytes);
    Peer->flush();
  }
  int Count(const QByteArray& Text) const { return int(Got.count(Text)); }
  void Close() { Server.close(); }

 private:
  QTcpServer Server;
  QPointer<QTcpSocket> Peer;
};

class LANAdapterTest : public gmmtest::GlobalMediaTest {
 protected:
  static QString Section(int I = 0) { return QString::fromLatin1(LANAdapterSettingsSection) + QString::number(I); }

  void SetUp() override {
    GlobalMediaTest::SetUp();
    Root = lvtest::NewTempDir(QStringLiteral("adapter"));
    SavedConfig = ConfigurationFolder;
    SavedPresets = LANAdapterPresetsFolder;
    ConfigurationFolder = Root + QStringLiteral("/Configuration/");
    LANAdapterPresetsFolder = Root + QStringLiteral("/Presets/ORV-NET Adapter/");
    SetGlobalSettingsFolder(ConfigurationFolder, QStringLiteral("lumaVISO_test"));
    Commands = std::make_unique<TQMT_RemoteCommands_Manager>();
    Commands->Log_CommandExecution = true;
    for (const auto& [base, repeatable] : {std::pair{QStringLiteral(".REC"), false}, std::pair{QStringLiteral(".REP"), true}})
      Commands->AddCommand(QStringLiteral("Test: ") + base, QString(), base,
                           [this](TQMT_RemoteCommand_CustomCommand* R, const QString& S) {
                             if (!S.startsWith(R->CommandBaseString())) return false;
                             Ran << S;
                             return true;
                           },
                           repeatable, TRemoteCommandMatch::DotString);
  }
  void TearDown() override {
    Manager.reset();
    Commands.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ConfigurationFolder = SavedConfig;
    LANAdapterPresetsFolder = SavedPresets;
    GlobalMediaTest::TearDown();
  }

  // The first adapter's settings pointing at the fake.
  void PointAtFake(bool Active = true) {
    GlobalSettings_WriteString(Section(), QStringLiteral("AdapterHostIP"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteString(Section(), QStringLiteral("AdapterPort"), QString::number(Fake.Port()));
    GlobalSettings_WriteBool(Section(), QStringLiteral("Active"), Active);
  }
  TQMT_LAN_Adapter_Manager& Make() {
    Manager = std::make_unique<TQMT_LAN_Adapter_Manager>(
        Commands.get(), [this](TQMT_LAN_Adapter_Device*, const QString& H) { Hints << H; }, &gmmtest::FakeClock);
    return *Manager;
  }
  TQMT_LAN_Adapter_Device& Device(int I = 0) { return *Manager->GetAdapter(I); }
  // The first adapter connected to the fake and greeted.
  TQMT_LAN_Adapter_Device& Greeted() {
    PointAtFake();
    Make();
    EXPECT_TRUE(Until([&] { return Device().Greeted() && Fake.Connected(); }));
    return Device();
  }
  void Idle() { Manager->IdleAction(nullptr, gmmtest::g_Now.load()); }
  void Step(int64_t MS) {
    gmmtest::Advance(MS);
    Idle();
  }
  int HintCount(const QString& Text) const { return int(Hints.count(QStringLiteral("Adapter[0]: ") + Text)); }

  QString Root, SavedConfig, SavedPresets;
  QStringList Ran, Hints;
  FakeAdapter Fake;
  std::unique_ptr<TQMT_RemoteCommands_Manager> Commands;
  std::unique_ptr<TQMT_LAN_Adapter_Manager> Manager;
};

}  // namespace adaptertest
