// The program's one manager, reached by the main loop through its executor hook.

#include "core/Globale_Definitionen_Log.h"
#include "platform/PlatformThreads.h"
#include "playback/Global_StartupManager.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "remote/Form_QMT_LAN_Adapter.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_Host.h"
#include "remote/RemoteStatePublisher.h"
#include "remote/WebRemoteObjects.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"

#include "platform/HookSlot.h"
#include "timeline/MehrSpur_Component_Types.h"
#include "ui/Form_ORVBaseClass.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <memory>

// ---- the program's instance ----

namespace {

std::unique_ptr<TQMT_RemoteCommands_Manager> g_Manager;
// The manager as other threads may read it; cleared before the manager goes.
std::atomic<TQMT_RemoteCommands_Manager*> g_ManagerForThreads{nullptr};
// Made once per installation: the idle steps after the shutdown's release make no new one.
bool g_Made = false;
constexpr const char* kUnitName = "ORV_RemoteCommands_Manager";

void FreeManager() {
  if (!g_Manager) return;
  g_ManagerForThreads = nullptr;
  g_Manager.reset();
  StartupManager_Leave(QString::fromLatin1(kUnitName));
  // Its settings are in the settings file from here on: an operator reading a lost setting
  // looks for this line.
  LogEntry(QStringLiteral("Released, settings saved"), true, false, QStringLiteral("ORV Remote-commands manager"));
}

QList<QPointer<TFormORVBaseClass>> g_ToolWindows;

// Creates the manager on its first use, in the first instance only (the hooks are installed
// before the instance is known).
class TExecutorProxy final : public IRemoteCommandsExecutor {
 public:
  void ExecuteCommand(const QString& Command) override {
    if (TQMT_RemoteCommands_Manager* m = RemoteCommandsManager()) m->ExecuteCommand(Command);
  }
  void IdleAction(int64_t IdleTime) override {
    if (TQMT_RemoteCommands_Manager* m = RemoteCommandsManager()) m->IdleAction(IdleTime);
    LANAdapterManagerIdleAction(IdleTime);
    RemoteStatePublisher().IdleAction(IdleTime);
    for (const QPointer<TFormORVBaseClass>& w : g_ToolWindows) {
      if (!w) continue;
      w->IdleAction(nullptr, IdleTime);
      // Asked each pass as the main loop does; nothing reads the answer yet.
      if (auto* adapters = qobject_cast<TFormORV_LAN_Adapter_Manager*>(w.data()))
        (void)adapters->IsActuallyTimecodeReading(IdleTime);
    }
  }
};
TExecutorProxy g_Proxy;
TRemoteCommandsHost g_Host;

// The capture-input rules' command texts (render thread: the executor queues them for the main
// thread). Players and the LAN group keep the services' defaults until their owners install them.
class TCaptureMotionExecutor final : public ICaptureMotionServices {
 public:
  void ExecuteRemoteCommand(const QString& Text) override {
    if (TQMT_RemoteCommands_Manager* m = g_ManagerForThreads.load()) m->ExecuteCommand(Text, nullptr, false, false);
  }
  bool TriggerStartForPlayerAtAddress(int32_t Address, int64_t Position, int32_t FadeIn, bool CheckOnly,
                                      bool& PlayerExists, bool& PlayerIsLocal, int32_t ListID,
                                      int32_t ListIndex) override {
    return RemoteLivePlayers().TriggerStartChecked(Address, Position, FadeIn, CheckOnly, PlayerExists, PlayerIsLocal,
                                                   ListID, ListIndex);
  }
  void TriggerStopForPlayerAtAddress(int32_t Address, int64_t Position, int32_t FadeOut) override {
    RemoteLivePlayers().TriggerStopForPlayerAtAddress(Address, Position, FadeOut);
  }
};
TCaptureMotionExecutor g_CaptureMotion;

// The timeline's editors pick a remote command through its services; the popup is this
// folder's answer, everything else goes on to the services installed before.
class TCommandSelectorServices final : public TForwardingTimelineServices {
 public:
  bool InnerInstalled = false;

  bool ShowCommandSelector(QString& DotString, QString& Description) override {
    TQMT_RemoteCommands_Manager* m = RemoteCommandsManager();
    TQMT_RemoteCommand_CustomCommand* row = m ? m->ShowCommandSelector() : nullptr;
    if (row == nullptr) return false;
    DotString = row->CommandBaseString();
    Description = row->CommandDescr();
    return true;
  }
};
TCommandSelectorServices g_Selector;

}  // namespace

TQMT_RemoteCommands_Manager* RemoteCommandsManager() {
  if (!g_Manager && !g_Made && IsMainThread() && IsFirstApplicationInstance() && QCoreApplication::instance()) {
    g_Made = true;
    if (StartupManager_Enter(QString::fromLatin1(kUnitName))) {
      g_Manager = std::make_unique<TQMT_RemoteCommands_Manager>();
      g_ManagerForThreads = g_Manager.get();
      // The main window's shutdown frees it first; this catches an end without it, while the
      // settings file is still open, so its settings are written.
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &FreeManager);
    } else {
      StartupManager_Leave(QString::fromLatin1(kUnitName));
    }
  }
  return g_Manager.get();
}

void FreeRemoteCommandsManager() { FreeManager(); }

void SetRemoteToolWindows(const QList<TFormORVBaseClass*>& Windows) {
  g_ToolWindows.clear();
  for (TFormORVBaseClass* w : Windows) g_ToolWindows << w;
}

QList<TFormORVBaseClass*> RemoteToolWindows() {
  QList<TFormORVBaseClass*> out;
  for (const QPointer<TFormORVBaseClass>& w : g_ToolWindows)
    if (w) out << w.data();
  return out;
}

void InstallRemoteHooks() {
  g_Made = false;
  SetRemoteCommandsExecutorHook(&g_Proxy);
  SetRemoteCommandsHost(&g_Host);
  SetCaptureMotionServices(&g_CaptureMotion);
  if (&TimelineServicesHook() != &g_Selector) {
    g_Selector.InnerInstalled = HookSlotInstalled("TimelineServicesHook");
    g_Selector.Inner = &TimelineServicesHook();
    SetTimelineServicesHook(&g_Selector);
  }
  InstallWebRemoteObjectsHooks();
}

void RemoveRemoteHooks() {
  RemoveWebRemoteObjectsHooks();
  SetRemoteCommandsExecutorHook(nullptr);
  SetRemoteCommandsHost(nullptr);
  SetCaptureMotionServices(nullptr);
  // Hands the slot back when nobody replaced it meanwhile.
  if (&TimelineServicesHook() == &g_Selector)
    SetTimelineServicesHook(g_Selector.InnerInstalled ? g_Selector.Inner : nullptr);
  g_ToolWindows.clear();
  FreeManager();
  g_Made = false;
}
