/*
 * Holds the process-wide connection points through which the transport reaches the other
 * subsystems. Each setter puts a pointer into a slot and the matching getter reads it back, giving
 * nullptr while nothing is installed; the clock, the drive queries and the process priority fall
 * back to built-in versions instead. A separate registry lists the track classes under its own
 * mutex, in the order of registration. The rest are small helpers that cut a parameter out of a
 * command text and read a stored setting.
 */
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Settings.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

std::atomic<TGlobalMediaManager*> GlobalMediaManager{nullptr};

namespace {

THookSlot<TGMMClockFunc> g_Clock{"GMMClockFunc"};

THookSlot<IGMM_SubManagerFactory> g_Factory{"GMM_SubManagerFactory"};
THookSlot<IGMM_AudioOutputFactory> g_AudioOutput{"GMM_AudioOutputFactory"};
THookSlot<IGMM_DevicesFactory> g_DevicesFactory{"GMM_DevicesFactory"};
THookSlot<IGMM_LumaVISOManagerFactory> g_VisualFactory{"GMM_LumaVISOManagerFactory"};
THookSlot<IGMM_Timeline> g_Timeline{"GMM_Timeline"};
THookSlot<IGMM_MainWindow> g_MainWindow{"GMM_MainWindow"};
THookSlot<IGMM_Renderer> g_Renderer{"GMM_Renderer"};
THookSlot<IGMM_VideoObjectsManager> g_Video{"GMM_VideoObjectsManager"};
THookSlot<IGMM_MediaObjects> g_Media{"GMM_MediaObjects"};
THookSlot<IGMM_GlobalDevice_Manager> g_DeviceManager{"GMM_GlobalDevice_Manager"};
THookSlot<IGMM_LANGroup> g_LAN{"GMM_LANGroup"};
THookSlot<TGMMGraphicsRuntimeCheck> g_GraphicsRuntime{"GMM_GraphicsRuntimeCheck"};
THookSlot<IGMM_DriveInfo> g_DriveInfo{"GMM_DriveInfo"};
THookSlot<IGMM_ProcessPriority> g_Priority{"GMM_ProcessPriority"};

// The track class registry exists from the unit's start until the transport frees it.
std::mutex g_RegistryLock;
std::vector<IGMM_SpurControlClass*>* g_Registry = new std::vector<IGMM_SpurControlClass*>();

// Answers for all drives while no drive service is installed. Type 1 is not among the types that
// get a waveform cache by default.
class TNoDriveInfo final : public IGMM_DriveInfo {
 public:
  int32_t GetDriveType(const QString&) override { return 1; }
  QString GetDriveDescription(const QString& DriveLetter, bool) override {
    if (DriveLetter.isEmpty()) return QString();
    return DriveLetter.left(1) + QStringLiteral(":/ [not existing]");
  }
};

// Nice values stand in for the priority classes: below 0 high, 0 normal, above 0 idle.
class TPlatformPriority final : public IGMM_ProcessPriority {
 public:
  TGMMPriorityClass GetPriorityClass() override {
    // getpriority can return -1 both as a real nice value and on failure, and only errno tells
    // them apart. A nice value of -1 with errno 0 gives gpcHigh; a failed call falls through to
    // gpcNormal.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (nice < 0 && errno == 0) return gpcHigh;
    return nice > 0 ? gpcIdle : gpcNormal;
  }
  bool SetPriorityClass(TGMMPriorityClass Class) override {
    // The values match the reading above: -10 reads back as gpcHigh, 10 as gpcIdle. Lowering the
    // nice value usually needs a privilege; without it setpriority fails and the result is false.
    const int nice = Class == gpcHigh ? -10 : Class == gpcIdle ? 10 : 0;
    return setpriority(PRIO_PROCESS, 0, nice) == 0;
  }
  // Threads of the normal scheduling class have one level; there is nothing more to set.
  void SetMainThreadPriority(bool) override {}
};

TNoDriveInfo g_NoDriveInfo;
TPlatformPriority g_PlatformPriority;

}  // namespace

void SetGlobalMediaManagerClock(TGMMClockFunc Clock) { g_Clock.Set(Clock); }

int64_t GMM_Clock() {
  // Read into a local once, so the test and the call use the same function even if the clock is
  // replaced in between.
  const TGMMClockFunc clock = g_Clock.Installed();
  return clock ? clock() : GetGlobalMSecClock();
}

void RegisterSpurControlClass(IGMM_SpurControlClass* SpurControlClass) {
  if (!SpurControlClass) return;
  std::scoped_lock lock(g_RegistryLock);
  // Registering after the registry was freed starts a new one. Entries are not checked for
  // duplicates, and their position is the index that GetCustomSpurControlClass takes.
  if (!g_Registry) g_Registry = new std::vector<IGMM_SpurControlClass*>();
  g_Registry->push_back(SpurControlClass);
}

const std::vector<IGMM_SpurControlClass*>* RegisteredSpurControlClasses() {
  std::scoped_lock lock(g_RegistryLock);
  // The mutex covers only the reading of the pointer. Callers walk the vector after it is
  // released, so classes must not be registered or freed meanwhile.
  return g_Registry;
}

IGMM_SpurControlClass* GetCustomSpurControlClass(int32_t Index) {
  std::scoped_lock lock(g_RegistryLock);
  if (!g_Registry || Index < 0 || Index >= int32_t(g_Registry->size())) return nullptr;
  return (*g_Registry)[size_t(Index)];
}

void CreateRegisteredSpurControlClasses() {
  std::scoped_lock lock(g_RegistryLock);
  // An existing registry is kept, so classes registered before this call are not lost.
  if (!g_Registry) g_Registry = new std::vector<IGMM_SpurControlClass*>();
}

void FreeRegisteredSpurControlClasses() {
  std::scoped_lock lock(g_RegistryLock);
  // Frees only the list; the class objects in it are not deleted here.
  delete g_Registry;
  g_Registry = nullptr;
}

bool IGMM_LANGroup::ExtractCommandString(const QString& Name, const QString& Text, QString& Parameter) {
  return GMM_ExtractCommandString(Name, Text, Parameter);
}

bool GMM_ExtractCommandString(const QString& Name, const QString& Text, QString& Parameter) {
  // The name is searched with its "^" in front, case-sensitively, and the first match counts. In
  // "^Pos120", followed by U+FFFD and more text, the name "Pos" yields "120".
  const QString key = QLatin1Char('^') + Name;
  const qsizetype at = Text.indexOf(key);
  // Parameter is left untouched when the name is not found.
  if (at < 0) return false;
  const qsizetype from = at + key.size();
  const qsizetype end = Text.indexOf(QChar(0xFFFD), from);
  Parameter = end < 0 ? Text.mid(from) : Text.mid(from, end - from);
  return true;
}

void SetGMMSubManagerFactory(IGMM_SubManagerFactory* Factory) { g_Factory.Set(Factory); }
void SetGMMAudioOutputFactory(IGMM_AudioOutputFactory* Factory) { g_AudioOutput.Set(Factory); }
void SetGMMLumaVISOManagerFactory(IGMM_LumaVISOManagerFactory* Factory) { g_VisualFactory.Set(Factory); }
IGMM_LumaVISOManagerFactory* GMMLumaVISOManagerFactory() { return g_VisualFactory.Installed(); }
IGMM_AudioOutputFactory* GMMAudioOutputFactory() { return g_AudioOutput.Installed(); }
void SetGMMDevicesFactory(IGMM_DevicesFactory* Factory) { g_DevicesFactory.Set(Factory); }
IGMM_DevicesFactory* GMMDevicesFactory() { return g_DevicesFactory.Installed(); }
IGMM_SubManagerFactory* GMMSubManagerFactory() { return g_Factory.Installed(); }
void SetGMMTimelineHook(IGMM_Timeline* Hook) { g_Timeline.Set(Hook); }
void SetGMMMainWindowHook(IGMM_MainWindow* Hook) { g_MainWindow.Set(Hook); }
void SetGMMRendererHook(IGMM_Renderer* Hook) { g_Renderer.Set(Hook); }
void SetGMMVideoObjectsManagerHook(IGMM_VideoObjectsManager* Hook) { g_Video.Set(Hook); }

int32_t IGMM_VideoObjectsManager::StoredSleepTime_VideoLoaderSerializer() {
  // Limits what was stored: 5000 becomes 1000 and -7 becomes -1.
  return std::clamp(GlobalSettings_ReadInteger(QStringLiteral("Global Settings"),
                                               QStringLiteral("SleepTime_VideoLoaderSerializer"), 100),
                    -1, 1000);
}
void SetGMMMediaObjectsHook(IGMM_MediaObjects* Hook) { g_Media.Set(Hook); }
void SetGMMGlobalDeviceManagerHook(IGMM_GlobalDevice_Manager* Hook) { g_DeviceManager.Set(Hook); }
void SetGMMLANGroupHook(IGMM_LANGroup* Hook) { g_LAN.Set(Hook); }
void SetGMMDriveInfoHook(IGMM_DriveInfo* Hook) { g_DriveInfo.Set(Hook); }
void SetGMMProcessPriorityHook(IGMM_ProcessPriority* Hook) { g_Priority.Set(Hook); }
void SetGMMGraphicsRuntimeCheck(TGMMGraphicsRuntimeCheck Check) { g_GraphicsRuntime.Set(Check); }
TGMMGraphicsRuntimeCheck GMMGraphicsRuntimeCheck() { return g_GraphicsRuntime.Installed(); }

IGMM_Timeline* GMMTimeline() { return g_Timeline.Installed(); }
IGMM_MainWindow* GMMMainWindow() { return g_MainWindow.Installed(); }
IGMM_Renderer* GMMRenderer() { return g_Renderer.Installed(); }
IGMM_VideoObjectsManager* GMMVideoObjectsManager() { return g_Video.Installed(); }
IGMM_MediaObjects* GMMMediaObjects() { return g_Media.Installed(); }
IGMM_GlobalDevice_Manager* GMMGlobalDeviceManager() { return g_DeviceManager.Installed(); }
IGMM_LANGroup* GMMLANGroup() { return g_LAN.Installed(); }

IGMM_DriveInfo* GMMDriveInfo() {
  IGMM_DriveInfo* hook = g_DriveInfo.Installed();
  // The fallback is a static object, so callers must not delete what they get.
  return hook ? hook : &g_NoDriveInfo;
}

IGMM_ProcessPriority* GMMProcessPriority() {
  IGMM_ProcessPriority* hook = g_Priority.Installed();
  return hook ? hook : &g_PlatformPriority;
}

bool GMM_IsServerEdition() { return GetEdition() == TEdition::Server; }
