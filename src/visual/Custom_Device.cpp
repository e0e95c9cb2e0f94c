#include "visual/Custom_Device.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Log.h"
#include "platform/HookSlot.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "timeline/CustomSubTrack_Commands.h"

#include <algorithm>
#include <cstdlib>

namespace {
THookSlot<TVisualDevicesCommandStoreFunc> g_CommandStore{"VisualDevicesCommandStore"};

// Where a class ID was last found in the registry. Every device looks its classes up every
// frame; a hit costs one check, and a slot that was installed or rebuilt since is searched anew.
constexpr int32_t kCachedIDs = 1024;
std::atomic<int32_t> g_RegistryIndexOfID[kCachedIDs];

TCustomCommandClass RegisteredClassOfID(int32_t ID) {
  const std::vector<TCustomCommandClass>& reg = RegisteredCommandClasses();
  if (ID < 0 || ID >= kCachedIDs) return ClassFromCommandClassID(ID, nullptr);
  const int32_t at = g_RegistryIndexOfID[ID].load(std::memory_order_relaxed) - 1;
  if (at >= 0 && size_t(at) < reg.size() && reg[size_t(at)]->CommandClass_GUID() == ID) return reg[size_t(at)];
  for (size_t i = 0; i < reg.size(); ++i)
    if (reg[i]->CommandClass_GUID() == ID) {
      g_RegistryIndexOfID[ID].store(int32_t(i) + 1, std::memory_order_relaxed);
      return reg[i];
    }
  return nullptr;
}

// The list of a registry slot's class; nullptr for a declared slot, which holds no commands.
TCommandList* ListOfClass(TCommandListmanager* Store, TCustomCommandClass Class, int32_t Address) {
  if (Class == nullptr || !Class->CanCreate()) return nullptr;
  return Store->GetCommandList(Class, Address, false);
}

TCommandList* NonEmpty(TCommandList* List) { return List != nullptr && List->CommandCount() > 0 ? List : nullptr; }

TCustomCommand* SetCommandIn(TCommandList* List, int64_t Position) {
  if (List == nullptr) return nullptr;
  return List->GetCommand(List->IndexOfLastCommandInPosition(Position, -1));
}

bool FadeValuesIn(TCommandList* List, int64_t Position, float* Values, const float* Defaults, int32_t Num_Values,
                  int32_t FirstIndex, ISubTrackInteractivityValue* Interactivity) {
  // Without a list the calculation gives the defaults, not counted as a change.
  bool changed = false;
  CalcSubTrackFadeValueAt(List, Position, Values, Defaults, Num_Values, FirstIndex, &changed, nullptr,
                          Interactivity);
  return changed;
}

bool FadeColorRGBIn(TCommandList* List, int64_t Position, TD3DColorValue& Color, const TD3DColorValue& Default,
                    ISubTrackInteractivityValue* Interactivity) {
  float v[3] = {Color.r, Color.g, Color.b};
  const float d[3] = {Default.r, Default.g, Default.b};
  const bool changed = FadeValuesIn(List, Position, v, d, 3, 0, Interactivity);
  Color.r = v[0];
  Color.g = v[1];
  Color.b = v[2];
  return changed;
}
}  // namespace

TCommandList* TDeviceCommandLists::Get(TCommandListmanager* Store, int32_t ClassID, int32_t Address) {
  if (Store == nullptr) return nullptr;
  const uint64_t generation = TCommandListmanager::CommandListsGeneration();
  if (Store != FStore || generation != FGeneration || Address != FAddress) {
    FStore = Store;
    FGeneration = generation;
    FAddress = Address;
    FCount = 0;
  }
  const TCustomCommandClass c = RegisteredClassOfID(ClassID);
  for (int32_t i = 0; i < FCount; ++i) {
    TEntry& e = FEntries[i];
    if (e.ClassID != ClassID) continue;
    if (e.Class != c) {
      e.Class = c;
      e.List = ListOfClass(Store, c, Address);
    }
    return NonEmpty(e.List);
  }
  TCommandList* list = ListOfClass(Store, c, Address);
  if (FCount < kEntries) FEntries[FCount++] = {ClassID, c, list};
  return NonEmpty(list);
}

TGlobalDevice_Manager& GlobalDevice_Manager() {
  static TGlobalDevice_Manager manager;
  return manager;
}

// ---- device ----

TCustom_Device::TCustom_Device(int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                               TDeviceFrameCounter* AUpdate_Device_Prepared,
                               TDeviceSelectionChangedEvent OnSelectedChange)
    : EvSelectedChange(std::move(OnSelectedChange)),
      FGlobalDevice_Manager(&GlobalDevice_Manager()),
      FCustomSettings(CustomSettings),
      FUpdate_Device_Prepared(AUpdate_Device_Prepared) {
  if (CustomSettings == nullptr) {
    LogEntry(QStringLiteral("FATAL ERROR: Device created without pointer to settings-data -> EXIT"), true, false,
             QStringLiteral("Global"));
    std::_Exit(EXIT_FAILURE);
  }
  FIsCustomSettingsMaster = CustomSettings->DevName.isEmpty();
  if (CustomSettings->FAddress != AAddress) {
    CustomSettings->FAddress = AAddress;
    CustomSettings->FSelected = false;
  }
  CustomSettings->FNeedsDisplayDevState = true;
  CustomSettings->FNeedsDisplayDevSettings = true;
  FGlobalDevice_Manager->NumDevicesCreated.fetch_add(1);
  if (FIsCustomSettingsMaster) FGlobalDevice_Manager->RegisterDevice(this);
}

TCustom_Device::~TCustom_Device() { FGlobalDevice_Manager->UnregisterDevice(this); }

void TCustom_Device::SetEnabled(bool Value) {
  FCustomSettings->Enabled = Value;
  FCustomSettings->FNeedsDisplayDevSettings = true;
  FCustomSettings->FNeedsDisplayDevState = true;
}

void TCustom_Device::SetSelected(bool Value) {
  if (FCustomSettings == nullptr || FCustomSettings->FSelected == Value) return;
  FCustomSettings->FSelected = Value;
  FCustomSettings->FNeedsDisplayDevSettings = true;
  FCustomSettings->FNeedsDisplayDevState = true;
  FGlobalDevice_Manager->SetSelectedDevice(this, Value);
  if (EvSelectedChange) EvSelectedChange(this);
}

QString TCustom_Device::GetSectionName() const {
  return QString::fromLatin1(ClassName()).mid(1) + QLatin1Char('_') + QString::number(GetAddress());
}

void TCustom_Device::SaveValues(TSectionItemDatei* ProjektDatei) {
  if (!FIsCustomSettingsMaster || ProjektDatei == nullptr) return;
  const QString section = GetSectionName();
  ProjektDatei->WriteString(section, QStringLiteral("Name"), FCustomSettings->DevName);
  ProjektDatei->WriteBoolean(section, QStringLiteral("Enabled"), FCustomSettings->Enabled);
}

void TCustom_Device::LoadValues(TSectionItemDatei* ProjektDatei) {
  if (!FIsCustomSettingsMaster || ProjektDatei == nullptr) return;
  const QString section = GetSectionName();
  SetDevName(ProjektDatei->ReadString(section, QStringLiteral("Name"), FCustomSettings->DevName));
  SetEnabled(ProjektDatei->ReadBoolean(section, QStringLiteral("Enabled"), FCustomSettings->Enabled));
  FCustomSettings->FNeedsDisplayDevSettings = true;
}

int32_t TCustom_Device::GetAddress() const { return FCustomSettings != nullptr ? FCustomSettings->FAddress : 0; }
bool TCustom_Device::GetEnabled() const { return FCustomSettings != nullptr && FCustomSettings->Enabled; }
bool TCustom_Device::GetSelected() const { return FCustomSettings != nullptr && FCustomSettings->FSelected; }

QString TCustom_Device::GetDevName() const {
  return FCustomSettings != nullptr ? FCustomSettings->DevName
                                    : QStringLiteral("DevName: Device settings Pointer = nil");
}

void TCustom_Device::SetDevName(const QString& Value) {
  FCustomSettings->DevName = Value;
  FCustomSettings->FNeedsDisplayDevSettings = true;
}

void TCustom_Device::Reset_NeedsDisplayStates() {
  FCustomSettings->FNeedsDisplayDevState = false;
  FCustomSettings->FNeedsDisplayDevSettings = false;
  FCustomSettings->FNeedsDisplayTrack = false;
}

void TCustom_Device::SetCustomSettings(const TDevice_CustomSettings& Value) {
  *FCustomSettings = Value;
  FCustomSettings->FNeedsDisplayDevState = true;
  FCustomSettings->FNeedsDisplayDevSettings = true;
}

bool TCustom_Device::UpdateDeviceCalledForThisFrame() {
  if (FUpdate_Device_Prepared == nullptr) return false;
  return FUpdate_Device_Prepared->fetch_add(1) + 1 > 1;
}

bool TCustom_Device::Reset_StatusCalledForThisFrame() {
  if (FUpdate_Device_Prepared == nullptr) return false;
  return FUpdate_Device_Prepared->exchange(0) == 0;
}

// ---- registry ----

void TGlobalDevice_Manager::RegisterDevice(TCustom_Device* Device) {
  std::lock_guard<std::mutex> lock(CS_GlobalDeviceList);
  DeviceList.push_back(Device);
}

void TGlobalDevice_Manager::UnregisterDevice(TCustom_Device* Device) {
  {
    std::lock_guard<std::mutex> lock(CS_GlobalDeviceList);
    DeviceList.erase(std::remove(DeviceList.begin(), DeviceList.end(), Device), DeviceList.end());
  }
  TCustom_Device* expected = Device;
  FActualSelectedDevice.compare_exchange_strong(expected, nullptr);
}

int32_t TGlobalDevice_Manager::GetDeviceCount() {
  std::lock_guard<std::mutex> lock(CS_GlobalDeviceList);
  return int32_t(DeviceList.size());
}

TCustom_Device* TGlobalDevice_Manager::GetDevice(int32_t Index) {
  std::lock_guard<std::mutex> lock(CS_GlobalDeviceList);
  if (Index < 0 || size_t(Index) >= DeviceList.size()) return nullptr;
  return DeviceList[size_t(Index)];
}

TCustom_Device* TGlobalDevice_Manager::FindFirstSelected(const std::function<bool(TCustom_Device*)>& IsOfType) {
  std::lock_guard<std::mutex> lock(CS_GlobalDeviceList);
  for (TCustom_Device* d : DeviceList)
    if (IsOfType(d) && d->GetSelected()) return d;
  return nullptr;
}

void TGlobalDevice_Manager::SetSelectedDevice(TCustom_Device* Device, bool Selected) {
  if (Selected) {
    FActualSelectedDevice.store(Device);
  } else {
    TCustom_Device* expected = Device;
    FActualSelectedDevice.compare_exchange_strong(expected, nullptr);
  }
}

// The lock is taken per step, not across the loop: a device's reset may reach other devices.
void TGlobalDevice_Manager::Reset_Actuals(bool OnlyCommandrelated) {
  for (int32_t i = 0; i < GetDeviceCount(); ++i)
    if (TCustom_Device* d = GetDevice(i)) d->Reset_Actuals(OnlyCommandrelated);
}

void TGlobalDevice_Manager::Reset_NeedsDisplayStates() {
  for (int32_t i = 0; i < GetDeviceCount(); ++i)
    if (TCustom_Device* d = GetDevice(i)) d->Reset_NeedsDisplayStates();
}

// ---- command access ----

void SetVisualDevicesCommandStore(TVisualDevicesCommandStoreFunc Func) { g_CommandStore.Set(Func); }

TCommandListmanager* VisualDevicesCommandStore() {
  TVisualDevicesCommandStoreFunc f = g_CommandStore.Installed();
  return f != nullptr ? f() : nullptr;
}

TCommandList* DeviceCommandList(TCommandListmanager* Store, int32_t ClassID, int32_t Address) {
  if (Store == nullptr) return nullptr;
  return NonEmpty(ListOfClass(Store, RegisteredClassOfID(ClassID), Address));
}

TCustomCommand* DeviceSetCommandAt(TCommandListmanager* Store, int32_t ClassID, int32_t Address, int64_t Position) {
  return SetCommandIn(DeviceCommandList(Store, ClassID, Address), Position);
}

bool DeviceFadeValuesAt(TCommandListmanager* Store, int32_t ClassID, int32_t Address, int64_t Position, float* Values,
                        const float* Defaults, int32_t Num_Values, int32_t FirstIndex,
                        ISubTrackInteractivityValue* Interactivity) {
  return FadeValuesIn(DeviceCommandList(Store, ClassID, Address), Position, Values, Defaults, Num_Values, FirstIndex,
                      Interactivity);
}

bool DeviceFadeColorRGBAt(TCommandListmanager* Store, int32_t ClassID, int32_t Address, int64_t Position,
                          TD3DColorValue& Color, const TD3DColorValue& Default,
                          ISubTrackInteractivityValue* Interactivity) {
  return FadeColorRGBIn(DeviceCommandList(Store, ClassID, Address), Position, Color, Default, Interactivity);
}

TCommandList* TCustom_Device::OwnCommandList(TCommandListmanager* Store, int32_t ClassID) {
  return FCommandLists.Get(Store, ClassID, GetAddress());
}

TCustomCommand* TCustom_Device::OwnSetCommandAt(TCommandListmanager* Store, int32_t ClassID, int64_t Position) {
  return SetCommandIn(OwnCommandList(Store, ClassID), Position);
}

bool TCustom_Device::OwnFadeValuesAt(TCommandListmanager* Store, int32_t ClassID, int64_t Position, float* Values,
                                     const float* Defaults, int32_t Num_Values, int32_t FirstIndex,
                                     ISubTrackInteractivityValue* Interactivity) {
  return FadeValuesIn(OwnCommandList(Store, ClassID), Position, Values, Defaults, Num_Values, FirstIndex,
                      Interactivity);
}

bool TCustom_Device::OwnFadeColorRGBAt(TCommandListmanager* Store, int32_t ClassID, int64_t Position,
                                       TD3DColorValue& Color, const TD3DColorValue& Default,
                                       ISubTrackInteractivityValue* Interactivity) {
  return FadeColorRGBIn(OwnCommandList(Store, ClassID), Position, Color, Default, Interactivity);
}

int32_t ResolveRelativeDeviceLink(int32_t OwnAddress, int32_t Relative) {
  if (Relative == kNoDeviceConnection) return kNoDeviceConnection;
  const int64_t nr = int64_t(OwnAddress) + Relative;
  return nr < 0 || nr >= LumaVISO_NumAddresses ? -1 : int32_t(nr);
}

QString RelativeDeviceLinkText(int32_t Address, int32_t Relative, int32_t Style) {
  if (Relative == kNoDeviceConnection) return QStringLiteral("No connection");
  if (Relative == 0) return QStringLiteral("Self");
  const int64_t n = int64_t(Address) + Relative;
  const QString nr = QString::number(n);
  const QString rel = QString::number(Relative);
  QString text;
  switch (Style) {
    case 0: text = QStringLiteral("device[") + nr + QStringLiteral("] (relative: ") + rel + QLatin1Char(')'); break;
    case 1: text = QLatin1Char('[') + nr + QStringLiteral("] (relative: ") + rel + QLatin1Char(')'); break;
    case 2: text = rel + QStringLiteral("= device[") + nr + QLatin1Char(']'); break;
    case 3: text = QStringLiteral("= device[") + nr + QLatin1Char(']'); break;
    default: text = QLatin1Char('[') + nr + QLatin1Char(']'); break;
  }
  if (n < 0 || n >= LumaVISO_NumAddresses) text += QStringLiteral(" !");
  return text;
}
