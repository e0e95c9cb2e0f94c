#pragma once
// The base of every addressable runtime device, and the process-wide device registry.
// A device is passive state: once per rendered frame its owner asks it to update itself from
// the open project's commands at the play position, and the renderer then reads its status.
// The settings record (name, enabled, selected, redisplay flags) belongs to the owner and may be
// shared by several devices; the first device built on an unnamed record speaks for it (master):
// only masters are registered and save or load the record's name and enabled flag.
//
// Update_Device of a device may be called from several threads in one frame (frame workers and
// the transport's forced update): the once-per-frame counter lets exactly one of them update.

#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Types.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TCommandList;
class TCommandListmanager;
class TCustomCommand;
class TSectionItemDatei;
struct ISubTrackInteractivityValue;
class TCustom_Device;
class TGlobalDevice_Manager;

using TDeviceSelectionChangedEvent = std::function<void(TCustom_Device* NewSelectedDevice)>;
using TDeviceFrameCounter = std::atomic<int32_t>;

// The command lists one device reads, kept between frames: good while the store, the address,
// the class in each registry slot and the stores' list generation stay the same. A list made or
// freed since is looked up anew, so a freed one is never touched. Only the device's own update
// uses it (one thread at a time).
class TDeviceCommandLists {
 public:
  // As DeviceCommandList.
  TCommandList* Get(TCommandListmanager* Store, int32_t ClassID, int32_t Address);

 private:
  struct TEntry {
    int32_t ClassID = 0;
    const void* Class = nullptr;  // the registry slot's class the list was found for
    TCommandList* List = nullptr;
  };
  static constexpr int32_t kEntries = 12;  // more than any device reads
  TCommandListmanager* FStore = nullptr;
  uint64_t FGeneration = 0;
  int32_t FAddress = -1;
  int32_t FCount = 0;
  TEntry FEntries[kEntries];
};

class TCustom_Device {
 public:
  // A missing record is fatal: logged, then the program ends at once.
  TCustom_Device(int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                 TDeviceFrameCounter* AUpdate_Device_Prepared, TDeviceSelectionChangedEvent OnSelectedChange);
  virtual ~TCustom_Device();
  TCustom_Device(const TCustom_Device&) = delete;
  TCustom_Device& operator=(const TCustom_Device&) = delete;

  // The class name as the project file's section names use it ("T" first).
  virtual const char* ClassName() const { return "TCustom_Device"; }

  virtual void SetEnabled(bool Value);
  virtual void SetSelected(bool Value);
  // Class name without its first character, "_", the address.
  virtual QString GetSectionName() const;
  virtual void Reset_Actuals(bool /*OnlyCommandrelated*/) {}
  virtual void SaveValues(TSectionItemDatei* ProjektDatei);
  virtual void LoadValues(TSectionItemDatei* ProjektDatei);

  int32_t GetAddress() const;
  bool GetEnabled() const;
  bool GetSelected() const;
  QString GetDevName() const;
  void SetDevName(const QString& Value);
  bool IsCustomSettingsMaster() const { return FIsCustomSettingsMaster; }

  bool GetNeedsDisplayDevState() const { return FCustomSettings->FNeedsDisplayDevState; }
  bool GetNeedsDisplayDevSettings() const { return FCustomSettings->FNeedsDisplayDevSettings; }
  bool GetNeedsDisplayTrack() const { return FCustomSettings->FNeedsDisplayTrack; }
  void SetNeedsDisplayDevState(bool Value) { FCustomSettings->FNeedsDisplayDevState = Value; }
  void SetNeedsDisplayDevSettings(bool Value) { FCustomSettings->FNeedsDisplayDevSettings = Value; }
  void SetNeedsDisplayTrack(bool Value) { FCustomSettings->FNeedsDisplayTrack = Value; }
  void Reset_NeedsDisplayStates();

  TDevice_CustomSettings GetCustomSettings() const { return *FCustomSettings; }
  void SetCustomSettings(const TDevice_CustomSettings& Value);

  // First call after a reset: false (update now); every further call: true (skip). Without a
  // counter: false.
  bool UpdateDeviceCalledForThisFrame();
  // Clears the counter; true when no update was attempted since the last reset.
  bool Reset_StatusCalledForThisFrame();

  TDeviceSelectionChangedEvent EvSelectedChange;
  int32_t ThreadIndex = 0;
  TRelaxedFlag NeedsUpdate_Device;  // next update runs even when disabled, re-applies the set command
  TRelaxedFlag NeedsUpdate_Object;  // next update re-applies the loaded object

 protected:
  // The commands at the device's own address, its lists taken through its cache (same answers
  // as the Device... functions below).
  TCommandList* OwnCommandList(TCommandListmanager* Store, int32_t ClassID);
  TCustomCommand* OwnSetCommandAt(TCommandListmanager* Store, int32_t ClassID, int64_t Position);
  bool OwnFadeValuesAt(TCommandListmanager* Store, int32_t ClassID, int64_t Position, float* Values,
                       const float* Defaults, int32_t Num_Values, int32_t FirstIndex = 0,
                       ISubTrackInteractivityValue* Interactivity = nullptr);
  bool OwnFadeColorRGBAt(TCommandListmanager* Store, int32_t ClassID, int64_t Position, TD3DColorValue& Color,
                         const TD3DColorValue& Default, ISubTrackInteractivityValue* Interactivity = nullptr);

  TGlobalDevice_Manager* FGlobalDevice_Manager;
  TDevice_CustomSettings* FCustomSettings;
  bool FIsCustomSettingsMaster = false;
  TDeviceFrameCounter* FUpdate_Device_Prepared;
  std::recursive_mutex Update_Device_CS;

 private:
  TDeviceCommandLists FCommandLists;
};

// The transport reaches it through IGMM_GlobalDevice_Manager (installed by InstallVisualHooks).
class TGlobalDevice_Manager final : public IGMM_GlobalDevice_Manager {
 public:
  void RegisterDevice(TCustom_Device* Device);
  void UnregisterDevice(TCustom_Device* Device);
  int32_t GetDeviceCount();
  TCustom_Device* GetDevice(int32_t Index);
  // First registered device of type T (or derived) that is selected.
  template <class T>
  T* FindFirstSelectedDeviceOfType() {
    return static_cast<T*>(FindFirstSelected([](TCustom_Device* d) { return dynamic_cast<T*>(d) != nullptr; }));
  }
  TCustom_Device* FindFirstSelected(const std::function<bool(TCustom_Device*)>& IsOfType);
  void SetSelectedDevice(TCustom_Device* Device, bool Selected);
  TCustom_Device* ActualSelectedDevice() const { return FActualSelectedDevice.load(); }
  void Reset_Actuals(bool OnlyCommandrelated) override;
  void Reset_NeedsDisplayStates() override;
  // The bracketed operations do not exclude each other.
  bool Enter_CS_Actuals() { return true; }
  void Leave_CS_Actuals() {}

  std::atomic<int32_t> NumDevicesCreated{0};

 private:
  std::mutex CS_GlobalDeviceList;
  std::vector<TCustom_Device*> DeviceList;
  std::atomic<TCustom_Device*> FActualSelectedDevice{nullptr};
};

// The process-wide registry; exists before the first device and outlives the last.
TGlobalDevice_Manager& GlobalDevice_Manager();

// A settings object a device can apply to the running system.
class TCustomDynamicSettingsClass {
 public:
  virtual ~TCustomDynamicSettingsClass() = default;
  virtual void Activate() = 0;
  virtual void CopyDataFrom(const TCustomDynamicSettingsClass& Source) = 0;
};

// ---- what the devices read ----

// The open project's command store (nullptr: no project open). The visual engine manager
// installs it; the caller of Update_Device holds the store's shared access.
using TVisualDevicesCommandStoreFunc = TCommandListmanager* (*)();
void SetVisualDevicesCommandStore(TVisualDevicesCommandStoreFunc Func);
TCommandListmanager* VisualDevicesCommandStore();

// The list of the registered class with persistent ID ClassID at Address; nullptr when the
// class, the list or a command is missing.
TCommandList* DeviceCommandList(TCommandListmanager* Store, int32_t ClassID, int32_t Address);
// The last command of ClassID at Address starting at or before Position (all channels).
TCustomCommand* DeviceSetCommandAt(TCommandListmanager* Store, int32_t ClassID, int32_t Address, int64_t Position);
// One fade value group at Position into Values[FirstIndex ..] (defaults when no command),
// blended with Interactivity when given; true when a value changed.
bool DeviceFadeValuesAt(TCommandListmanager* Store, int32_t ClassID, int32_t Address, int64_t Position, float* Values,
                        const float* Defaults, int32_t Num_Values, int32_t FirstIndex = 0,
                        ISubTrackInteractivityValue* Interactivity = nullptr);

// The r, g, b of a colour as one group of three fade values (alpha untouched).
bool DeviceFadeColorRGBAt(TCommandListmanager* Store, int32_t ClassID, int32_t Address, int64_t Position,
                          TD3DColorValue& Color, const TD3DColorValue& Default,
                          ISubTrackInteractivityValue* Interactivity = nullptr);

// ---- relative links between the devices of two addresses ----

// Own address + relative link, -1 outside 0..299, -999999 ("no connection") kept.
int32_t ResolveRelativeDeviceLink(int32_t OwnAddress, int32_t Relative);
// The display text of a link: "No connection", "Self", or by Style 0..4 "device[n] (relative:
// r)", "[n] (relative: r)", "r= device[n]", "= device[n]", "[n]"; " !" when n is outside 0..299.
QString RelativeDeviceLinkText(int32_t Address, int32_t Relative, int32_t Style);
