#include "core/GlobalRegistry_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/InstanceLock.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <exception>
#include <mutex>

TGlobalRegistryManager* GlobalRegistryManager = nullptr;

namespace {

const QString kTag = QStringLiteral("Global");
const QString kCaldrix2Key = QStringLiteral("\\Software\\ORV Team Halder\\");
const QString kFilesToOpenKey = QStringLiteral("\\Software\\ORV Team Halder\\Caldrix2_FilesToOpen");
const QString kFileExtsKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\");
const QString kAdminHint = QStringLiteral(" --> Needs ADMIN-rights???...");

std::atomic<bool> g_EnteredStartup{false};

void Log(const QString& text) { LogEntry(text, true, false, kTag); }

QString ProgramFile() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString What(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Takes the manager's mutex for a scope and closes any open key, as every operation begins.
class TOperationScope {
 public:
  TOperationScope(TGlobalRegistryManager& Manager, TNamedMutex& Mutex, int64_t TimeoutMSec, const char* Operation)
      : FManager(Manager), FLocker(Mutex, TimeoutMSec) {
    if (!FLocker.Locked()) {
      Log(QStringLiteral("TGlobalRegistryManager.") + QLatin1String(Operation) + QStringLiteral(": mutex [") +
          QLatin1String(GlobalRegistryManagerMutexName) + QStringLiteral("] not obtained within ") +
          QString::number(TimeoutMSec) + QStringLiteral(" ms"));
      return;
    }
    FManager.CloseKey();
  }
  ~TOperationScope() {
    if (FLocker.Locked()) FManager.CloseKey();
  }
  TOperationScope(const TOperationScope&) = delete;
  TOperationScope& operator=(const TOperationScope&) = delete;
  bool Locked() const { return FLocker.Locked(); }

 private:
  TGlobalRegistryManager& FManager;
  TNamedMutexLocker FLocker;
};

}  // namespace

void InstallCoreHooks() {
  SetRegistryLogHook(&Log);
  SetInstanceLockLogHook(&Log);
}

void RemoveCoreHooks() {
  SetRegistryLogHook(nullptr);
  SetInstanceLockLogHook(nullptr);
}

TGlobalRegistryManager::TGlobalRegistryManager() : TORVRegistry(KEY_ALL_ACCESS) {
  TheSyncMutex = std::make_unique<TNamedMutex>(QString::fromLatin1(GlobalRegistryManagerMutexName));
  FOpenFilesEvent = std::make_unique<TNamedEvent>(QString::fromLatin1(ApplicationOpenFilesEventName));
}

TGlobalRegistryManager::~TGlobalRegistryManager() = default;

bool TGlobalRegistryManager::AddCommandToExecute(const QString& ACommandString) {
  if (ACommandString.isEmpty()) return false;
  TOperationScope scope(*this, *TheSyncMutex, SyncMutexTimeoutMSec, "AddCommandToExecute");
  if (!scope.Locked()) return false;
  try {
    SetRootKey(TRegRootKey::HKEY_CURRENT_USER);
    SetAccess(KEY_ALL_ACCESS);
    if (!OpenKey(kFilesToOpenKey, true)) {
      Log(QStringLiteral("TGlobalRegistryManager.AddCommandToExecute: ") + LastError());
      return false;
    }
    // The lowest free number of this process; unique because the mutex is held.
    const QString prefix = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_');
    const QStringList names = GetValueNames();
    int n = 0;
    while (names.contains(prefix + QString::number(n), Qt::CaseInsensitive)) ++n;
    WriteString(prefix + QString::number(n), ACommandString);
    CloseKey();
    // Set while the mutex is still held, so a drainer woken by it finds the entry.
    FOpenFilesEvent->Set();
    return true;
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TGlobalRegistryManager.AddCommandToExecute"), ACommandString, What(e));
    return false;
  }
}

bool TGlobalRegistryManager::GetNextCommandToExecute(QString& ACommandString, bool OnlyCheckDontDelete) {
  ACommandString.clear();
  TOperationScope scope(*this, *TheSyncMutex, SyncMutexTimeoutMSec, "GetNextCommandToExecute");
  if (!scope.Locked()) return false;
  try {
    SetRootKey(TRegRootKey::HKEY_CURRENT_USER);
    SetAccess(KEY_ALL_ACCESS);
    if (!OpenKey(kFilesToOpenKey, false)) return false;
    for (const QString& name : GetValueNames()) {
      QString text;
      try {
        text = ReadString(name);
      } catch (const ERegistryException& e) {
        // Left in the queue, but passed over: one damaged entry must not hold back the others.
        Log(QStringLiteral("TGlobalRegistryManager.GetNextCommandToExecute: entry [") + name +
            QStringLiteral("] is not a text, passed over (") + What(e) + QLatin1Char(')'));
        continue;
      }
      if (!OnlyCheckDontDelete && !DeleteValue(name)) {
        // Not handed out: an entry that cannot be taken would otherwise run again and again.
        Log(QStringLiteral("TGlobalRegistryManager.GetNextCommandToExecute: entry [") + name +
            QStringLiteral("] cannot be deleted: ") + LastError());
        return false;
      }
      ACommandString = text;
      return true;
    }
    return false;
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TGlobalRegistryManager.GetNextCommandToExecute"), QString(), What(e));
    ACommandString.clear();
    return false;
  }
}

bool TGlobalRegistryManager::ReadKey(const QString& aKey, const QString& aValueName, QString& ValueContent,
                                     TRegRootKey aRootKey) {
  TOperationScope scope(*this, *TheSyncMutex, SyncMutexTimeoutMSec, "ReadKey");
  if (!scope.Locked()) return false;
  try {
    SetRootKey(aRootKey);
    if (!OpenKeyReadOnly(aKey) || !ValueExists(aValueName)) {
      SetRootKey(TRegRootKey::HKEY_CURRENT_USER);
      return false;
    }
    ValueContent = ReadString(aValueName);
    SetRootKey(TRegRootKey::HKEY_CURRENT_USER);
    return true;
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TGlobalRegistryManager.ReadKey"), aKey + QLatin1Char('\\') + aValueName, What(e));
    SetRootKey(TRegRootKey::HKEY_CURRENT_USER);
    return false;
  }
}

bool TGlobalRegistryManager::ReadValueFromCaldrix2Key(const QString& SubKey, const QString& Entry, QString& Value) {
  TOperationScope scope(*this, *TheSyncMutex, SyncMutexTimeoutMSec, "ReadValueFromCaldrix2Key");
  if (!scope.Locked()) return false;
  SetRootKey(TRegRootKey::HKEY_CURRENT_USER);
  SetAccess(KEY_READ);
  const bool opened = OpenKey(kCaldrix2Key + SubKey, false);
  SetAccess(KEY_ALL_ACCESS);
  if (!opened) return false;
  try {
    Value = ReadString(Entry);
  } catch (const std::exception& e) {
    // Logged and refused here: a caller such as the file cache has no handler for it.
    LogGlobalException(QStringLiteral("TGlobalRegistryManager.ReadValueFromCaldrix2Key"),
                       SubKey + QLatin1Char('\\') + Entry, What(e));
    Value.clear();
    return false;
  }
  return true;
}

bool TGlobalRegistryManager::WriteValueToCaldrix2Key(const QString& SubKey, const QString& Entry,
                                                     const QString& Value) {
  TOperationScope scope(*this, *TheSyncMutex, SyncMutexTimeoutMSec, "WriteValueToCaldrix2Key");
  if (!scope.Locked()) return false;
  try {
    SetRootKey(TRegRootKey::HKEY_CURRENT_USER);
    SetAccess(KEY_ALL_ACCESS);
    if (!OpenKey(kCaldrix2Key + SubKey, true)) {
      Log(QStringLiteral("TGlobalRegistryManager.WriteValueToCaldrix2Key(") + SubKey + QStringLiteral("): ") +
          LastError());
      return false;
    }
    WriteString(Entry, Value);
    return true;
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TGlobalRegistryManager.WriteValueToCaldrix2Key"),
                       SubKey + QLatin1Char('\\') + Entry, What(e));
    return false;
  }
}

// ---- desktop associations (the classes root of this platform) ----

bool TGlobalRegistryManager::IsLinkableFileType(const TFileTypeDescr& AFileTypeDescr) const {
  return !AFileTypeDescr.Ending.isEmpty() && AFileTypeDescr.Attributes.Contains(ftaIsLinkable) &&
         !AFileTypeDescr.Attributes.Contains(ftaIsContainer);
}

QString TGlobalRegistryManager::ProgIDOf(const TFileTypeDescr& AFileTypeDescr) const {
  return FileTypeClassPrefix + QLatin1Char('\\') + AFileTypeDescr.Ending;
}

bool TGlobalRegistryManager::IsLinkedToApplication(const TFileTypeDescr& AFileTypeDescr) {
  TOperationScope scope(*this, *TheSyncMutex, SyncMutexTimeoutMSec, "IsLinkedToApplication");
  if (!scope.Locked()) return false;
  IsLinkedToApplication_ReadStringValue.clear();
  IsLinkedToApplication_ReadStringValue_OutReaded.clear();
  if (!IsLinkableFileType(AFileTypeDescr)) return false;
  QString linkedClass;
  QString openCommand;
  const bool found = ReadFileTypeAssociation(AFileTypeDescr, linkedClass, openCommand);
  IsLinkedToApplication_ReadStringValue = linkedClass;
  if (!found || !SameTextCI(linkedClass, ProgIDOf(AFileTypeDescr))) return false;
  IsLinkedToApplication_ReadStringValue_OutReaded = openCommand;
  return true;
}

bool TGlobalRegistryManager::UpdateLinkToApplicationKey(const QString& ClassName,
                                                        const TFileTypeDescr& AFileTypeDescr) {
  TOperationScope scope(*this, *TheSyncMutex, SyncMutexTimeoutMSec, "UpdateLinkToApplicationKey");
  if (!scope.Locked()) return false;
  // The desktop entry names its icon; there are no numbered icon resources on this platform.
  QString error;
  if (WriteFileTypeAssociation(AFileTypeDescr, ClassName, ProgramFile(), AFileTypeDescr.Icon_Name, error)) return true;
  Log(QStringLiteral("UpdateLinkToApplicationKey('") + AFileTypeDescr.Descr + QStringLiteral("') EXCEPTION (") + error +
      QStringLiteral("): Could not write to Registry-Key[") + ClassName + QLatin1Char(']') + kAdminHint);
  return false;
}

bool TGlobalRegistryManager::RemoveProgIDKeys(const QString& ClassName, const TFileTypeDescr& AFileTypeDescr) {
  QString error;
  if (RemoveFileTypeAssociation(AFileTypeDescr, ClassName, error)) return true;
  Log(QStringLiteral("LinkToApplication('") + AFileTypeDescr.Descr + QStringLiteral("') EXCEPTION (") + error +
      QStringLiteral("): Could not delete Registry-Key[") + CurrentPath() + QLatin1Char('\\') +
      AFileTypeDescr.Ending + QLatin1Char(']') + kAdminHint);
  return false;
}

bool TGlobalRegistryManager::LinkToApplication(const TFileTypeDescr& AFileTypeDescr) {
  if (!IsLinkableFileType(AFileTypeDescr)) return false;
  TOperationScope scope(*this, *TheSyncMutex, SyncMutexTimeoutMSec, "LinkToApplication");
  if (!scope.Locked()) return false;
  const QString className = ProgIDOf(AFileTypeDescr);
  if (!AFileTypeDescr.LinkedToApplication) {
    QString linkedClass;
    QString openCommand;
    if (ReadFileTypeAssociation(AFileTypeDescr, linkedClass, openCommand) && SameTextCI(linkedClass, className)) {
      RemoveProgIDKeys(className, AFileTypeDescr);
    }
    return false;
  }
  const bool linked = UpdateLinkToApplicationKey(className, AFileTypeDescr);
  if (IsWindows7OrLater) {
    // The user's own choice for the ending would hide the program's link.
    QString error;
    if (!ClearUserFileTypeChoice(AFileTypeDescr.Ending, error)) {
      Log(QStringLiteral("LinkToApplication('") + AFileTypeDescr.Descr +
          QStringLiteral("') Error: Could not clear Registry-Key['HKEY_CLASSES_ROOT\\") + kFileExtsKey +
          AFileTypeDescr.Ending + QStringLiteral("']") + kAdminHint);
      Log(QStringLiteral("LinkToApplication('") + AFileTypeDescr.Descr + QStringLiteral("'): ") + error);
    }
  }
  return linked;
}

void TGlobalRegistryManager::LinkToApplication_Caldrix2_CompatibleFileTypes(bool OnlyUnlinkOthers) {
  TOperationScope scope(*this, *TheSyncMutex, SyncMutexTimeoutMSec, "LinkToApplication_Caldrix2_CompatibleFileTypes");
  if (!scope.Locked()) return;
  for (const TFileTypeDescr& row : OpenableFileTypes) {
    if (!IsLinkableFileType(row)) continue;
    if (row.LinkedToApplication != OnlyUnlinkOthers) LinkToApplication(row);
  }
}

// ---- process-wide instance and unit steps ----

TGlobalRegistryManager* GetGlobalRegistryManager() {
  // Queueing callers may come from any thread.
  static std::mutex creation;
  std::scoped_lock lock(creation);
  if (!GlobalRegistryManager) GlobalRegistryManager = new TGlobalRegistryManager();
  return GlobalRegistryManager;
}

void GlobalRegistry_Manager_Initialization() {
  const TStartupManagerStepHook enter = StartupManagerEnterHook();
  if (!enter) return;
  g_EnteredStartup.store(true);
  if (enter(QStringLiteral("GlobalRegistry_Manager"))) GetGlobalRegistryManager();
}

void GlobalRegistry_Manager_Finalization() {
  FreeAndNilLogged(GlobalRegistryManager);
  FileTypeClassPrefix.clear();
  if (g_EnteredStartup.exchange(false)) {
    if (const TStartupManagerStepHook leave = StartupManagerLeaveHook()) leave(QStringLiteral("GlobalRegistry_Manager"));
  }
}
