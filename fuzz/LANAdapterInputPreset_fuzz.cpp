// libFuzzer target of adapter input preset files: any bytes as a preset file are loaded (the
// input count bounded by the sections the file holds), matched against a few lines and saved
// again. Nothing may crash, hang or leak.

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome("LANAdapterInputPreset_fuzz");
  LANAdapterPresetsFolder = fuzzsupport::RamPath("LANAdapterInputPreset_fuzz", QStringLiteral("presets/"));
  QDir().mkpath(LANAdapterPresetsFolder);
  ProgramNotRunning = false;
  g_Commands = new TQMT_RemoteCommands_Manager();
  g_Manager = new TQMT_LAN_Adapter_Manager(g_Commands);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString file = LANAdapterInputPresetFileName(QStringLiteral("fuzz"));
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  f.write(reinterpret_cast<const char*>(Data), qint64(Size));
  f.close();
  TQMT_LAN_Adapter_Device& d = *g_Manager->GetAdapter(0);
  TQMT_LAN_Adapter_InputsPreset preset(g_Manager, QStringLiteral("fuzz"));
  preset.LoadFromFile();
  for (const char* line : {"Digital_Input_Port1=1\n", "IR_DevA:input=1\n", "MIDI:mtc=0:00:01.000\n"})
    (void)preset.ProcessInputData(&d, QString::fromLatin1(line));
  d.CurrentInputString().clear();
  d.LastProcessedInputString().clear();
  return 0;  // the preset saves itself as it goes
}
