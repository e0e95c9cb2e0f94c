// libFuzzer target of the capture window's reader of its server's text: random text goes into
// an unconnected window with stand-in services. Nothing may crash or hang, and an unidentified
// window never orders exit or power-off.

#include "core/Globale_Definitionen_Settings.h"
#include "lan_group/Form_CaptureServer.h"

#include "FuzzSupport.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

struct TNoOrders final : ICaptureServerServices {
  void ExitProgram() override { std::abort(); }
  void PowerOff() override { std::abort(); }
};

QApplication* g_App = nullptr;
TNoOrders g_Services;
TFormCaptureServer* g_Window = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  g_App = new QApplication(*argc, *argv);
  const QString root = fuzzsupport::RamDir("LANCaptureWindow_fuzz").path();
  SetGlobalSettingsFolder(root + QStringLiteral("/Configuration/"), QStringLiteral("lumaVISO_fuzz"));
  g_Window = new TFormCaptureServer(nullptr, &g_Services);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Without a connection no identification can complete, so orders must stay dropped.
  g_Window->ProcessServerText(QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size)));
  if (g_Window->Identified()) std::abort();
  return 0;
}
