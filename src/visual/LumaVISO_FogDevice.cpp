/*
 * Keeps one fog's type, colour, density and range in step with the project's commands at the play
 * position. Unlike the light, a disabled fog keeps its last values unless NeedsUpdate_Device asks
 * for one more update. Changes add up in the status flag until Reset_Status clears it and lets the
 * next update through.
 */
#include "visual/LumaVISO_FogDevice.h"

#include "project/CommandList_Manager_Command.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

TLumaVISO_FogDevice::TLumaVISO_FogDevice(int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                                         TDeviceFrameCounter* AParamsPrepared)
    : TCustom_Device(AAddress, CustomSettings, AParamsPrepared, nullptr) {
  Status.ParamsPrepared = AParamsPrepared;
  Status.S = Default_FogDeviceStatus;
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}

bool TLumaVISO_FogDevice::Update_Device(int64_t APosition) {
  TLumaVISO_FogDeviceStatus& s = Status.S;
  if (UpdateDeviceCalledForThisFrame()) return s.StatusChanged_FogDevice;
  // NeedsUpdate_Device is cleared at the end of a completed update, so a disabled fog gets a
  // single pass and then rests again.
  if (!GetEnabled() && !NeedsUpdate_Device) return s.StatusChanged_FogDevice;
  TCommandListmanager* store = VisualDevicesCommandStore();
  if (store == nullptr) return s.StatusChanged_FogDevice;
  const TLumaVISO_FogDeviceStatus& def = Default_FogDeviceStatus;

  const TCustomCommand* set = OwnSetCommandAt(store, devclass::FogSetParameters, APosition);
  if (NeedsUpdate_Device || set != FActual_SetModeCommand) {
    FActual_SetModeCommand = set;
    // With no set command at this position the cast yields nullptr and type and range mode return
    // to their defaults.
    const auto* values = dynamic_cast<const ILumaVISOFogSetParameters*>(set);
    s.FogType = values != nullptr ? values->FogType() : def.FogType;
    s.RangeFog = values != nullptr ? values->RangeFog() : def.RangeFog;
    s.StatusChanged_FogDevice = true;
  }

  bool changed = false;
  changed |= OwnFadeColorRGBAt(store, devclass::FogFadeColor, APosition, s.Color, def.Color);
  // Density, start and end travel as one group in the order of the fade command; the current
  // values go in so that a difference can be detected.
  float p[3] = {s.Density, s.StartPos, s.EndPos};
  const float pDef[3] = {def.Density, def.StartPos, def.EndPos};
  changed |= OwnFadeValuesAt(store, devclass::FogFadeParameters, APosition, p, pDef, 3);
  s.Density = p[0];
  s.StartPos = p[1];
  s.EndPos = p[2];

  if (changed) s.StatusChanged_FogDevice = true;
  NeedsUpdate_Device = false;
  return s.StatusChanged_FogDevice;
}

void TLumaVISO_FogDevice::Reset_Status() {
  Reset_StatusCalledForThisFrame();
  Status.S.StatusChanged_FogDevice = false;
}

void TLumaVISO_FogDevice::Reset_Actuals(bool /*OnlyCommandrelated*/) { Status.S = Default_FogDeviceStatus; }

void TLumaVISO_FogDevice::SetEnabled(bool Value) {
  TCustom_Device::SetEnabled(Value);
  SetNeedsDisplayDevSettings(true);
  SetNeedsDisplayDevState(true);
  // Enabling makes the next update apply the set command again even if it is the same one as
  // before.
  NeedsUpdate_Device = Value;
}
