// libFuzzer target of the LAN client's command processor: random text from an identified
// server (no shared secret, so an "^Authentification:505;" identifies) goes into the client
// frame with stand-in services. Nothing may crash or hang, and nothing may be written outside
// the temporary client-projects, warp and mask folders.

#include "core/Globale_Definitionen_Setup.h"
#include "lan_group/LANClientEngine.h"
#include "lan_group/LANProtocol.h"

#include "FuzzSupport.h"

#include <QApplication>
#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct TNullServices final : ILANClientServices {
  void SetTransportStatus(int) override {}
  void SetPlayPosition(int64_t) override {}
  void SetPlaybackRate(double) override {}
  bool OpenProject(const QString&) override { return true; }
  void ExitProgram() override {}
  void PowerOff() override {}
};

QApplication* g_App = nullptr;
TNullServices g_Services;

QString Root() { return fuzzsupport::RamDir("LANClientProcessor_fuzz").path(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  g_App = new QApplication(*argc, *argv);
  const QString root = Root();
  for (const char* f : {"/client/projects", "/client/warp", "/client/mask"}) QDir().mkpath(root + QLatin1String(f));
  ClientProjectsFolder = root + QStringLiteral("/client/projects/");
  WarpPresetsFolder = root + QStringLiteral("/client/warp/");
  SoftedgeMaskPresetsFolder = root + QStringLiteral("/client/mask/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TLANClientEngine client;
  client.SetServices(&g_Services);
  client.SetInstanceID(1);
  client.ProcessNewData(QStringLiteral("^Authentification:505;") + lan::EndTag());
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  client.ProcessNewData(text);
  // Only the client folder may have grown.
  if (QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) != QStringList{QStringLiteral("client")})
    std::abort();
  return 0;
}
