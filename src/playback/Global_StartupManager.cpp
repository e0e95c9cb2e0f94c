/*
 * Decides by a named mutex whether this process is the running instance or a messenger, and builds
 * and tears down what the process shares. The first StartupManager_Enter takes the mutex and
 * creates the open-files event; the last StartupManager_Leave releases both after the managers are
 * finalized. A messenger passes its command line on through the registry manager and then sets the
 * event. In the running instance ProgramStartupProcedure creates the transport, and
 * InitializeAfterFormsCreated follows once the windows exist. The hook objects reach that
 * transport through the global pointer, which may be null at either end of the program.
 */
#include "playback/Global_StartupManager.h"

#include "core/CachedFile_Manager.h"
#include "core/Form_Info_LogFile.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/ORV_ThemeManager.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/SearchPath_Manager.h"
#include "platform/InstanceLock.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "playback/GlobalMedia_Manager_ProjectAdapter.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "playback/MainWindowLog.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/ORV_VisualStyles.h"

#include "project/CommandList_Manager_Registry.h"
#include "project/MehrSpurProjekt_Manager.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

#include <memory>

namespace {

// A non-null mutex also marks the first enter as done: StartupManager_Enter returns early while it
// exists.
std::unique_ptr<TNamedMutex> g_SingleInstanceMutex;
std::unique_ptr<TNamedEvent> g_OpenFilesEvent;
// False until the first enter, so log entries before that are dropped by RunningInstanceLog.
bool g_FirstInstance = false;
// Kept apart from g_FirstInstance: the last leave clears the ownership, while g_FirstInstance
// holds its value until another first enter assigns it.
bool g_MutexOwned = false;

}  // namespace

bool IsFirstApplicationInstance() { return g_FirstInstance; }

namespace {

// Only the running instance writes the log: a messenger opening it would empty it.
void RunningInstanceLog(const QString& Text, bool WriteToFile, const QString& Tag, bool PumpMessages) {
  // In a messenger the entry ends here: no file line, no hint and no message pumping.
  if (g_FirstInstance) MainWindowLog(Text, WriteToFile, Tag, PumpMessages);
}

// The hooks are installed by address, so these objects have static lifetime and must outlive their
// registration.
TGMMProjectTransport g_ProjectTransport;
TGMMTransportHook g_TransportHook;
TGMMTimeline g_Timeline;

// The backup count is the transport's setting once it has loaded its settings.
struct TTransportVersionsSettings final : IVersionsSettingsHook {
  // The pointer is loaded afresh on every call, because the transport is created and freed while
  // the hook stays installed.
  bool Available() const override { return GlobalMediaManager.load() != nullptr; }
  int GetMaxVersions() const override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    // Without a transport the count reads 0, and a value set meanwhile is dropped, not kept for
    // later.
    return t ? t->GlobalSettings.MaxVersions : 0;
  }
  void SetMaxVersions(int value) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->GlobalSettings.MaxVersions = value;
  }
};
TTransportVersionsSettings g_VersionsSettings;

// Themes read and set the dialogs' and the hint window's opacity in the transport's settings;
// without a transport they read opaque and set nothing.
struct TTransportThemeOpacities final : IThemeTransportHook {
  // Clamps before narrowing: 300 becomes 255 and -5 becomes 0, where a bare cast would wrap 300 to
  // 44.
  static uint8_t Byte(int Value) { return uint8_t(std::clamp(Value, 0, 255)); }
  int GetTransparency_Dialogs() const override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t ? t->GlobalSettings.Transparency_Dialogs : 255;
  }
  void SetTransparency_Dialogs(int Value) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->GlobalSettings.Transparency_Dialogs = Byte(Value);
  }
  int GetTransparency_HintWindow() const override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t ? t->GlobalSettings.Transparency_HintWindow : 255;
  }
  void SetTransparency_HintWindow(int Value) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->GlobalSettings.Transparency_HintWindow = Byte(Value);
  }
};
TTransportThemeOpacities g_ThemeOpacities;
TGMMSubManagerFactory g_SubManagers;
TGMMTimelineServices g_TimelineServices;
TGMMCommandEditorServices g_CommandEditorServices;

// Every timeline keeps a project's full transport settings, so a tab change can activate them.
TCustomProjektSettingsClass* NewProjektSettingsClass(TMehrSpurControl*) { return new TProjektSettingsClass(); }

}  // namespace

// The log callback goes in first and comes out last, so entries made while the other hooks are
// exchanged still reach it.
void InstallPlaybackHooks() {
  SetLogCallback(&RunningInstanceLog);
  SetStartupManagerStepHooks(&StartupManager_Enter, &StartupManager_Leave);
  SetProjectTransportHook(&g_ProjectTransport);
  SetTransportHook(&g_TransportHook);
  SetGMMTimelineHook(&g_Timeline);
  SetVersionsSettingsHook(&g_VersionsSettings);
  SetGMMSubManagerFactory(&g_SubManagers);
  SetTimelineServicesHook(&g_TimelineServices);
  SetCommandEditorHook(&g_CommandEditorServices);
  SetProjektSettingsClassFactory(&NewProjektSettingsClass);
  SetThemeTransportHook(&g_ThemeOpacities);
}

// Clears the hooks in exactly the reverse order of InstallPlaybackHooks; a hook added there needs
// its counterpart here, or a pointer to a static object stays registered.
void RemovePlaybackHooks() {
  SetThemeTransportHook(nullptr);
  SetProjektSettingsClassFactory(nullptr);
  SetCommandEditorHook(nullptr);
  SetTimelineServicesHook(nullptr);
  SetGMMSubManagerFactory(nullptr);
  SetVersionsSettingsHook(nullptr);
  SetGMMTimelineHook(nullptr);
  SetTransportHook(nullptr);
  SetProjectTransportHook(nullptr);
  SetStartupManagerStepHooks(nullptr, nullptr);
  SetLogCallback(nullptr);
}

TNamedEvent* OpenFilesEvent() { return g_OpenFilesEvent.get(); }

bool StartupManager_Enter(const QString&) {
  // Every enter is counted, but only one that the counter reports as the first, with no mutex yet,
  // goes on. Later callers just get the decision already made.
  if (!StartupManager_CountEnter() || g_SingleInstanceMutex) return g_FirstInstance;
  RegisterThreadName(QStringLiteral("ORV MainThread"), GetCurrentThreadId(), true);
  g_SingleInstanceMutex = std::make_unique<TNamedMutex>(QStringLiteral("Caldrix2_ApplicationRunning_Mutex"));
  // A failed lock is no error: another instance holds the mutex, and this process becomes a
  // messenger.
  g_MutexOwned = g_SingleInstanceMutex->TryLock(100);
  g_FirstInstance = g_MutexOwned;
  // Created in both roles, since a messenger needs the event to signal the running instance.
  g_OpenFilesEvent =
      std::make_unique<TNamedEvent>(QStringLiteral("Caldrix2_ApplicationOpenFiles_Event"), false);
  // A messenger skips these managers; it only hands over its parameters.
  if (g_FirstInstance) {
    CreateGlobalSyncThreadAccessManager();
    CachedFile_Manager_Initialization(true);
    SearchPath_Manager_Initialization(true);
  }
  return g_FirstInstance;
}

bool StartupManager_Leave(const QString&) {
  // Read before the teardown so that every path returns the role this process had.
  const bool wasFirst = g_FirstInstance;
  // Every leave but the last stops here with all resources intact.
  if (!StartupManager_CountLeave()) return wasFirst;
  if (GlobalMehrspurProjektDateiManager()) CommandListManagerUnit_Done();
  SearchPath_Manager_Finalization();
  CachedFile_Manager_Finalization();
  FinalizeGlobalDefinitions();
  // A messenger never got the lock, so it must not unlock. The unlock comes before the reset,
  // while the object still exists.
  if (g_SingleInstanceMutex && g_MutexOwned) g_SingleInstanceMutex->Unlock();
  g_MutexOwned = false;
  g_SingleInstanceMutex.reset();
  g_OpenFilesEvent.reset();
  // The registry manager is freed while settings and log are still open; both close after it.
  FreeAndNilLogged(GlobalRegistryManager);
  CloseGlobalSettings();
  CloseLog();
  FreeGlobalSyncThreadAccessManager();
  FinalizeGlobalDefinitions();
  return wasFirst;
}

// Rebuilds file names that were split at spaces. "My", "big", "show.prj", "a.prj" give "My big
// show.prj" and "a.prj": parts without a dot collect in pending, each with a space after it, until
// a part with a dot completes the entry. Parts left in pending after the last dot yield no entry.
QStringList JoinCommandLineEntries(const QStringList& Parameters) {
  QStringList entries;
  QString pending;
  for (const QString& p : Parameters) {
    if (p.contains(QLatin1Char('.'))) {
      entries << pending + p;
      pending.clear();
    } else {
      pending += p + QLatin1Char(' ');
    }
  }
  return entries;
}

void QueueCommandLineFiles(bool SecondInstance, const QStringList& Parameters) {
  // Without parameters nothing is queued and the event stays unset.
  if (Parameters.isEmpty()) return;
  const QStringList entries = JoinCommandLineEntries(Parameters);
  if (!entries.isEmpty()) {
    TGlobalRegistryManager* registry = GetGlobalRegistryManager();
    // The running instance has another working folder: a relative name is made absolute here.
    for (const QString& e : entries) {
      const QFileInfo file(e);
      // Only a relative name that exists in the current folder is expanded; any other entry is
      // queued exactly as it was given.
      registry->AddCommandToExecute(file.isRelative() && file.exists() ? file.absoluteFilePath() : e);
    }
  }
  // A messenger ends now: whatever made the registry manager, it goes with it.
  if (SecondInstance && GlobalRegistryManager) FreeAndNilLogged(GlobalRegistryManager);
  // Set last, so the entries are queued before the running instance is woken. The event is null
  // before the first enter; then the entries are queued without a signal.
  if (g_OpenFilesEvent) g_OpenFilesEvent->Set();
}

namespace {
QList<QPointer<QWidget>>* g_ToolWindowList = nullptr;
}

// Creates the list on first use and keeps it for the rest of the process, so the returned
// reference stays valid. Entries turn null when their widget is destroyed, so readers must test
// them.
QList<QPointer<QWidget>>& ToolWindowList() {
  if (!g_ToolWindowList) g_ToolWindowList = new QList<QPointer<QWidget>>();
  return *g_ToolWindowList;
}

void SortToolWindowList() {
  QList<QPointer<QWidget>>& list = ToolWindowList();
  // A destroyed window and one without the property both count as 0. Tags 3, 1, 1 sort to 1, 1, 3,
  // with the two equal ones in their previous order.
  const auto tag = [](const QPointer<QWidget>& w) { return w ? w->property("Tag").toInt() : 0; };
  std::stable_sort(list.begin(), list.end(), [&tag](const QPointer<QWidget>& a, const QPointer<QWidget>& b) {
    return tag(a) < tag(b);
  });
}

bool ProgramStartupProcedure(IGMM_SubManagerFactory* Factory) {
  InitGlobalDefinitions();
  // Set before the system check: the factory brings the visual engine's own check. nullptr
  // keeps one installed earlier.
  if (Factory) SetGMMSubManagerFactory(Factory);
  // On failure the global definitions and the factory set above stay in place; the caller's
  // shutdown has to clear them.
  if (!TGlobalMediaManager::CheckSystemSettings(true)) return false;
  // The command classes and the list of open projects (first instance only).
  CommandListManagerUnit_Init();
  FileTypeClassPrefix = EditionFileTypeClassPrefix();
  NumberOfPCOMDeviceAddresses = 1;
  if (QCoreApplication* app = QCoreApplication::instance())
    app->setObjectName(QStringLiteral("ORV_Caldrix2"));
  ToolWindowList();
  // A transport that already exists is kept. It comes before the styles because the theme opacity
  // hook reads 255 and ignores writes while there is none.
  if (!GlobalMediaManager.load()) GlobalMediaManager = new TGlobalMediaManager(false);
  LoadStyleAndColorSettings();
  InitializeVisualStyles();
  return true;
}

// Expects ProgramStartupProcedure to have succeeded. Null windows are skipped, and the list is
// rebuilt from scratch, so a repeated call adds no duplicates.
void InitializeAfterFormsCreated(const QList<QWidget*>& ToolWindowsInOrder) {
  QList<QPointer<QWidget>>& list = ToolWindowList();
  list.clear();
  for (QWidget* w : ToolWindowsInOrder)
    if (w) list.append(w);
  SortToolWindowList();
  IMehrspurEditorHost& host = MehrspurEditorHost();
  // The Screen window takes part in the first arrangement like the others.
  if (GlobalMediaManager.load()) host.SetOutputForm();
  const QString section = QStringLiteral("Global Settings");
  // A missing key reads as 0, which leads to the standard arrangement unless the second key is
  // recent enough.
  const int stored = GlobalSettings_ReadInteger(section, QStringLiteral("Windowmanager-Version"), 0);
  const int version = GlobalSettings_ReadInteger(section, QStringLiteral("Version"), 0);
  // Either key at 466 or above restores the saved layout. Stored 0 with version 465 arranges the
  // windows anew and saves the result.
  if (stored >= WindowManagerVersion || (version != 0 && version >= WindowManagerVersion)) {
    WindowManagerState = 2;
    host.WindowManager_RestoreWindowSettings(-1);
  } else {
    // State 0 covers the arranging and 1 follows before the save; the restoring branch sets 2
    // before it calls the host.
    WindowManagerState = 0;
    host.WindowManager_ArrangeWindows_Dododize();
    WindowManagerState = 1;
    host.WindowManager_SaveWindowSettings(-1);
  }
  // Written on both paths, so the next start finds the current version and restores.
  GlobalSettings_WriteInteger(section, QStringLiteral("Windowmanager-Version"), WindowManagerVersion);
  host.HintWindow_SetText(QString());
  host.Initialize_AfterStartup();
}

// Deleting null does nothing, so a call without a transport has no effect.
void FreeGlobalMediaManager() {
  // Sub-managers may still reach the transport while it closes them; the destructor clears
  // the pointer at its end.
  delete GlobalMediaManager.load();
  GlobalMediaManager = nullptr;
}
