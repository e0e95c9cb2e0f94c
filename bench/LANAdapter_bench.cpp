// An adapter's line over loopback to its effect, against the same bytes over a raw QTcpSocket pair
// to the other side's read in the same run (one way against one way): a digital-port line read by the adapter's connection, matched by its preset
// and run by the executor; a "MIDI:mtc=" line read the same way and handed to the transport's
// time-code chase.

#include "BenchFloor.h"
#include "BenchRunner.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// Runs the event loop until Done, for at most 10 s; false when the time ran out (a reply that
// never comes would spin for ever).
bool SpinUntil(const std::function<bool()>& Done) {
  // Without a wait flag processEvents returns as soon as nothing is pending, so this polls instead
  // of sleeping and adds no wake-up delay to the measured time.
  return WaitUntil(Done, [] { QCoreApplication::processEvents(QEventLoop::AllEvents); }, std::chrono::seconds(10));
}

// The transport with no sub-managers, a project bound, on the PC clock.
struct BenchFactory : IGMM_SubManagerFactory {
  IGMM_AudioEngineManager* CreateAudioEngineManager() override { return nullptr; }
  IGMM_WaveMixer* CreateWaveMixer(IGMM_AudioEngineManager*) override { return nullptr; }
  IGMM_PComManager* CreatePComManager(std::function<void()>) override { return nullptr; }
  IGMM_ControlManager* CreateControlManager() override { return nullptr; }
  IGMM_DMXManager* CreateDMXManager() override { return nullptr; }
  IGMM_LumaVISOManager* CreateLumaVISOManager() override { return nullptr; }
  IGMM_CaptureInputCommandsManager* CreateCaptureInputCommandsManager() override { return nullptr; }
  // Reports the settings as usable although no such manager exists, so this check does not stop
  // the transport.
  bool LumaVISOManager_CheckSystemSettings(QString&) override { return true; }
};
// A command store without commands: entering its lock succeeds at once, and the selection is empty
// both by count and by lookup.
struct BenchStore : IGMM_CommandListManager {
  void IdleAction(int64_t) override {}
  bool Enter_CS_CommandListManager(bool, int32_t&, uint32_t) override { return true; }
  void Leave_CS_CommandListManager(bool, int32_t&) override {}
  int32_t GetSelectedCommandsCount() override { return 0; }
  bool GetSelectedCommand(int32_t, int32_t&, IGMM_SpurControlClass*&) override { return false; }
};
// Store is a member, so the pointer handed out lives as long as the project, which itself lives in
// BenchControl.
struct BenchProject : IGMM_MehrSpurProjekt {
  BenchStore Store;
  int64_t ProjektLength() const override { return 36'000'000'000; }
  void SetProjektLength(int64_t) override {}
  bool FileDirty() const override { return false; }
  void SetFileDirty(bool) override {}
  QString ProjektDateiName() const override { return QString(); }
  bool IsLoadingCommands() const override { return false; }
  IGMM_CommandListManager* CommandListManager() override { return &Store; }
};
// Setters drop their value, so the locator reads 0 however often the transport moves it.
struct BenchControl : IGMM_MehrSpurControl {
  BenchProject Project;
  IGMM_MehrSpurProjekt* MehrSpurProjekt() override { return &Project; }
  int64_t Locator() const override { return 0; }
  void SetLocator(int64_t) override {}
  int32_t SpurBearbeitungsModus() const override { return 0; }
  void SetSpurBearbeitungsModus(int32_t) override {}
  TCustomProjektSettingsClass* ProjektSettings() override { return nullptr; }
  void SetMerker_Actually_Selected_ObjectDevice(IGMM_ObjectDevice*) override {}
};

// One adapter connected to a greeting fake on loopback, a preset input "Digital_Input_Port1=1"
// running ".REC", and beside it a raw socket pair.
struct TAdapterRig {
  // Members are destroyed from the last to the first, so what is declared early outlives what
  // points to it: Factory and Control outlive Transport, and Commands outlives Manager.
  QTemporaryDir Dir;
  BenchFactory Factory;
  BenchControl Control;
  std::unique_ptr<TGlobalMediaManager> Transport;
  TQMT_RemoteCommands_Manager Commands;
  std::unique_ptr<TQMT_LAN_Adapter_Manager> Manager;
  QTcpServer Fake;
  // Null until the adapter connects, and null again if the socket is deleted; the wait in the
  // constructor tests it for that reason.
  QPointer<QTcpSocket> FakeSide;
  // Raised by the command's callback; the port-line bench watches it to see that a line has had
  // its effect.
  int Executed = 0;
  QTcpServer Echo;
  QTcpSocket FloorPeer;
  // Owned by Echo, which is the parent of the sockets it accepts. It stays null when no connection
  // was pending.
  QTcpSocket* FloorSide = nullptr;

  // The order matters: folders before settings, the fake's listening before its port is written,
  // and the settings before the manager, whose constructor is given no address. The event loop has
  // to run before the adapter can be greeted, so that is waited for at the end.
  TAdapterRig() {
    ConfigurationFolder = Dir.filePath(QStringLiteral("Configuration/"));
    LANAdapterPresetsFolder = Dir.filePath(QStringLiteral("Presets/"));
    SetGlobalSettingsFolder(ConfigurationFolder, QStringLiteral("bench"));
    ProgramNotRunning = false;
    ProgramStarted = true;
    SetGMMSubManagerFactory(&Factory);
    Transport = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = Transport.get();
    Transport->SetSyncMode(SyncTo_PCClock);
    Transport->AssignMehrSpurControl(&Control);
    Commands.AddCommand(QStringLiteral("Bench: Record"), QString(), QStringLiteral(".REC"),
                        [this](TQMT_RemoteCommand_CustomCommand*, const QString& S) {
                          // Returning false says that the text was not this command's, and such a
                          // call is not counted.
                          if (!S.startsWith(QLatin1String(".REC"))) return false;
                          ++Executed;
                          return true;
                        },
                        true);
    // Port 0 lets the system pick a free one; serverPort gives its number for the settings below.
    Fake.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&Fake, &QTcpServer::newConnection, [this] {
      FakeSide = Fake.nextPendingConnection();
      FakeSide->write(LANAdapterGreeting);
    });
    // The section name carries the adapter's index, here 0, the same one that Device asks for.
    const QString s = QString::fromLatin1(LANAdapterSettingsSection) + QLatin1Char('0');
    GlobalSettings_WriteString(s, QStringLiteral("AdapterHostIP"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteString(s, QStringLiteral("AdapterPort"), QString::number(Fake.serverPort()));
    GlobalSettings_WriteBool(s, QStringLiteral("Active"), true);
    Manager = std::make_unique<TQMT_LAN_Adapter_Manager>(&Commands);
    TQMT_LAN_Adapter_Input* in = Device().Assigned_InputsPreset()->AddInput();
    // The line end belongs to the text to match, just as it ends the line that the bench sends.
    in->SetInputString(QStringLiteral("Digital_Input_Port1=1\n"));
    in->SetOutputCommand(QStringLiteral(".REC"));
    Device().SetEnableTimeCodeReading(true);
    Ready = SpinUntil([this] { return FakeSide && Device().Greeted(); });

    Echo.listen(QHostAddress::LocalHost, 0);
    FloorPeer.connectToHost(QHostAddress::LocalHost, Echo.serverPort());
    FloorPeer.waitForConnected(5000);
    // The client can be connected before the server has taken up its side, so the pending
    // connection is waited for too. If the adapter was not greeted this wait is skipped, and Ready
    // stays false.
    Ready = Ready && SpinUntil([this] { return Echo.hasPendingConnections(); });
    FloorSide = Echo.nextPendingConnection();
  }
  // The manager goes first, while the command list and the transport it may reach still exist. The
  // global pointer and the factory are cleared after the transport is gone, and the settings are
  // closed before Dir removes their folder.
  ~TAdapterRig() {
    Manager.reset();
    Transport.reset();
    GlobalMediaManager = nullptr;
    SetGMMSubManagerFactory(nullptr);
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  // Needs Manager, so it may be used only after the constructor has made it and before the
  // destructor resets it.
  TQMT_LAN_Adapter_Device& Device() { return *Manager->GetAdapter(0); }
  // The bytes written by one side and read by the other, as the fake writes to the adapter.
  void Floor(const QByteArray& Line) {
    FloorPeer.write(Line);
    // TCP may deliver a line in pieces, so it counts as arrived when all its bytes are readable,
    // 22 for the port line. A timeout adds 1 to FloorLost.
    FloorLost += !SpinUntil([&] { return FloorSide->bytesAvailable() >= Line.size(); });
    FloorBytes += FloorSide->readAll().size();
  }
  // Totals over all floor calls; the benches test them after the run, outside the timed part.
  int64_t FloorBytes = 0, FloorLost = 0;
  // The adapter greeted the fake and the floor's peers are connected.
  bool Ready = false;
};

// Times one line from the fake's write until the command's callback has run. The next line is
// written only after that or after the timeout, so lines do not pile up.
void BM_AdapterPortLineToCommand(benchmark::State& State) {
  TAdapterRig rig;
  if (!rig.Ready) return State.SkipWithError("the adapter or the floor's peers did not connect");
  const QByteArray line = QByteArrayLiteral("Digital_Input_Port1=1\n");
  RunAgainstFloor(
      State,
      [&] {
        // Taken before the write, so whatever this line triggers counts as new.
        const int before = rig.Executed;
        rig.FakeSide->write(line);
        if (!SpinUntil([&] { return rig.Executed > before; })) State.SkipWithError("a line ran no command in 10 s");
      },
      [&] { rig.Floor(line); });
  CheckWork(State, rig.FloorLost == 0, "a floor line did not arrive in 10 s");
  State.counters["commands"] = benchmark::Counter(double(rig.Executed));
  State.counters["floor_bytes"] = benchmark::Counter(double(rig.FloorBytes));
  // Catches a run in which one side did nothing, which would otherwise give a time without
  // meaning.
  if (rig.Executed == 0 || rig.FloorBytes == 0) State.SkipWithError("no line reached its end");
}
BENCHMARK(BM_AdapterPortLineToCommand)->UseManualTime();

// The same path as the port line, but the effect watched is the transport's time-code event
// number. The text is the same each time, so an arrival shows in that number and not in a changed
// time.
void BM_AdapterTimeCodeLineToChase(benchmark::State& State) {
  TAdapterRig rig;
  if (!rig.Ready) return State.SkipWithError("the adapter or the floor's peers did not connect");
  const QByteArray line = QByteArrayLiteral("MIDI:mtc=0:01:05.250\n");
  // The number need not start at 0, so the counter reports the difference: from 4 to 104 would be
  // 100 time codes.
  const int32_t first = rig.Transport->TimeCodeEventNr();
  RunAgainstFloor(
      State,
      [&] {
        const int32_t before = rig.Transport->TimeCodeEventNr();
        rig.FakeSide->write(line);
        if (!SpinUntil([&] { return rig.Transport->TimeCodeEventNr() > before; }))
          State.SkipWithError("a time code did not reach the transport in 10 s");
      },
      [&] { rig.Floor(line); });
  CheckWork(State, rig.FloorLost == 0, "a floor line did not arrive in 10 s");
  State.counters["time_codes"] = benchmark::Counter(double(rig.Transport->TimeCodeEventNr() - first));
  State.counters["floor_bytes"] = benchmark::Counter(double(rig.FloorBytes));
  if (rig.Transport->TimeCodeEventNr() == first || rig.FloorBytes == 0) State.SkipWithError("no line reached its end");
}
BENCHMARK(BM_AdapterTimeCodeLineToChase)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // Sockets and processEvents need an application object; there are no widgets here, so the core
  // one is enough.
  QCoreApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
