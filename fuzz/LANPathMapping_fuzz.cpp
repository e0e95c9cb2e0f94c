// libFuzzer target of the LAN group's name mapping: a server's file name, as any UTF-8 text,
// mapped into a temporary client folder must come out empty, as the plain name it was, or inside
// the client projects, warp or mask folder. A name that leaves them traps.

#include "FuzzSupport.h"
#include "lan_group/ORV_LANConnectionManager.h"

#include <QDir>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<TORV_LANConnectionManager> g_Manager;
QString g_Root;

bool Inside(const QString& Path, const QString& Folder) { return Path.startsWith(Folder + u'/'); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome("LANPathMapping_fuzz");
  g_Root = QDir::cleanPath(fuzzsupport::RamPath("LANPathMapping_fuzz", QStringLiteral("lan")));
  for (const char* f : {"client", "warp", "mask"}) QDir().mkpath(g_Root + u'/' + QString::fromLatin1(f));
  g_Manager = std::make_unique<TORV_LANConnectionManager>();
  g_Manager->SetClientFolders(g_Root + QStringLiteral("/client"), g_Root + QStringLiteral("/warp"),
                              g_Root + QStringLiteral("/mask"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString name = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  for (bool anyway : {false, true}) {
    const QString local = g_Manager->AdjustFileNameToDUDEVOPath(name, anyway, false);
    if (local.isEmpty() || local == name) {
      if (!local.isEmpty() && (local.contains(u'/') || local.contains(u'\\') || local == u"..")) __builtin_trap();
      continue;
    }
    const QString clean = QDir::cleanPath(local);
    if (!Inside(clean, g_Root + QStringLiteral("/client")) && !Inside(clean, g_Root + QStringLiteral("/warp")) &&
        !Inside(clean, g_Root + QStringLiteral("/mask")))
      __builtin_trap();
    (void)TORV_LANConnectionManager::AdjustFileNameFromDUDEVOPath(local);
  }
  return 0;
}
