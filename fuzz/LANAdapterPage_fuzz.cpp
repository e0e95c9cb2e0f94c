// libFuzzer target of what an adapter's page takes from the adapter: the bytes arrive in chunks
// cut where a 0xFF byte stands, framed by the device into lines that reach the page's received
// box (bounded length and rate), its repeat count and awaited-text check, with the page's idle
// step and the clock moving 5 ms between chunks. Nothing may crash, hang or leak.

#include "FuzzSupport.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Setup.h"
#include "remote/QMT_LAN_Adapter_Device_Frame.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QApplication>

#include <cstdint>

namespace {

// Made once and never destroyed: at exit the core's statics may already be gone.
QApplication* g_App = nullptr;
TQMT_RemoteCommands_Manager* g_Commands = nullptr;
TQMT_LAN_Adapter_Manager* g_Manager = nullptr;
TFrame_ORV_LAN_Adapter_Device* g_Page = nullptr;
int64_t g_Now = 1'000'000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  g_App = new QApplication(*argc, *argv);
  fuzzsupport::UseRamHome("LANAdapterPage_fuzz");
  LANAdapterPresetsFolder = fuzzsupport::RamPath("LANAdapterPage_fuzz", QStringLiteral("presets/"));
  ProgramNotRunning = false;
  g_Commands = new TQMT_RemoteCommands_Manager();
  g_Manager = new TQMT_LAN_Adapter_Manager(g_Commands, TQMT_LAN_Adapter_HintOutputEvent{}, [] { return g_Now; });
  g_Page = new TFrame_ORV_LAN_Adapter_Device();
  g_Page->WebChannel = [](int32_t, const QString&) {};
  g_Page->SetAssigned_LAN_AdapterDevice(g_Manager->GetAdapter(0));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  TQMT_LAN_Adapter_Device& d = *g_Manager->GetAdapter(0);
  // The first byte sets an awaited text the lines may complete, as a driver update does.
  g_Page->SetScanForReadedDataIn((Data[0] & 1) ? QStringLiteral("DataFlash:") : QString());
  size_t start = 1;
  for (size_t i = 1; i <= Size; ++i) {
    if (i < Size && Data[i] != 0xFF) continue;
    d.ReceiveBytes(QByteArray(reinterpret_cast<const char*>(Data + start), qsizetype(i - start)));
    g_Now += 5;
    g_Page->IdleAction(nullptr, g_Now);
    start = i + 1;
  }
  g_Now += 1000;
  g_Manager->IdleAction(nullptr, g_Now);
  g_Page->IdleAction(nullptr, g_Now);
  d.CurrentInputString().clear();
  return 0;
}
