/*
 * Keeps the main loop's process-wide clocks and flags and hands out the three interfaces the loop
 * works through: transport, remote-command executor and window host. Each has a hook slot that a
 * setter fills and a getter that reads it anew on each call, with a built-in object as fallback.
 * The executor and host getters never give null, whereas the transport getter does while neither a
 * hook nor a global transport exists, so its callers must test the result.
 */
#include "playback/MehrspurEditor_Interfaces.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"
#include "playback/GlobalMedia_Manager.h"

int64_t IdleStepTime = 0;
int64_t IdleStepTime_Previous = 0;
uint64_t SoftwareRunningTimeMS = 0;
bool InMainLoopStep = false;
bool InMainWindowIdleAction = false;
bool ProjectOpening = false;
// Starts as blocked, so the 200 ms block neither saves nor restores window settings until other
// code changes the state.
std::atomic<int32_t> WindowManagerState{4};
std::atomic<bool> WindowsSessionEnding{false};
std::atomic<bool> WindowsSessionExitConfirmed{false};
std::atomic<bool> UnattendedClose{false};

namespace {

// Forwards to the program-wide transport; only handed out while one exists.
class TGlobalMediaManagerMainLoopTransport final : public IMainLoopTransport {
 public:
  // Reads the global pointer on each call and dereferences it untested, so the adapter may be used
  // only while a transport exists.
  TGlobalMediaManager& G() const { return *GlobalMediaManager.load(); }
  int64_t GetPlayPosition() override { return G().GetPlayPosition(); }
  void SetPlayPosition(int64_t Position) override { G().SetPlayPosition(Position); }
  double GetPlaybackRate() const override { return G().GetPlaybackRate(); }
  TMediaStatus Status() const override { return G().Status(); }
  void SetStatus(TMediaStatus Value) override { G().SetStatus(Value); }
  int64_t NextStartPlaybackTime() const override { return G().NextStartPlaybackTime(); }
  bool CheckExec_OnGotoFrom_SyncToVideoEnd(int64_t OldLocator, int64_t NewLocator) override {
    return G().CheckExec_OnGotoFrom_SyncToVideoEnd(OldLocator, NewLocator);
  }
  bool TimeCodeReadingActive() const override { return G().TimeCodeReadingActive(); }
  void IdleAction(QObject* Sender, int64_t IdleTime) override { G().IdleAction(Sender, IdleTime); }
  void IdleActionDone() override { G().IdleActionDone(); }
  bool HasFinished_Initialization() const override { return G().HasFinished_Initialization(); }
  bool ThreadRunning() const override { return G().ThreadRunning(); }
  bool IsBusyLoadingOrSaving() const override { return G().IsBusyLoadingOrSaving(); }
  QString MSToTimeStr(int64_t MS) const override { return G().MSToTimeStr(MS, false, false); }
  TEditParametersMode EditParametersMode() const override { return G().EditParametersMode(); }
};

// Until the remote-command layer exists the entries are only logged, so nothing is lost silently.
class TLoggingRemoteCommandsExecutor final : public IRemoteCommandsExecutor {
 public:
  void ExecuteCommand(const QString& Command) override {
    LogEntry(QStringLiteral("ExecuteCommand [") + Command + QStringLiteral("]: no remote-command manager"),
             true, false, QStringLiteral("ORV Multitrack-Editor"));
  }
};

TGlobalMediaManagerMainLoopTransport g_TransportAdapter;
THookSlot<IMainLoopTransport> g_TransportHook{"MainLoopTransport"};
TLoggingRemoteCommandsExecutor g_LoggingExecutor;
THookSlot<IRemoteCommandsExecutor> g_Executor{"RemoteCommandsExecutor"};
// The interface class has no pure methods and so serves as its own neutral host. Its defaults call
// the explorer and the visual engine ready, which lets a step run without a window.
IMehrspurEditorHost g_NeutralHost;
THookSlot<IMehrspurEditorHost> g_Host{"MehrspurEditorHost"};

}  // namespace

void SetMainLoopTransportHook(IMainLoopTransport* Hook) { g_TransportHook.Set(Hook); }

IMainLoopTransport* MainLoopTransport() {
  // A hook wins even while a real transport exists. Fetch the result per use instead of storing
  // it, because the fallback depends on the global pointer at this moment.
  if (IMainLoopTransport* hook = g_TransportHook.Installed()) return hook;
  return GlobalMediaManager.load() ? &g_TransportAdapter : nullptr;
}

void SetRemoteCommandsExecutorHook(IRemoteCommandsExecutor* Hook) { g_Executor.Set(Hook); }

IRemoteCommandsExecutor* RemoteCommandsExecutor() {
  IRemoteCommandsExecutor* e = g_Executor.Installed();
  return e ? e : &g_LoggingExecutor;
}

void SetMehrspurEditorHost(IMehrspurEditorHost* Host) { g_Host.Set(Host); }

IMehrspurEditorHost& MehrspurEditorHost() {
  IMehrspurEditorHost* h = g_Host.Installed();
  return h ? *h : g_NeutralHost;
}

bool MehrspurEditorHostInstalled() { return g_Host.Installed() != nullptr; }

void IMehrspurEditorHost::Execute_RemoteCommandString(const QString& Command) {
  RemoteCommandsExecutor()->ExecuteCommand(Command);
}
