// The program's adapter manager: made at the unit's start (main, once the forms exist; else at the
// first idle step) in the first instance, when the settings file is open, and freed in the main
// window's shutdown while it still is.

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "platform/PlatformThreads.h"
#include "playback/Global_StartupManager.h"
#include "remote/QMT_LAN_Adapter_Manager.h"

#include <QCoreApplication>

namespace {

bool g_Installed = false;
bool g_Tried = false;
QMetaObject::Connection g_QuitConnection;

// Every hint reaches the log; the routine ping (every 10 s) stays out of the log file.
void LogHint(TQMT_LAN_Adapter_Device*, const QString& Hint) {
  LogEntry(Hint, !Hint.endsWith(QLatin1String(": Sended Ping OK")), false, QString::fromLatin1(LANAdapterLogTag));
}

}  // namespace

void FreeGlobalLANAdapterManager() {
  if (!GlobalLANAdapterManager) return;
  TQMT_LAN_Adapter_Manager* m = GlobalLANAdapterManager;
  // Presets look the manager up while they are renamed; it goes first.
  delete m;
  GlobalLANAdapterManager = nullptr;
  StartupManager_Leave(QStringLiteral("ORV_LAN_Adapter_InputEditor_Dialog"));
  StartupManager_Leave(QStringLiteral("ORV_LAN_Adapter_Manager"));
}

void CreateGlobalLANAdapterManager() {
  if (!g_Installed || GlobalLANAdapterManager || g_Tried || !IsMainThread() || !QCoreApplication::instance()) return;
  g_Tried = true;
  const bool first = StartupManager_Enter(QStringLiteral("ORV_LAN_Adapter_Manager"));
  StartupManager_Enter(QStringLiteral("ORV_LAN_Adapter_InputEditor_Dialog"));
  if (first && IsFirstApplicationInstance()) {
    GlobalLANAdapterManager = new TQMT_LAN_Adapter_Manager(nullptr, &LogHint);
    // Normally the main window's shutdown frees it first; this catches an end without it.
    g_QuitConnection =
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &FreeGlobalLANAdapterManager);
  } else {
    StartupManager_Leave(QStringLiteral("ORV_LAN_Adapter_InputEditor_Dialog"));
    StartupManager_Leave(QStringLiteral("ORV_LAN_Adapter_Manager"));
  }
}

// The idle chain's step after the remote-command manager's (RemoteCommands_Install.cpp).
void LANAdapterManagerIdleAction(int64_t IdleTime) {
  if (!g_Installed || ProgramNotRunning.load()) return;
  CreateGlobalLANAdapterManager();
  if (GlobalLANAdapterManager) GlobalLANAdapterManager->IdleAction(nullptr, IdleTime);
}

void InstallLANAdapterHooks() {
  g_Installed = true;
  g_Tried = false;
}

void RemoveLANAdapterHooks() {
  QObject::disconnect(g_QuitConnection);
  FreeGlobalLANAdapterManager();
  g_Installed = false;
}
