// libFuzzer target of the command executor: any bytes, as UTF-8 text from a network channel,
// are split into commands and offered to every row (no transport exists, so the transport rows
// do not act; the interactivity rows feed real value sets), and given to an input preset as
// received data. The system rows meet recording stand-ins: no program starts, nothing powers off,
// no file opens. Nothing may crash, hang or leak.

#include "FuzzSupport.h"
#include "core/Global_StartupManager_State.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_SystemServices.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <QString>

#include <cstdint>
#include <array>
#include <memory>

namespace {

std::unique_ptr<TQMT_RemoteCommands_Manager> g_Manager;

// One value set per kind, as the object and mask devices hold them, found at every address.
struct TSets final : IInteractivityValueLookup {
  std::array<std::unique_ptr<TQMT_InteractivityValueClass>, InteractivityValueClassTypeCount> Sets;
  TSets() {
    for (int32_t k = 0; k < InteractivityValueClassTypeCount; ++k)
      Sets[size_t(k)] = std::make_unique<TQMT_InteractivityValueClass>(
          InteractivityValueClassTypeNumValues(k), 0, TQMT_InteractivityValueClassType(k));
  }
  TQMT_InteractivityValueClass* FindInteractivityValue(TQMT_InteractivityValueClassType Kind, int32_t) override {
    return Kind >= 0 && Kind < InteractivityValueClassTypeCount ? Sets[size_t(Kind)].get() : nullptr;
  }
};
TSets* g_Sets = nullptr;

// Recording stand-ins: the rows reach them, nothing leaves the process.
int g_Starts = 0, g_Opens = 0, g_PJLinkSends = 0;
bool RecordStart(const QString&, const QStringList&, TStartWindowState, int64_t&) { return ++g_Starts > 0; }
bool RecordOpen(const QString&) { return ++g_Opens > 0; }
void RecordPJLink(const QString&) { ++g_PJLinkSends; }
struct TRecordedPowerOff final : IRemotePowerOff {
  int Calls = 0;
  bool PowerOff(QString&) override { return ++Calls > 0; }
} g_PowerOff;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome("RemoteCommands_fuzz");
  g_Sets = new TSets();  // lives for the process: the lookup hook keeps it
  SetInteractivityValueLookup(g_Sets);
  SetRemoteProgramStarter(&RecordStart);
  SetRemoteDesktopOpener(&RecordOpen);
  SetRemotePJLinkSend(&RecordPJLink);
  SetRemotePowerOff(&g_PowerOff);
  g_Manager = std::make_unique<TQMT_RemoteCommands_Manager>();
  TQMT_RemoteCommand_InputsPreset* preset = g_Manager->AddInputPreset();
  preset->SetInputsCount(2);
  preset->Inputs(0)->SetInputString(QStringLiteral("play"));
  preset->Inputs(0)->SetOutputCommand(QStringLiteral(".START"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  bool repeatable = false;
  (void)g_Manager->ExecuteCommand(text, &repeatable, false, true, TRemoteCommandChannel::TcpUdp);
  (void)g_Manager->ExecuteCommand(text, nullptr, true, false, TRemoteCommandChannel::Web);
  QString last, current;
  (void)g_Manager->InputPreset(0)->ProcessInputData(last, current, text, true);
  g_Manager->SetParameterString(QString());
  // The exit rows only raise flags; clear them so every input meets the same state.
  ExitProgramRequested = false;
  ForcedExitWithoutDialogs = false;
  // Requests wait in an active set's queue for a frame that never comes here.
  for (auto& set : g_Sets->Sets) set->ResetInput(0);
  return 0;
}
