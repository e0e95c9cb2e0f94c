// libFuzzer target of what a network I/O adapter sends: the first byte picks the time-code
// reading modes, the rest arrives in chunks cut where a 0xFF byte stands, with the clock moving
// 50 ms between chunks (so partial lines also time out). The chunks go through the greeting-free
// framing, the line sorting, an input preset and the time-code reader into the executor (no
// transport exists, so no row acts). Nothing may crash, hang or leak.

#include "FuzzSupport.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Setup.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <cstdint>
#include <memory>

namespace {

// Made once and never destroyed: at exit the core's statics may already be gone.
TQMT_RemoteCommands_Manager* g_Commands = nullptr;
TQMT_LAN_Adapter_Manager* g_Manager = nullptr;
int64_t g_Now = 1'000'000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome("LANAdapterLines_fuzz");
  LANAdapterPresetsFolder = fuzzsupport::RamPath("LANAdapterLines_fuzz", QStringLiteral("presets/"));
  ProgramNotRunning = false;
  g_Commands = new TQMT_RemoteCommands_Manager();
  g_Manager = new TQMT_LAN_Adapter_Manager(g_Commands, TQMT_LAN_Adapter_HintOutputEvent{},
                                                         [] { return g_Now; });
  TQMT_LAN_Adapter_InputsPreset* preset = g_Manager->GetAdapter(0)->Assigned_InputsPreset();
  const char* inputs[] = {"Digital_Input_Port1=1\nDigital_Input_Port2=1\n", "IR_DevA:input=1", "MIDI:note=60\n", "x"};
  for (const char* in : inputs) {
    TQMT_LAN_Adapter_Input* i = preset->AddInput();
    i->SetInputString(QString::fromLatin1(in));
    i->SetOutputCommand(QStringLiteral(".SILENT_START"));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  TQMT_LAN_Adapter_Device& d = *g_Manager->GetAdapter(0);
  const uint8_t modes = Data[0];
  d.SetEnableTimeCodeReading(modes & 1);
  d.SetEnableFreeTimeCodeReading(modes & 2);
  d.SetFreeTimeCodeBaseString((modes & 4) ? QStringLiteral("TC=") : QString());
  d.SetFreeTimeCodeFormatString((modes & 8) ? QStringLiteral("HHxH") : QString());
  d.SetEditing(modes & 16);
  size_t start = 1;
  for (size_t i = 1; i <= Size; ++i) {
    if (i < Size && Data[i] != 0xFF) continue;
    d.ReceiveBytes(QByteArray(reinterpret_cast<const char*>(Data + start), qsizetype(i - start)));
    g_Now += 50;
    g_Manager->IdleAction(nullptr, g_Now);
    start = i + 1;
  }
  g_Now += 1000;
  g_Manager->IdleAction(nullptr, g_Now);
  d.CurrentInputString().clear();
  return 0;
}
