// The visual engine's construction, start, idle step and shutdown, its devices and the
// settings record the dialogs exchange, and the project values.
#include "visual/LumaVISO_Manager.h"

#include "visual/LumaVISO_PictureFiles.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_ProjectAdapter.h"
#include "playback/MainWindowLog.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"

#include <QHostAddress>

#include <QThread>

#include <exception>

// Set by the last statement of the constructor and cleared in the destructor before the devices
// go. It is atomic because the render thread reads it in the hooks while the main thread writes
// it.
std::atomic<TLumaVISOManager*> GlobalLumaVISOManager{nullptr};

namespace {

void Log(const QString& Text) { LumaVISOManagerLog(Text); }

// Must hold before an address is cast to size_t, where -1 would turn into a huge index.
bool Inside(int32_t Address) { return Address >= 0 && Address < LumaVISO_NumAddresses; }

// The renderer's hooks carry no context: they reach the one manager.
void PrepareSceneHook(void*) {
  // The pointer is loaded once, so the test and the call use the same value. After the destructor
  // has cleared it the hook does nothing.
  if (TLumaVISOManager* m = GlobalLumaVISOManager.load()) m->DoPrepareScene();
}
void RenderSceneHook(void*) {
  if (TLumaVISOManager* m = GlobalLumaVISOManager.load()) m->DoRenderScene();
}
void RenderShadowMapsHook(void*) {}
void FinishedRenderingHook(void*) {
  if (TLumaVISOManager* m = GlobalLumaVISOManager.load()) m->DoFinishedRendering();
}

// The transport's face of an object device.
class TGMMObjectDeviceLink final : public TGMMDeviceLink<TLumaVISO_ObjectDevice, IGMM_ObjectDevice> {
 public:
  using TGMMDeviceLink::TGMMDeviceLink;
  void Reset_Status(bool Flag) override { FDevice.Reset_Status(Flag); }
  void Reset_Actuals(bool OnlyCommandrelated) override { FDevice.Reset_Actuals(OnlyCommandrelated); }
  void SetNeedsUpdate_SetParameters(bool Value) override { FDevice.NeedsUpdate_SetParameters = Value; }
  void SetNeedsUpdate_CompleteStatus(bool Value) override { FDevice.NeedsUpdate_CompleteStatus = Value; }
  void Update_Object(int64_t Position) override { FDevice.Update_Object(Position); }
  void Update_DeviceBasics(int64_t Position) override { FDevice.Update_DeviceBasics(Position); }
  void Update_Image(int64_t Position, bool Force) override { FDevice.Update_Image(Position, Force); }
  IGMM_LoadObjectCommand* Actual_LoadObjectCommand() override {
    // The device hands out a const command, while the transport's interface wants a mutable one.
    // The result is nullptr when no command is loaded or when it does not implement
    // IGMM_LoadObjectCommand.
    return dynamic_cast<IGMM_LoadObjectCommand*>(const_cast<TCustomCommand*>(FDevice.Actual_LoadObjectCommand()));
  }
};

}  // namespace

void LumaVISOManagerLog(const QString& Text) {
  const QString tag = QStringLiteral("ORV lumaVISO manager");
  LogEntry(Text, true, false, tag);
  MainWindowLog(Text, false, tag, false);  // the main window's status text
}

// Returns nullptr when there is no media manager, when it has no command list manager, or when
// that manager is not the project adapter. Callers have to test the result.
TCommandListmanager* VisualEngineCommandStore() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  IGMM_CommandListManager* m = t != nullptr ? t->CommandListManager() : nullptr;
  auto* a = dynamic_cast<TGMMCommandListManagerAdapter*>(m);
  return a != nullptr ? a->Store() : nullptr;
}

void TLumaVISO_Manager_All_ParamsPrepared_Vars::Clear() {
  // The list holds pointers, so the loop resets the members themselves and not copies. A counter
  // array added to the struct has to be added here as well.
  for (auto* a : {&Object_Update_Image_Prepared, &Object_Update_Device_Prepared, &Scene_ParamsPrepared,
                  &MaskCoords_ParamsPrepared, &Modifier_ParamsPrepared, &Duzev_ParamsPrepared, &Fog_ParamsPrepared})
    for (TDeviceFrameCounter& c : *a) c = 0;
}

// Each flag is cleared on its own with relaxed order, so clearing them publishes no other data and
// gives no common snapshot of all flags.
void TLumaVISO_Manager_AllStatusChanged_Vars::Clear() {
  for (auto* a : {&MaskCoords_StatusChanged, &Modifier_StatusChanged})
    for (std::atomic<bool>& f : *a) f.store(false, std::memory_order_relaxed);
}

// The lower limit keeps the worker count at 1 or more whatever Qt reports.
int32_t TLumaVISOManager::NumCores() { return std::max(1, QThread::idealThreadCount()); }

// Builds everything in a disabled state; Finished_Initialization later applies the stored output
// settings. The order matters: global device, renderer, the devices of each address with their
// transport links, worker pool, settings, and last the global pointer.
TLumaVISOManager::TLumaVISOManager() {
  StoreEnabled(false);
  FGlobalDeviceSettings = std::make_unique<TLumaVISO_GlobalDeviceSettings>();
  FSettings.GlobalDeviceSettings = FGlobalDeviceSettings.get();
  FColormanagementShaderStatus = Default_ColormanagementShaderStatus;
  // Room for one entry per address, so lists of at most that length do not reallocate during a
  // frame.
  DrawList_ObjectDevices.reserve(LumaVISO_NumAddresses);
  PrepareList_ObjectDevices.reserve(LumaVISO_NumAddresses);
  UsedDevicesList.reserve(LumaVISO_NumAddresses);
  OldUsedDevicesList.reserve(LumaVISO_NumAddresses);

  // Comes before the renderer, which takes the address of this device's Status. The device gets
  // the finished renderer through SetRenderer right after.
  FLumaVISO_GlobalDevice = std::make_unique<TLumaVISO_GlobalDevice>(&FSettings.DeviceSettings,
                                                                    &GlobalCaptureInputCommandsManager());
  FRenderer = std::make_unique<TQMT_D3D_Renderer>(&FLumaVISO_GlobalDevice->Status);
  FLumaVISO_GlobalDevice->SetRenderer(FRenderer.get());
  FRenderer->EvPrepareScene = &PrepareSceneHook;
  FRenderer->EvRenderScene = &RenderSceneHook;
  FRenderer->EvRenderShadowMaps = &RenderShadowMapsHook;
  FRenderer->EvFinishedRendering = &FinishedRenderingHook;
  FRenderer->FVisualEngine = this;
  FRenderer->FUseMultithreading = false;

  TLumaVISO_Manager_All_ParamsPrepared_Vars& c = All_ParamsPrepared_Vars;
  // Remembers the last object device reported as selected. Devices of other kinds are ignored, so
  // selecting one leaves the previous object device in place.
  auto onSelected = [this](TCustom_Device* d) {
    if (auto* o = dynamic_cast<TLumaVISO_ObjectDevice*>(d)) FActually_Selected_ObjectDevice = o;
  };
  for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
    const size_t i = size_t(a);
    // All six devices of an address are built on this one record. It lies in a member array of a
    // manager that cannot be copied, so its address stays the same for the manager's life.
    TDevice_CustomSettings* rec = &FSettings.ObjectDeviceSettings[i];
    rec->FAddress = a;
    // The scene device first: the base gives the master role of the shared record by order.
    FLumaVISO_SceneDevice[i] =
        std::make_unique<TLumaVISO_SceneDevice>(a, rec, &c.Scene_ParamsPrepared[i], this, FRenderer.get());
    FLumaVISO_ObjectDevice[i] = std::make_unique<TLumaVISO_ObjectDevice>(
        FRenderer.get(), this, a, rec, &c.Object_Update_Image_Prepared[i], &c.Object_Update_Device_Prepared[i],
        onSelected);
    FLumaVISO_MaskCoordsDevice[i] = std::make_unique<TLumaVISO_MaskCoordsDevice>(a, rec, &c.MaskCoords_ParamsPrepared[i]);
    FLumaVISO_ModifierDevice[i] = std::make_unique<TLumaVISO_ModifierDevice>(
        FRenderer.get(), a, rec, &c.Modifier_ParamsPrepared[i], &All_StatusChanged_Vars.Modifier_StatusChanged[i]);
    FLumaVISO_DuzevDevice[i] = std::make_unique<TLumaVISO_DuzevDevice>(a, rec, &c.Duzev_ParamsPrepared[i]);
    FLumaVISO_FogDevice[i] = std::make_unique<TLumaVISO_FogDevice>(a, rec, &c.Fog_ParamsPrepared[i]);

    // FTransportLinks owns every link as a plain IGMM_Device, while the returned pointer keeps the
    // exact type for the arrays below. The pointer is taken before the move, and it stays valid
    // when the vector grows because only the unique_ptrs move, not the links.
    auto add = [this](auto link) {
      auto* p = link.get();
      FTransportLinks.push_back(std::move(link));
      return p;
    };
    FObjectLinks[i] = add(std::make_unique<TGMMObjectDeviceLink>(*FLumaVISO_ObjectDevice[i]));
    FSceneLinks[i] = add(std::make_unique<TGMMSceneDeviceLink>(*FLumaVISO_SceneDevice[i]));
    FModifierLinks[i] = add(std::make_unique<TGMMModifierDeviceLink>(*FLumaVISO_ModifierDevice[i]));
    FMaskLinks[i] = add(std::make_unique<TGMMDeviceLink<TLumaVISO_MaskCoordsDevice>>(*FLumaVISO_MaskCoordsDevice[i]));
    FDuzevLinks[i] = add(std::make_unique<TGMMDeviceLink<TLumaVISO_DuzevDevice>>(*FLumaVISO_DuzevDevice[i]));
    FFogLinks[i] = add(std::make_unique<TGMMDeviceLink<TLumaVISO_FogDevice>>(*FLumaVISO_FogDevice[i]));
  }
  // SetLumaVISO_ActiveSceneDevice refuses nullptr, so from here on it and SaveValues can use the
  // active scene device without a test.
  FLumaVISO_ActiveSceneDevice = FLumaVISO_SceneDevice[0].get();
  FRenderHelperThreadManager = std::make_unique<TQMT_RenderPrepareHelperThreadManager>(NumCores());

  SetDododizeSettings();
  ReadGlobalSettings(PreviousSoftwareVersion());
  All_ParamsPrepared_Vars.Clear();
  // Published last, so that a hook cannot reach a manager whose devices are still being built.
  GlobalLumaVISOManager = this;
}

TLumaVISOManager::~TLumaVISOManager() {
  SetEnabled(false);
  Log(QStringLiteral("Shutting down... (Releasing lumaVISO-manager)..."));
  // No frame may run on the devices while they go.
  FRenderer->SetRenderer_TimerEnabled(false);
  FRenderer->SetUnloadAll(true);
  // Clears the pointer only if it is this manager's own, so another instance that has registered
  // itself is left alone.
  if (GlobalLumaVISOManager.load() == this) GlobalLumaVISOManager = nullptr;
  // One failing destructor does not stop the rest.
  auto release = [](auto& Ptr, const char* What) {
    try {
      Ptr.reset();
    } catch (const std::exception& e) {
      Log(QStringLiteral("Failed to release ") + QLatin1String(What) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
  };
  FRenderer->EvPrepareScene = FRenderer->EvRenderScene = FRenderer->EvRenderShadowMaps =
      FRenderer->EvFinishedRendering = nullptr;
  FRenderer->FVisualEngine = nullptr;
  // The links refer to the devices, so they go first. The raw pointers in FObjectLinks and the
  // other link arrays are invalid from here on.
  FTransportLinks.clear();
  release(FLumaVISO_GlobalDevice, "global device");
  for (auto* kind : {&FLumaVISO_SceneDevice})
    for (auto& d : *kind) release(d, "scene device");
  for (auto& d : FLumaVISO_MaskCoordsDevice) release(d, "mask-coordinates device");
  for (auto& d : FLumaVISO_ModifierDevice) release(d, "modifier device");
  for (auto& d : FLumaVISO_DuzevDevice) release(d, "light device");
  for (auto& d : FLumaVISO_FogDevice) release(d, "fog device");
  for (auto& d : FLumaVISO_ObjectDevice) release(d, "object device");
  // Object, scene and modifier devices were given this renderer's pointer, so it is released after
  // them.
  release(FRenderer, "renderer");
  release(FGlobalDeviceSettings, "global device settings");
  // The record held a raw pointer to the settings object that was just released.
  FSettings.GlobalDeviceSettings = nullptr;
  release(FRenderHelperThreadManager, "worker pool");
  release(FCaptureReceiver, "capture receiver");
  Log(QStringLiteral("Shutting down... (Releasing lumaVISO-manager)...OK"));
}

// ---- life cycle ----

void TLumaVISOManager::Finished_Initialization() {
  // Only the first call has an effect; a repeated one neither reads the settings again nor starts
  // a second receiver.
  if (FFinished_Initialization) return;
  FFinished_Initialization = true;
  // The member starts as true and is cleared here, ahead of the SetEnabled call below.
  SetEnabledRekursion = false;
  const QString s = QStringLiteral("LumaVISO_Manager");
  const bool enabled = GlobalSettings_ReadBool(s, QStringLiteral("Enabled"), true);
  // The renderer's present value is the fallback, so a missing entry changes nothing. These
  // choices are made before the renderer finishes its own initialisation further down.
  FRenderer->SetFullscreenMode_Index(
      GlobalSettings_ReadInteger(s, QStringLiteral("FullscreenMode_Index"), FRenderer->FFullscreenMode_Index));
  FRenderer->SetZBufferFormat_Wanted(uint32_t(
      GlobalSettings_ReadInteger(s, QStringLiteral("ZBuffer_Format"), int32_t(FRenderer->FZBufferFormat_Wanted))));
  FRenderer->SetAntialiasingMode_Wanted(GlobalSettings_ReadInteger(s, QStringLiteral("AntialiasingMode_Wanted"),
                                                                   FRenderer->FAntialiasingMode_Wanted));
  const bool fullScreen = GlobalSettings_ReadBool(s, QStringLiteral("Fullscreen"), false);
  // Capture reports: loopback and one sender unless the settings say otherwise.
  const QHostAddress bind(GlobalSettings_ReadString(s, QStringLiteral("CaptureInput_BindAddress"), QStringLiteral("127.0.0.1")));
  const QHostAddress sender(GlobalSettings_ReadString(s, QStringLiteral("CaptureInput_AllowedSender"), QStringLiteral("127.0.0.1")));
  const int32_t port = GlobalSettings_ReadInteger(s, QStringLiteral("CaptureInput_Port"), 50001);
  // Port 0, a port above 65535 or an unreadable bind address means no receiver. Without the upper
  // limit the cast to uint16_t would turn 70000 into port 4464.
  if (port > 0 && port < 65536 && !bind.isNull()) {
    FCaptureReceiver = std::make_unique<TCaptureMotionReceiver>();
    if (!FCaptureReceiver->Start(bind, uint16_t(port), sender)) FCaptureReceiver.reset();
  }
  FRenderer->Finished_Initialization();
  SetEnabled(enabled);
  // A disabled output, or one whose initialisation failed, does not go to full screen.
  if (Enabled()) SetFullScreen(fullScreen);
}

// An exception in the renderer's idle step also skips the picture manager for this call. It is
// logged and not passed on, so the next idle call tries both again.
void TLumaVISOManager::IdleAction(QObject* Sender, int64_t IdleTime) {
  try {
    FRenderer->IdleAction(Sender, IdleTime);
    if (TGlobalImageDateiManager* pictures = GlobalImageDateiManager.load()) pictures->IdleAction(Sender, IdleTime);
  } catch (const std::exception& e) {
    Log(QStringLiteral("TLumaVISOManager.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

void TLumaVISOManager::Before_ShutDown() {
  // Set first, so that image objects start no new loads while the pictures are being unloaded
  // below.
  FShuttingDown = true;
  // Written before the output is switched off, so the settings are taken while Enabled still has
  // the value of the running session.
  WriteGlobalSettings();
  if (Enabled()) {
    FRenderer->SetUnloadAll(true);
    SetEnabled(false);
  }
}

// ---- devices ----

TLumaVISO_ObjectDevice* TLumaVISOManager::ObjectDevice(int32_t A) {
  // This and the following lookups answer nullptr for an address out of range. The manager remains
  // the owner of what they return.
  return Inside(A) ? FLumaVISO_ObjectDevice[size_t(A)].get() : nullptr;
}
TLumaVISO_SceneDevice* TLumaVISOManager::SceneDevice(int32_t A) {
  return Inside(A) ? FLumaVISO_SceneDevice[size_t(A)].get() : nullptr;
}
TLumaVISO_MaskCoordsDevice* TLumaVISOManager::MaskCoordsDevice(int32_t A) {
  return Inside(A) ? FLumaVISO_MaskCoordsDevice[size_t(A)].get() : nullptr;
}
TLumaVISO_ModifierDevice* TLumaVISOManager::ModifierDevice(int32_t A) {
  return Inside(A) ? FLumaVISO_ModifierDevice[size_t(A)].get() : nullptr;
}
TLumaVISO_DuzevDevice* TLumaVISOManager::DuzevDevice(int32_t A) {
  return Inside(A) ? FLumaVISO_DuzevDevice[size_t(A)].get() : nullptr;
}
TLumaVISO_FogDevice* TLumaVISOManager::FogDevice(int32_t A) {
  return Inside(A) ? FLumaVISO_FogDevice[size_t(A)].get() : nullptr;
}
// These lookups give the transport the link objects instead of the devices. The pointers are valid
// until the destructor clears FTransportLinks.
IGMM_ObjectDevice* TLumaVISOManager::GetLumaVISO_ObjectDevice(int32_t A) { return Inside(A) ? FObjectLinks[size_t(A)] : nullptr; }
IGMM_Device* TLumaVISOManager::GetLumaVISO_MaskCoordsDevice(int32_t A) { return Inside(A) ? FMaskLinks[size_t(A)] : nullptr; }
IGMM_ModifierDevice* TLumaVISOManager::GetLumaVISO_ModifierDevice(int32_t A) {
  return Inside(A) ? FModifierLinks[size_t(A)] : nullptr;
}
IGMM_SceneDevice* TLumaVISOManager::GetLumaVISO_SceneDevice(int32_t A) { return Inside(A) ? FSceneLinks[size_t(A)] : nullptr; }
IGMM_Device* TLumaVISOManager::GetLumaVISO_DuzevDevice(int32_t A) { return Inside(A) ? FDuzevLinks[size_t(A)] : nullptr; }
IGMM_Device* TLumaVISOManager::GetLumaVISO_FogDevice(int32_t A) { return Inside(A) ? FFogLinks[size_t(A)] : nullptr; }

IGMM_ObjectDevice* TLumaVISOManager::Actually_Selected_ObjectDevice() {
  TLumaVISO_ObjectDevice* d = FActually_Selected_ObjectDevice.load();
  // The device's own address leads to its link. It needs no range test because the constructor
  // numbered the devices from 0 to LumaVISO_NumAddresses - 1.
  return d != nullptr ? FObjectLinks[size_t(d->GetAddress())] : nullptr;
}

bool TLumaVISOManager::ObjectNeedsUpdate_CompleteStatus(int32_t Address) {
  TLumaVISO_ObjectDevice* d = ObjectDevice(Address);
  return d != nullptr && d->NeedsUpdate_CompleteStatus;
}

// Passing nullptr or the scene that is already active changes nothing and does not raise the tag.
// On a real change both the old and the new scene are marked for display, since each one's active
// state differs afterwards.
void TLumaVISOManager::SetLumaVISO_ActiveSceneDevice(TLumaVISO_SceneDevice* Device) {
  TLumaVISO_SceneDevice* old = FLumaVISO_ActiveSceneDevice.load();
  if (Device == nullptr || Device == old) return;
  auto mark = [](TLumaVISO_SceneDevice* d) {
    d->SetNeedsDisplayTrack(true);
    d->SetNeedsDisplayDevSettings(true);
    d->SetNeedsDisplayDevState(true);
  };
  mark(old);
  FLumaVISO_ActiveSceneDevice = Device;
  mark(Device);
  // Readers can detect a camera change by comparing this counter with the value they remembered.
  ++FCameraModeChangedTag;
}

// ---- the settings record ----

void TLumaVISOManager::GetSettings(TLumaVISOManagerSettings& Settings) {
  // Kept aside because assigning the whole record below overwrites the caller's pointer with the
  // manager's own.
  TLumaVISO_GlobalDeviceSettings* target = Settings.GlobalDeviceSettings;
  FSettings.DeviceSettings = FLumaVISO_GlobalDevice->GetCustomSettings();
  for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
    FObjectDeviceSettings[size_t(a)] = FLumaVISO_ObjectDevice[size_t(a)]->Settings();
    FSettings.ObjectAddressValues[size_t(a)] = FObjectDeviceSettings[size_t(a)].EmptyFeld;
  }
  TLumaVISO_GlobalDeviceSettings* own = FSettings.GlobalDeviceSettings;
  // Brings the manager's own object up to date first, as the caller's object is filled from it and
  // not from the device.
  if (own != nullptr) own->CopyDataFrom(FLumaVISO_GlobalDevice->Settings());
  Settings = FSettings;
  // The caller's settings object receives the global device's settings; the record keeps
  // pointing at the caller's object.
  if (target != nullptr && own != nullptr) target->CopyDataFrom(*own);
  Settings.GlobalDeviceSettings = target;
}

void TLumaVISOManager::SetSettings(const TLumaVISOManagerSettings& Settings) {
  // A copy, because SettingsPTR hands out FSettings itself: a caller may pass that record, and the
  // steps below modify it. The copy is shallow, so GlobalDeviceSettings still points at the
  // caller's object.
  const TLumaVISOManagerSettings value = Settings;
  const TMediaStatus remembered = Status();
  try {
    // Playback rests while the settings change; the remembered status is set again at the end.
    if (remembered != msStopped) SetStatus(msStopped);
    SetEnabled(value.Enabled);
    // Puts the requested value into the record whatever SetEnabled left there.
    StoreEnabled(value.Enabled);
    FLumaVISO_GlobalDevice->SetCustomSettings(value.DeviceSettings);
    // With nullptr the global device keeps its present settings. Otherwise Activate has to follow,
    // because SetSettings only copies the values.
    if (value.GlobalDeviceSettings != nullptr) {
      FLumaVISO_GlobalDevice->SetSettings(*value.GlobalDeviceSettings);
      FLumaVISO_GlobalDevice->Settings().Activate();
    }
    for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
      const size_t i = size_t(a);
      FLumaVISO_ObjectDevice[i]->SetSettings({value.ObjectAddressValues[i]});
      FLumaVISO_ObjectDevice[i]->SetCustomSettings(value.ObjectDeviceSettings[i]);
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("TLumaVISOManager.SetSettings exception: ") + QString::fromUtf8(e.what()));
  }
  // Stands after the try block, so the status also returns when a step failed. Steps already done
  // are not undone: a failure at address 5 leaves addresses 0 to 4 with the new settings and those
  // from 6 on with the old ones.
  SetStatus(remembered);
}

// ---- project values ----

void TLumaVISOManager::SaveValues(TSectionItemDatei& ProjektDatei) {
  const QString s = QStringLiteral("LumaVISO_Manager");
  ProjektDatei.WriteBoolean(s, QStringLiteral("Enabled"), FSettings.Enabled);
  // The camera is stored as its address: with scene 7 active the file holds 7, and LoadValues
  // makes scene 7 active again.
  ProjektDatei.WriteInteger(s, QStringLiteral("ActualCamera"), LumaVISO_ActiveSceneDevice()->GetAddress());
  FLumaVISO_GlobalDevice->SaveValues(&ProjektDatei);
  for (auto& d : FLumaVISO_ObjectDevice) d->SaveValues(&ProjektDatei);
  for (auto& d : FLumaVISO_MaskCoordsDevice) d->SaveValues(&ProjektDatei);
  for (auto& d : FLumaVISO_ModifierDevice) d->SaveValues(&ProjektDatei);
  for (auto& d : FLumaVISO_DuzevDevice) d->SaveValues(&ProjektDatei);
  for (auto& d : FLumaVISO_FogDevice) d->SaveValues(&ProjektDatei);
  for (auto& d : FLumaVISO_SceneDevice) d->SaveValues(&ProjektDatei);
}

// Leaves the output's state as it is; the Enabled entry written by SaveValues is not read here.
void TLumaVISOManager::LoadValues(TSectionItemDatei& ProjektDatei) {
  // Stays 64 bits wide until the range test at the end. Narrowed at once, 4294967297 would become
  // 1 and pass as a valid camera.
  const int64_t camera = ProjektDatei.ReadInteger(QStringLiteral("LumaVISO_Manager"), QStringLiteral("ActualCamera"), 0);
  FLumaVISO_GlobalDevice->LoadValues(&ProjektDatei);
  for (auto& d : FLumaVISO_ObjectDevice) d->LoadValues(&ProjektDatei);
  for (auto& d : FLumaVISO_MaskCoordsDevice) d->LoadValues(&ProjektDatei);
  for (auto& d : FLumaVISO_ModifierDevice) d->LoadValues(&ProjektDatei);
  for (auto& d : FLumaVISO_DuzevDevice) d->LoadValues(&ProjektDatei);
  for (auto& d : FLumaVISO_FogDevice) d->LoadValues(&ProjektDatei);
  // The scenes are loaded before the camera is switched, so the scene that becomes active already
  // has its project values.
  for (auto& d : FLumaVISO_SceneDevice) d->LoadValues(&ProjektDatei);
  // A camera outside the addresses (a damaged file) gives scene 0.
  SetLumaVISO_ActiveSceneDevice(SceneDevice(camera >= 0 && camera < LumaVISO_NumAddresses ? int32_t(camera) : 0));
}
