/*
 * Follows the modifier load commands of one address and passes the picture in effect to the
 * renderer's image object, then fades the values with which it is applied. Update_Device first
 * lets Update_ModifierImageFile settle which command counts, and fades only if that call reports a
 * command or a switch. The changed flag lives outside the device and is reached through a pointer
 * in Status; Reset_Status lowers it between frames. Two remembered command pointers decide whether
 * a handover is due, and they are compared but not followed here.
 */
#include "visual/LumaVISO_ModifierDevice.h"

#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_List.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/objects/QMT_ModifierImage.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int64_t kLoadCommandAfterEndMS = 5000;
}  // namespace

TLumaVISO_ModifierDevice::TLumaVISO_ModifierDevice(TQMT_D3D_Renderer* ARenderer, int32_t AAddress,
                                                   TDevice_CustomSettings* CustomSettings,
                                                   TDeviceFrameCounter* AUpdate_Device_Prepared,
                                                   std::atomic<bool>* AStatusChanged)
    : TCustom_Device(AAddress, CustomSettings, AUpdate_Device_Prepared, nullptr), FRenderer(ARenderer) {
  Status.ParamsPrepared = AUpdate_Device_Prepared;
  // Changed and SetChanged follow this pointer without a test, so the caller must pass a flag that
  // exists and outlives the device.
  Status.StatusChanged_ModifierDevice = AStatusChanged;
  // S stays zero: the defaults arrive with the first reset.
  std::memset(static_cast<void*>(&Status.S), 0, sizeof Status.S);
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
  if (ARenderer != nullptr) FModifierImage_Keeper = std::make_unique<TQMT_ModifierImage_Keeper>(ARenderer, &Status, AAddress);
}

// Defaulted here and not in the header, because the unique_ptr needs the full keeper type to
// delete it and the header only declares the name.
TLumaVISO_ModifierDevice::~TLumaVISO_ModifierDevice() = default;

TQMT_D3D_ImageServer_ModifierImage* TLumaVISO_ModifierDevice::GetScreenModifierImage() const {
  return FModifierImage_Keeper != nullptr ? FModifierImage_Keeper->ModifierImage() : nullptr;
}

bool TLumaVISO_ModifierDevice::HandOver(uint64_t Stamp, TQMT_Bitmap* Image, bool Mode_CheckForAlreadyLoadedObjects) {
  TQMT_D3D_ImageServer_ModifierImage* image = GetScreenModifierImage();
  // Without an image object there is nothing to deliver, which counts as done, so no retry is
  // requested.
  return image == nullptr || image->Assign_ModifierImage(Stamp, Image, Mode_CheckForAlreadyLoadedObjects);
}

bool TLumaVISO_ModifierDevice::Update_ModifierImageFile(int64_t APosition, bool Mode_CheckForAlreadyLoadedObjects) {
  TCommandListmanager* store = VisualDevicesCommandStore();
  if (store == nullptr) return false;
  const int32_t address = GetAddress();
  const TCustomCommand* command = nullptr;
  if (FRenderer == nullptr || !FRenderer->GetUnloadAll()) {
    command = DeviceSetCommandAt(store, devclass::ModifierLoadObject, address, APosition);
    TGlobalMediaManager* t = GlobalMediaManager.load();
    // The grace time in position units: without a media manager 5000 ms become 5000 * 10,000 =
    // 50,000,000 units.
    const int64_t after = t != nullptr ? t->MSToPosition(kLoadCommandAfterEndMS) : kLoadCommandAfterEndMS * 10'000;
    if (command != nullptr && APosition > command->GetMaxPosition() + after) command = nullptr;
  }
  // Both pointers must match before the handover is skipped. After Reset_Actuals the first is null
  // while the second may still name the old command. If no command is in effect then, null equals
  // the first but not the second, so the release branch below still runs and the picture is let
  // go.
  if (!NeedsUpdate_Object && command == FActual_ModifierLoadImageCommand &&
      command == LastActual_ModifierLoadImageCommand)
    return command != nullptr;
  FActual_ModifierLoadImageCommand = LastActual_ModifierLoadImageCommand = command;

  TLumaVISO_ModifierDeviceStatus& s = Status.S;
  const TLumaVISO_ModifierDeviceStatus& def = Default_ModifierDeviceStatus;
  bool handed = false;
  if (const auto* load = dynamic_cast<const ILumaVISOModifierLoadObject*>(command)) {
    s.Target = load->ModifierTarget();
    s.Source = load->ModifierSource();
    s.ImageAddressing[0] = load->GetImageAddressing(0);
    s.ImageAddressing[1] = load->GetImageAddressing(1);
    FActual_ModifierImage = GetEnabled() ? load->ModifierImage() : nullptr;
    // The low 32 bits of the start time go into the upper half and the address into the lower
    // half: start 16 at address 3 gives 0x0000001000000003. The casts through uint32_t keep a sign
    // from spreading into the other half.
    const uint64_t stamp = (uint64_t(uint32_t(command->StartZeit())) << 32) | uint32_t(address);
    handed = HandOver(stamp, FActual_ModifierImage, Mode_CheckForAlreadyLoadedObjects);
  } else {
    FActual_ModifierImage = nullptr;
    s.Target = def.Target;
    s.Source = def.Source;
    std::copy(def.ImageAddressing, def.ImageAddressing + 3, s.ImageAddressing);
    handed = HandOver(0, nullptr, Mode_CheckForAlreadyLoadedObjects);
  }
  // In checking mode a refused handover leaves the update due for a later pass, and a successful
  // one does not clear a request that was already there.
  if (!handed) NeedsUpdate_Object = true;
  if (!Mode_CheckForAlreadyLoadedObjects) NeedsUpdate_Object = false;
  SetNeedsDisplayDevSettings(true);
  return true;
}

bool TLumaVISO_ModifierDevice::Update_Device(int64_t APosition) {
  if (UpdateDeviceCalledForThisFrame() || (!GetEnabled() && !NeedsUpdate_Device) || GlobalMediaManager.load() == nullptr)
    return Changed();
  if (Update_ModifierImageFile(APosition, false)) {
    TCommandListmanager* store = VisualDevicesCommandStore();
    const int32_t address = GetAddress();
    TLumaVISO_ModifierDeviceStatus& s = Status.S;
    const TLumaVISO_ModifierDeviceStatus& def = Default_ModifierDeviceStatus;
    bool changed = false;
    // With no picture the effect is switched off. The change is reported only if the factor was
    // not 0 already, so an empty address stays quiet.
    if (FActual_ModifierImage == nullptr) {
      changed = s.EffectFactor != 0;
      s.EffectFactor = 0;
    } else {
      changed |= OwnFadeValuesAt(store, devclass::ModifierFadeEffectFactor, APosition, &s.EffectFactor,
                                    &def.EffectFactor, 1);
      // At factor 0 the remaining values are not faded and keep what they had.
      if (s.EffectFactor != 0) {
        changed |= OwnFadeValuesAt(store, devclass::ModifierFadeEffectOffset, APosition, &s.EffectOffset,
                                      &def.EffectOffset, 1);
        float pos[2] = {s.Pos.x, s.Pos.y};
        const float posDef[2] = {def.Pos.x, def.Pos.y};
        changed |= OwnFadeValuesAt(store, devclass::ModifierFadePosition, APosition, pos, posDef, 2);
        s.Pos = {pos[0], pos[1]};
        float scale[2] = {s.Scale.x, s.Scale.y};
        const float scaleDef[2] = {def.Scale.x, def.Scale.y};
        changed |= OwnFadeValuesAt(store, devclass::ModifierFadeScale, APosition, scale, scaleDef, 2);
        s.Scale = {scale[0], scale[1]};
        changed |= OwnFadeValuesAt(store, devclass::ModifierFadeRotation, APosition, &s.Rotation,
                                      &def.Rotation, 1);
      }
    }
    if (changed) SetChanged(true);
  }
  // A disabled device gets this far only on a forced update, so this reports the switch-off once
  // and not in each frame.
  if (!GetEnabled()) SetChanged(true);
  NeedsUpdate_Device = false;
  return Changed();
}

void TLumaVISO_ModifierDevice::Reset_Status() {
  Reset_StatusCalledForThisFrame();
  SetChanged(false);
}

void TLumaVISO_ModifierDevice::Reset_Actuals(bool OnlyCommandrelated) {
  if (!OnlyCommandrelated) {
    FActual_ModifierImage = nullptr;
    // An address that left the show (no modifier commands, or no project) is not updated again:
    // its modifier image lets the picture go now. One still in the show keeps it until its
    // next update decides.
    TCommandListmanager* store = VisualDevicesCommandStore();
    TCommandList* loads = store != nullptr ? DeviceCommandList(store, devclass::ModifierLoadObject, GetAddress()) : nullptr;
    TQMT_D3D_ImageServer_ModifierImage* image = GetScreenModifierImage();
    if (image != nullptr && (loads == nullptr || loads->CommandCount() == 0)) {
      image->Assign_Nil();
      LastActual_ModifierLoadImageCommand = nullptr;
    }
  }
  FActual_ModifierLoadImageCommand = nullptr;
  // Only the inner S is replaced, since the outer status holds the pointers to the frame counter
  // and the changed flag.
  Status.S = Default_ModifierDeviceStatus;
}

void TLumaVISO_ModifierDevice::SetEnabled(bool Value) {
  TCustom_Device::SetEnabled(Value);
  SetChanged(true);
  SetNeedsDisplayDevSettings(true);
  SetNeedsDisplayDevState(true);
  // Forced in both directions: switching off also needs a pass, in which a null picture is handed
  // over.
  NeedsUpdate_Device = true;
  NeedsUpdate_Object = true;
}
