/*
 * Turns the commands in effect at a play position into the background colour, alpha and blur
 * factor of Status.S, and carries the screen settings between project file, settings object and
 * renderer. Update_Device refills Status.S on each call while the device is enabled, and writes
 * the defaults once after it has been disabled. Settings arrive in FSettings through LoadValues or
 * SetSettings and reach the renderer through Activate, a separate step for the caller. The
 * renderer may be missing at first and be supplied later by SetRenderer.
 */
#include "visual/LumaVISO_GlobalDevice.h"

#include "core/Datei_SectionItem.h"
#include "project/CommandList_Manager_Command.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"

TLumaVISO_GlobalDeviceScreenSettings::TLumaVISO_GlobalDeviceScreenSettings(TQMT_D3D_Renderer* Renderer)
    : FRenderer(Renderer) {
  // The manager builds the device before its renderer, so it takes this return. SetRenderer later
  // stores the pointer only and does not read the renderer's values in.
  if (Renderer == nullptr) return;
  TQMT_D3D_Renderer& r = *Renderer;
  FExpandView = r.FExpandView;
  FAutoCalcAspectRatio = r.FAutoCalcAspectRatio;
  FAntialiasingProjectControlled = r.FAntialiasingProjectControlled;
  FAspectRatio_Screen = float(r.FAspectRatio_Screen);
  FAspectRatio_Project = float(r.FAspectRatio_World);
  if (r.FRenderWindow != nullptr) FScreenRect = r.FRenderWindow->geometry();
  FVideo_AutoSyncToVideo_RenderTime = r.FVideo_AutoSyncToVideo_RenderTime;
  FVideo_AutoSyncToVideo_CPUUsagePercent = r.FVideo_AutoSyncToVideo_CPUUsagePercent;
  FVideo_AutoSyncToVideo_NumVideos = r.FVideo_AutoSyncToVideo_NumVideos;
  FVideo_FPSLimiter_Enabled = r.FVideo_FPSLimiter_Enabled;
  FVideo_FPSLimiter_FPS = r.FVideo_FPSLimiter_FPS;
  FVideo_Multibuffer_EnabledByDefault = r.FVideo_UseMultibufferVideoEngineByDefault;
  FVideo_Multibuffer_TotalLength = r.FVideo_Multibuffer_TotalLength;
  FVideo_Multibuffer_PositionOffset = r.FVideo_Multibuffer_PositionOffset;
  FVideo_FrameBlendingTechnique = int32_t(r.FVideo_FrameBlendingTechnique);
  FVideo_Multibuffer_KeepRAMFreeMB = r.FVideo_Multibuffer_KeepRAMFreeMB;
}

// Does nothing until a renderer is known. FScreenRect is not handed over here.
void TLumaVISO_GlobalDeviceScreenSettings::Activate() {
  if (FRenderer == nullptr) return;
  TQMT_D3D_Renderer& r = *FRenderer;
  r.SetExpandView(FExpandView);
  r.SetAspectRatio_Screen(FAspectRatio_Screen);
  r.SetAspectRatio_World(FAspectRatio_Project);
  r.SetAutoCalcAspectRatio(FAutoCalcAspectRatio);
  r.SetAntialiasingProjectControlled(FAntialiasingProjectControlled);
  // Requested on every call, even when none of the values above differ from the renderer's.
  r.SetNeedsAdjustGlobalViewPort(true);
  r.SetVideo_AutoSyncToVideo_RenderTime(FVideo_AutoSyncToVideo_RenderTime);
  r.SetVideo_AutoSyncToVideo_CPUUsagePercent(FVideo_AutoSyncToVideo_CPUUsagePercent);
  r.SetVideo_AutoSyncToVideo_NumVideos(FVideo_AutoSyncToVideo_NumVideos);
  r.SetVideo_FPSLimiter_Enabled(FVideo_FPSLimiter_Enabled);
  r.SetVideo_FPSLimiter_FPS(FVideo_FPSLimiter_FPS);
  r.FVideo_UseMultibufferVideoEngineByDefault = FVideo_Multibuffer_EnabledByDefault;
  r.FVideo_Multibuffer_TotalLength = FVideo_Multibuffer_TotalLength;
  r.FVideo_Multibuffer_PositionOffset = FVideo_Multibuffer_PositionOffset;
  // The setting is kept as a plain integer, so it is limited before the cast: 9 becomes 6 and -1
  // becomes 0, and the enumeration never receives a value outside 0 to 6.
  r.FVideo_FrameBlendingTechnique = TQMT_FrameBlendingTechnique(std::clamp(FVideo_FrameBlendingTechnique, 0, 6));
  r.FVideo_Multibuffer_KeepRAMFreeMB = FVideo_Multibuffer_KeepRAMFreeMB;
}

// Status starts with the defaults because the renderer is given its address and may read it before
// the first Update_Device.
TLumaVISO_GlobalDevice::TLumaVISO_GlobalDevice(TDevice_CustomSettings* CustomSettings,
                                               TQMT_CaptureInputCommandsManager* Captures,
                                               TQMT_D3D_Renderer* Renderer)
    : TCustom_Device(0, CustomSettings, nullptr, nullptr), FCaptures(Captures), FRenderer(Renderer),
      FSettings(Renderer) {
  Status.S = Default_GlobalDeviceStatus.S;
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}

void TLumaVISO_GlobalDevice::Update_Device(int64_t APosition) {
  // A disabled device still gets one pass after SetEnabled, in which the defaults are written.
  // After that the cleared flag makes further calls return here.
  if (!GetEnabled() && !NeedsUpdate_Device) return;
  NeedsUpdate_Device = false;
  TLumaVISO_GlobalDeviceStatus& s = Status.S;
  const TLumaVISO_GlobalDeviceStatus& def = Default_GlobalDeviceStatus.S;
  TCommandListmanager* store = VisualDevicesCommandStore();
  if (!GetEnabled() || store == nullptr) {
    s = def;
    return;
  }
  // The renderer reads these values every frame; their changes are not reported.
  float rgb[3] = {s.Background_Color.r, s.Background_Color.g, s.Background_Color.b};
  const float rgbDef[3] = {def.Background_Color.r, def.Background_Color.g, def.Background_Color.b};
  // The three channels fade as one group, so they are gathered in an array whose length matches
  // the last argument. Alpha and blur factor are single floats and are passed in place.
  DeviceFadeValuesAt(store, devclass::GlobalFadeBackgroundColor, 0, APosition, rgb, rgbDef, 3);
  s.Background_Color.r = rgb[0];
  s.Background_Color.g = rgb[1];
  s.Background_Color.b = rgb[2];
  DeviceFadeValuesAt(store, devclass::GlobalFadeBackgroundAlpha, 0, APosition, &s.Background_Color.a,
                     &def.Background_Color.a, 1);
  DeviceFadeValuesAt(store, devclass::GlobalFadeBackbufferBlurFactor, 0, APosition,
                     &s.DrawBackBufferTextureToBackBuffer_BlurFactor, &def.DrawBackBufferTextureToBackBuffer_BlurFactor,
                     1);

  const TCustomCommand* capture = DeviceSetCommandAt(store, devclass::GlobalSetCaptureCommands, 0, APosition);
  // The capture list is passed on only when the command in effect changes. While command A stays
  // in effect over many frames, the first one sets its list and the following ones return here.
  if (capture == FCurrent_LumaVISOGlobalSetCaptureCommandsCommand) return;
  FCurrent_LumaVISOGlobalSetCaptureCommandsCommand = capture;
  // The cast gives nullptr both for no command and for one without this interface, and either way
  // the manager of captures receives nullptr as its list.
  const auto* c = dynamic_cast<const ILumaVISOGlobalSetCaptureCommands*>(capture);
  if (FCaptures != nullptr) FCaptures->SetCurrentCommandList(c != nullptr ? c->CaptureInputCommandList() : nullptr);
}

// Clears the change mark only; colour, alpha and blur factor keep their values.
void TLumaVISO_GlobalDevice::Reset_Status() {
  Reset_StatusCalledForThisFrame();
  Status.S.StatusChanged_GlobalDevice = false;
}

// Resets the whole status whatever the argument says, but leaves FSettings and the remembered
// capture command alone.
void TLumaVISO_GlobalDevice::Reset_Actuals(bool /*OnlyCommandrelated*/) { Status.S = Default_GlobalDeviceStatus.S; }

void TLumaVISO_GlobalDevice::SetEnabled(bool Value) {
  TCustom_Device::SetEnabled(Value);
  SetNeedsDisplayDevSettings(true);
  SetNeedsDisplayDevState(true);
  // Without this flag a device just disabled would return at the start of Update_Device and keep
  // its last colours instead of the defaults.
  NeedsUpdate_Device = true;
}

// Only copies the values. A caller that wants them in the renderer calls Activate afterwards, as
// TLumaVISOManager::SetSettings does.
void TLumaVISO_GlobalDevice::SetSettings(const TLumaVISO_GlobalDeviceSettings& Value) {
  FSettings.CopyDataFrom(Value);
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}

void TLumaVISO_GlobalDevice::SaveValues(TSectionItemDatei* ProjektDatei) {
  TCustom_Device::SaveValues(ProjektDatei);
  if (ProjektDatei != nullptr) FSettings.SaveValues(*ProjektDatei, GetSectionName());
}

void TLumaVISO_GlobalDevice::LoadValues(TSectionItemDatei* ProjektDatei) {
  TCustom_Device::LoadValues(ProjektDatei);
  if (ProjektDatei == nullptr) return;
  // Without a renderer there is no monitor to ask, so a ratio of 4/3 is used.
  const float monitor = FRenderer != nullptr ? FRenderer->GetAspectRatio_Monitor() : 1.3333334f;
  // A default QRect is invalid, so a missing renderer or window ends up as nullptr in the call
  // below, not as an empty rectangle.
  QRect window;
  if (FRenderer != nullptr && FRenderer->FRenderWindow != nullptr) window = FRenderer->FRenderWindow->geometry();
  FSettings.LoadValues(*ProjektDatei, GetSectionName(), monitor, window.isValid() ? &window : nullptr);
}
