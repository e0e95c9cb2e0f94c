/*
 * Brings one light's status up to date with the open project's commands at the play position, at
 * most once between counter resets. Update_Device takes the stepwise values from the set command
 * and the continuous ones from the fades, and gathers every difference in one change flag, which
 * it returns. Reset_Status starts the next round by clearing both the counter and that flag, so it
 * has to run before the update whose changes are wanted.
 */
#include "visual/LumaVISO_DuzevDevice.h"

#include "project/CommandList_Manager_Command.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <algorithm>

TLumaVISO_DuzevDevice::TLumaVISO_DuzevDevice(int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                                             TDeviceFrameCounter* AParamsPrepared)
    : TCustom_Device(AAddress, CustomSettings, AParamsPrepared, nullptr) {
  Status.ParamsPrepared = AParamsPrepared;
  Status.S = Default_DuzevDeviceStatus;
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}

bool TLumaVISO_DuzevDevice::Update_Device(int64_t APosition) {
  TLumaVISO_DuzevDeviceStatus& s = Status.S;
  if (UpdateDeviceCalledForThisFrame()) return s.StatusChanged_DuzevDevice;
  TCommandListmanager* store = VisualDevicesCommandStore();
  // The frame's counter is already spent here: without an open project the old values stay and a
  // pending NeedsUpdate_Device waits for a later frame.
  if (store == nullptr) return s.StatusChanged_DuzevDevice;
  const int32_t address = GetAddress();
  const TLumaVISO_DuzevDeviceStatus& def = Default_DuzevDeviceStatus;

  const TCustomCommand* set = OwnSetCommandAt(store, devclass::DuzevSetParameters, APosition);
  // Commands are compared by pointer, so new values inside the same command are taken over only
  // when NeedsUpdate_Device is set.
  if (NeedsUpdate_Device || set != FActual_SetModeCommand) {
    FActual_SetModeCommand = set;
    // The cast gives nullptr for a null command too, so a position before the first set command
    // falls back to the defaults.
    const auto* values = dynamic_cast<const ILumaVISODuzevSetParameters*>(set);
    s.DuzevType = values != nullptr ? values->DuzevType() : def.DuzevType;
    s.CastsShadows = values != nullptr ? int32_t(values->CastsShadows()) : def.CastsShadows;
    s.ConnectedToObject = values != nullptr ? values->ConnectedToObject() : def.ConnectedToObject;
    // At address 10 a link of 5 gives 15, while -12 gives -2, which is out of range and becomes
    // -1.
    s.ConnectedToObject_Nr = ResolveRelativeDeviceLink(address, s.ConnectedToObject);
    s.StatusChanged_DuzevDevice = true;
    SetNeedsDisplayDevSettings(true);
  }

  bool changed = false;
  auto fade = [&](int32_t ClassID, float* Into, const float* Defaults, int32_t N) {
    changed |= OwnFadeValuesAt(store, ClassID, APosition, Into, Defaults, N);
  };
  changed |= OwnFadeColorRGBAt(store, devclass::DuzevFadeColor, APosition, s.DiffuseColor, def.DiffuseColor);
  s.SpecularColor = s.DiffuseColor;
  s.AmbientColor = {0, 0, 0, 0};

  // The fade call reports a change against what the array holds, so it must start with the current
  // values, not the defaults.
  float pos[3] = {s.Position.x, s.Position.y, s.Position.z};
  const float posDef[3] = {def.Position.x, def.Position.y, def.Position.z};
  fade(devclass::DuzevFadePosition, pos, posDef, 3);
  s.Position = {pos[0], pos[1], pos[2]};

  float dir[3] = {s.Direction.x, s.Direction.y, s.Direction.z};
  const float dirDef[3] = {def.Direction.x, def.Direction.y, def.Direction.z};
  fade(devclass::DuzevFadeRotation, dir, dirDef, 3);
  s.Direction = {dir[0], dir[1], dir[2]};

  auto params = [](const TLumaVISO_DuzevDeviceStatus& From, float* To) {
    // This order is the value order of the fade command and must match the read-back below: 7
    // single values at 0..6, then 20 shader values at 7..26.
    const float head[7] = {From.Range, From.Falloff, From.Attenuation0, From.Attenuation1,
                           From.Attenuation2, From.Theta, From.Phi};
    std::copy(head, head + 7, To);
    std::copy(From.ShaderlightVar, From.ShaderlightVar + 20, To + 7);
  };
  float p[27];
  float pDef[27];
  params(s, p);
  params(def, pDef);
  fade(devclass::DuzevFadeParameters, p, pDef, 27);
  s.Range = p[0];
  s.Falloff = p[1];
  s.Attenuation0 = p[2];
  s.Attenuation1 = p[3];
  s.Attenuation2 = p[4];
  s.Theta = p[5];
  s.Phi = p[6];
  std::copy(p + 7, p + 27, s.ShaderlightVar);

  if (changed) s.StatusChanged_DuzevDevice = true;
  NeedsUpdate_Device = false;
  return s.StatusChanged_DuzevDevice;
}

void TLumaVISO_DuzevDevice::Reset_Status() {
  Reset_StatusCalledForThisFrame();
  // A forced update that resets the counter alone leaves this flag standing, so changes found
  // earlier are not lost.
  Status.S.StatusChanged_DuzevDevice = false;
}

void TLumaVISO_DuzevDevice::Reset_Actuals(bool /*OnlyCommandrelated*/) { Status.S = Default_DuzevDeviceStatus; }

void TLumaVISO_DuzevDevice::SetEnabled(bool Value) {
  TCustom_Device::SetEnabled(Value);
  SetNeedsDisplayDevSettings(true);
  SetNeedsDisplayDevState(true);
  NeedsUpdate_Device = Value;
}
