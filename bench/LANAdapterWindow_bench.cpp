// A received adapter line through its page (received box, web channel, repeat count) and the
// preset match to its remote command, against the same line on an adapter without a page in
// the same run (with the box, also put on top of a plain list view). The adapters' clock moves 10 ms a line, so every line is one the page shows.

#include "BenchFloor.h"
#include "BenchProgramMain.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "remote/QMT_LAN_Adapter_Device_Frame.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>

#include <memory>

namespace {

int64_t g_Clock = 1'000'000;

struct TPageRig {
  QTemporaryDir Dir;
  TQMT_RemoteCommands_Manager Commands;
  std::unique_ptr<TQMT_LAN_Adapter_Manager> Manager;
  std::unique_ptr<TFrame_ORV_LAN_Adapter_Device> Page;
  int Executed = 0;
  QString WebLast;

  TPageRig() {
    ConfigurationFolder = Dir.filePath(QStringLiteral("Configuration/"));
    LANAdapterPresetsFolder = Dir.filePath(QStringLiteral("Presets/"));
    SetGlobalSettingsFolder(ConfigurationFolder, QStringLiteral("bench"));
    ProgramNotRunning = false;
    Commands.AddCommand(QStringLiteral("Bench: Record"), QString(), QStringLiteral(".REC"),
                        [this](TQMT_RemoteCommand_CustomCommand*, const QString& S) {
                          if (!S.startsWith(QLatin1String(".REC"))) return false;
                          ++Executed;
                          return true;
                        },
                        true);
    GlobalSettings_WriteInteger(QString::fromLatin1(LANAdapterSettingsSection), QStringLiteral("AdapterCount"), 2);
    Manager = std::make_unique<TQMT_LAN_Adapter_Manager>(&Commands, TQMT_LAN_Adapter_HintOutputEvent{},
                                                         [] { return g_Clock; });
    Device(0).SetInputPresetName(QStringLiteral("bench"));
    Device(1).SetInputPresetName(QStringLiteral("bench"));
    TQMT_LAN_Adapter_Input* in = Device(0).Assigned_InputsPreset()->AddInput();
    in->SetInputString(QStringLiteral("IR_DevA:input=7\n"));
    in->SetOutputCommand(QStringLiteral(".REC"));
    Page = std::make_unique<TFrame_ORV_LAN_Adapter_Device>();
    Page->WebChannel = [this](int32_t, const QString& Line) { WebLast = Line; };
    Page->SetAssigned_LAN_AdapterDevice(&Device(0));
  }
  ~TPageRig() {
    Page.reset();
    Manager.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  TQMT_LAN_Adapter_Device& Device(int I) { return *Manager->GetAdapter(I); }
};

// WithBox: the page shown and its idle step after every line, which puts the waiting lines into
// the received box; the floor then also puts the line on top of a plain list view of the same
// bound. At 100 shown lines a second this is the most the box ever costs.
void RunLine(benchmark::State& State, bool WithBox) {
  TPageRig rig;
  const QByteArray line = QByteArrayLiteral("IR_DevA:input=7\n");
  QStringListModel plain;
  QListView plainView;
  plainView.setModel(&plain);
  if (WithBox) {
    rig.Page->show();
    plainView.show();
  }
  RunAgainstFloor(
      State,
      [&] {
        g_Clock += 10;
        rig.Device(0).ReceiveBytes(line);
        if (WithBox) rig.Page->IdleAction(nullptr, g_Clock);
      },
      [&] {
        rig.Device(1).ReceiveBytes(line);
        if (!WithBox) return;
        plain.insertRows(0, 1);
        plain.setData(plain.index(0), QString::fromLatin1(line.chopped(1)));
        if (plain.rowCount() > TFrame_ORV_LAN_Adapter_Device::MaxIncomingItems + 1) plain.removeRows(plain.rowCount() - 1, 1);
      });
  State.counters["commands"] = benchmark::Counter(double(rig.Executed));
  State.counters["shown"] = benchmark::Counter(double(rig.Page->ShownLines()));
  State.counters["held_back"] = benchmark::Counter(double(rig.Page->HeldBackLines()));
  if (rig.Executed == 0 || rig.Page->ShownLines() == 0) State.SkipWithError("no line reached its command or the page");
  if (WithBox) {
    const int taken = rig.Page->ComboBox_Adapter_Incoming->count();
    State.counters["box_lines"] = benchmark::Counter(double(taken));
    if (taken == 0 || plain.rowCount() == 0) State.SkipWithError("the box or the floor's list took no line");
    // What the operator sees: painted, the edit line shows the newest line.
    QComboBox* box = rig.Page->ComboBox_Adapter_Incoming;
    box->lineEdit()->grab();
    CheckWork(State, box->currentText() == box->itemText(0), "the painted edit line does not show the newest line");
  }
}

void BM_AdapterLineThroughPageToCommand(benchmark::State& State) { RunLine(State, false); }
BENCHMARK(BM_AdapterLineThroughPageToCommand)->UseManualTime();

void BM_AdapterLineThroughPageAndBoxToCommand(benchmark::State& State) { RunLine(State, true); }
BENCHMARK(BM_AdapterLineThroughPageAndBoxToCommand)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
