// libFuzzer target of the hand-over queue: any bytes become the current user's registry file;
// the queue is drained as the running instance drains it (every entry handed out once, the
// damaged ones passed over), and every key and value of the file is listed and read. Nothing
// may crash, hang or leak, and the drain must end.

#include "FuzzSupport.h"
#include "core/GlobalRegistry_Manager.h"
#include "platform/ORVRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr qsizetype kMaxNames = 32;  // keeps one run short on large inputs

void ReadTree(TORVRegistry& Reg, const QString& Key, int Depth) {
  if (Depth > 4 || !Reg.OpenKeyReadOnly(Key)) return;
  for (const QString& v : Reg.GetValueNames().mid(0, kMaxNames)) {
    if (!Reg.ValueExists(v)) std::abort();
    try {
      (void)Reg.ReadString(v);
    } catch (const ERegistryException&) {
    }
  }
  (void)Reg.HasSubKeys();
  const QStringList subKeys = Reg.GetKeyNames().mid(0, kMaxNames);
  for (const QString& k : subKeys) ReadTree(Reg, Key + QLatin1Char('\\') + k, Depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The registry's files and the named mutex's lock file go into the RAM folder.
  fuzzsupport::UseRamHome("HandOverQueue_fuzz");
  SetMachineRegistryFolder(fuzzsupport::RamPath("HandOverQueue_fuzz", QStringLiteral("machine")));
  QDir().mkpath(RegistryRootFolder(TRegRootKey::HKEY_CURRENT_USER));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (!fuzzsupport::WriteFile(RegistryRootFile(TRegRootKey::HKEY_CURRENT_USER), Data, Size)) return 0;

  static TGlobalRegistryManager manager;  // one per process, as in the program
  manager.SyncMutexTimeoutMSec = 1000;
  QString entry;
  (void)manager.GetNextCommandToExecute(entry, true);
  // Each entry handed out is deleted, so the queue empties; the cap only catches a drain that
  // hands out the same entry again.
  for (size_t taken = 0; manager.GetNextCommandToExecute(entry, false); ++taken)
    if (taken > Size) std::abort();
  if (manager.GetNextCommandToExecute(entry, true) && !entry.isEmpty()) {
    // Only entries that are not texts may stay behind; they are passed over.
    std::abort();
  }
  QString value;
  (void)manager.ReadValueFromCaldrix2Key(QStringLiteral("Settings"), QStringLiteral("Value"), value);

  TORVRegistry reg(KEY_READ);
  ReadTree(reg, QStringLiteral("\\"), 0);
  return 0;
}
