/*
 * Keeps one set of mask coordinates in step with the fade commands of the show. Update_Device does
 * the work once per frame, writes the results into Status and raises the changed flag there;
 * readers see that flag until Reset_Status lowers it for the next frame. The mask configurations
 * faded along the way are not the device's own: they are changed in place through the pointer
 * given to SetObjectMaskConfigs, so that memory has to stay valid for as long as the pointer is
 * set.
 */
#include "visual/LumaVISO_MaskCoordsDevice.h"

#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/QMT_InteractivityManagementClasses.h"

#include <cstring>
#include <type_traits>

namespace {

constexpr int32_t kMaskValues = 12;
// Update_Device moves whole configurations to and from float arrays with memcpy, so a member added
// to the struct has to stop the build here. One configuration is 12 floats, or 48 bytes.
static_assert(sizeof(TLumaVISO_MaskConfiguration) == kMaskValues * sizeof(float) &&
              std::is_trivially_copyable_v<TLumaVISO_MaskConfiguration>);

int32_t DefaultCount(TQMT_InteractivityValueClassType Type, int32_t Fallback) {
  const TQMT_InteractivityValueClass* d = DefaultInteractivityValue(int32_t(Type));
  return d != nullptr ? d->NumValues() : Fallback;
}

}  // namespace

TLumaVISO_MaskCoordsDevice::TLumaVISO_MaskCoordsDevice(int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                                                       TDeviceFrameCounter* AUpdate_Device_Prepared)
    : TCustom_Device(AAddress, CustomSettings, AUpdate_Device_Prepared, nullptr) {
  Status = Default_MaskCoordsDeviceStatus;
  Status.StatusChanged_MaskCoordsDevice = false;
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
  FInteractivityValue_Position = std::make_unique<TQMT_InteractivityValueClass>(
      DefaultCount(ivct_Mask_Position, 2), AAddress, ivct_Mask_Position);
  FInteractivityValue_Rotation = std::make_unique<TQMT_InteractivityValueClass>(
      DefaultCount(ivct_Mask_Rotation, 1), AAddress, ivct_Mask_Rotation);
  FInteractivityValue_Scaling = std::make_unique<TQMT_InteractivityValueClass>(
      DefaultCount(ivct_Mask_Scaling, 2), AAddress, ivct_Mask_Scaling);
}

bool TLumaVISO_MaskCoordsDevice::Update_Device(int64_t APosition) {
  TLumaVISO_MaskCoordsDeviceStatus& s = Status;
  if (UpdateDeviceCalledForThisFrame()) return s.StatusChanged_MaskCoordsDevice;
  TCommandListmanager* store = VisualDevicesCommandStore();
  // A disabled device still gets through while NeedsUpdate_Device is set, as happens when an
  // object newly links to its coordinates.
  if (store == nullptr || (!GetEnabled() && !NeedsUpdate_Device)) return s.StatusChanged_MaskCoordsDevice;
  bool changed = false;

  if (FObjectMaskConfigs != nullptr) {
    float masks[10 * kMaskValues];
    float defaults[10 * kMaskValues];
    std::memcpy(masks, FObjectMaskConfigs, sizeof masks);
    std::memcpy(defaults, Default_ObjectDeviceStatus.FadeParametersStatus.MaskConfig, sizeof defaults);
    // Counts and offsets are in floats: 3 * 12 = 36 values from index 0 here, then 7 * 12 = 84
    // values from index 36, together the 120 floats of all ten levels.
    changed |= OwnFadeValuesAt(store, devclass::ObjectFadeMasks, APosition, masks, defaults,
                                  3 * kMaskValues, 0);
    // Levels 3..9 follow their commands without marking the device changed.
    OwnFadeValuesAt(store, devclass::ObjectFadeMasks, APosition, masks, defaults, 7 * kMaskValues,
                       3 * kMaskValues);
    std::memcpy(FObjectMaskConfigs, masks, sizeof masks);
  }

  const TLumaVISO_MaskCoordsDeviceStatus& def = Default_MaskCoordsDeviceStatus;
  float pos[2] = {s.Pos.x, s.Pos.y};
  const float posDef[2] = {def.Pos.x, def.Pos.y};
  changed |= OwnFadeValuesAt(store, devclass::MaskCoordsFadePosition, APosition, pos, posDef, 2, 0,
                                FInteractivityValue_Position.get());
  s.Pos = {pos[0], pos[1]};
  float scale[2] = {s.Scale.x, s.Scale.y};
  const float scaleDef[2] = {def.Scale.x, def.Scale.y};
  changed |= OwnFadeValuesAt(store, devclass::MaskCoordsFadeScale, APosition, scale, scaleDef, 2, 0,
                                FInteractivityValue_Scaling.get());
  s.Scale = {scale[0], scale[1]};
  changed |= OwnFadeValuesAt(store, devclass::MaskCoordsFadeRotation, APosition, &s.Rotation,
                                &def.Rotation, 1, 0, FInteractivityValue_Rotation.get());

  // The flag is only raised here, never lowered, so an update without changes cannot hide one
  // found earlier in the same frame.
  if (changed) s.StatusChanged_MaskCoordsDevice = true;
  NeedsUpdate_Device = false;
  return s.StatusChanged_MaskCoordsDevice;
}

void TLumaVISO_MaskCoordsDevice::Reset_Status() {
  Reset_StatusCalledForThisFrame();
  Status.StatusChanged_MaskCoordsDevice = false;
}

// FObjectMaskConfigs survives the reset, because it belongs to the link with the object device and
// not to the commands.
void TLumaVISO_MaskCoordsDevice::Reset_Actuals(bool /*OnlyCommandrelated*/) { Status = Default_MaskCoordsDeviceStatus; }

void TLumaVISO_MaskCoordsDevice::SetEnabled(bool Value) {
  TCustom_Device::SetEnabled(Value);
  SetNeedsDisplayDevSettings(true);
  SetNeedsDisplayDevState(true);
  // Enabling forces the next update, while disabling drops a pending one, so Status then keeps its
  // last values.
  NeedsUpdate_Device = Value;
}

void TLumaVISO_MaskCoordsDevice::SetSettings(const TLumaVISO_MaskCoordsDeviceSettings& Value) {
  FSettings = Value;
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}
