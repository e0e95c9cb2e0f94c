#include "visual/LumaVISO_GlobalDevice.h"

#include "project/CommandList_Manager_Command.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"

TLumaVISO_GlobalDevice::TLumaVISO_GlobalDevice(TDevice_CustomSettings* CustomSettings,
                                               TQMT_CaptureInputCommandsManager* Captures)
    : TCustom_Device(0, CustomSettings, nullptr, nullptr), FCaptures(Captures) {
  Status.S = Default_GlobalDeviceStatus.S;
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}

void TLumaVISO_GlobalDevice::Update_Device(int64_t APosition) {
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
  if (capture == FCurrent_LumaVISOGlobalSetCaptureCommandsCommand) return;
  FCurrent_LumaVISOGlobalSetCaptureCommandsCommand = capture;
  const auto* c = dynamic_cast<const ILumaVISOGlobalSetCaptureCommands*>(capture);
  if (FCaptures != nullptr) FCaptures->SetCurrentCommandList(c != nullptr ? c->CaptureInputCommandList() : nullptr);
}

void TLumaVISO_GlobalDevice::Reset_Status() {
  Reset_StatusCalledForThisFrame();
  Status.S.StatusChanged_GlobalDevice = false;
}

void TLumaVISO_GlobalDevice::Reset_Actuals(bool /*OnlyCommandrelated*/) { Status.S = Default_GlobalDeviceStatus.S; }

void TLumaVISO_GlobalDevice::SetEnabled(bool Value) {
  TCustom_Device::SetEnabled(Value);
  SetNeedsDisplayDevSettings(true);
  SetNeedsDisplayDevState(true);
  NeedsUpdate_Device = true;
}
