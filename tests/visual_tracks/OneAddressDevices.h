/*
 * Serves one object device and one mask-coordinates device, both built for the same address,
 * through two interfaces: the device set the engine asks, and the lookup the visual-track commands
 * use. Another address yields null. Both devices work on one shared settings record, and the
 * commands' view holds a reference to the device set, so the set must outlive it.
 */
#pragma once
// The object and mask-coordinates devices of one address, no others, as the engine offers them.

#include "playback/GlobalMedia_Manager_Types.h"
#include "visual/LumaVISO_MaskCoordsDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

namespace vttest {

class TOneAddress final : public ILumaVISODeviceSet {
 public:
  // Members are built in declaration order, so Record and the counters must stay declared above
  // the two devices that receive their addresses.
  explicit TOneAddress(int32_t A)
      : Address(A),
        Object(nullptr, this, A, &Record, &ImagePrepared, &DevicePrepared, nullptr),
        Masks(A, &Record, &MasksPrepared) {
    // The mask configurations live in the object's status, so Object has to be built before this
    // runs.
    Masks.SetObjectMaskConfigs(Object.Status.S.FadeParametersStatus.MaskConfig);
  }
  TLumaVISO_ObjectDevice* ObjectDevice(int32_t A) override { return A == Address ? &Object : nullptr; }
  TLumaVISO_SceneDevice* SceneDevice(int32_t) override { return nullptr; }
  TLumaVISO_MaskCoordsDevice* MaskCoordsDevice(int32_t A) override { return A == Address ? &Masks : nullptr; }
  TLumaVISO_ModifierDevice* ModifierDevice(int32_t) override { return nullptr; }
  TLumaVISO_DuzevDevice* DuzevDevice(int32_t) override { return nullptr; }
  TLumaVISO_FogDevice* FogDevice(int32_t) override { return nullptr; }

  int32_t Address;
  TDevice_CustomSettings Record{};
  TDeviceFrameCounter ImagePrepared{0}, DevicePrepared{0}, MasksPrepared{0};
  TLumaVISO_ObjectDevice Object;
  TLumaVISO_MaskCoordsDevice Masks;
};

// The commands' view of the same devices.
class TCommandsSide final : public IVisualTracksObjectDevices {
 public:
  explicit TCommandsSide(TOneAddress& D) : FD(D) {}
  bool HasDevice(int32_t A) override { return A == FD.Address; }
  TCustom_Device* ObjectDevice(int32_t A) override { return A == FD.Address ? &FD.Object : nullptr; }

 private:
  TOneAddress& FD;
};

}  // namespace vttest
