#pragma once
// The faces the transport's forced update of all devices sees (IGMM_Device and its kinds): each
// device kind behind one adapter, which the visual engine manager keeps next to the device.

#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "visual/LumaVISO_ModifierDevice.h"
#include "visual/LumaVISO_SceneDevice.h"

template <class TDevice, class TFace = IGMM_Device>
class TGMMDeviceLink : public TFace {
 public:
  explicit TGMMDeviceLink(TDevice& Device) : FDevice(Device) {}
  void Reset_StatusCalledForThisFrame() override { FDevice.Reset_StatusCalledForThisFrame(); }
  void SetNeedsUpdate_Device(bool Value) override { FDevice.NeedsUpdate_Device = Value; }
  void SetNeedsUpdate_Object(bool Value) override { FDevice.NeedsUpdate_Object = Value; }
  void Update_Device(int64_t Position) override { FDevice.Update_Device(Position); }

 protected:
  TDevice& FDevice;
};

class TGMMModifierDeviceLink final : public TGMMDeviceLink<TLumaVISO_ModifierDevice, IGMM_ModifierDevice> {
 public:
  using TGMMDeviceLink::TGMMDeviceLink;
  void Update_ModifierImageFile(int64_t Position, bool Force) override {
    FDevice.Update_ModifierImageFile(Position, Force);
  }
  IGMM_LoadObjectCommand* Actual_ModifierLoadImageCommand() override {
    return dynamic_cast<IGMM_LoadObjectCommand*>(const_cast<TCustomCommand*>(FDevice.Actual_ModifierLoadImageCommand()));
  }
};

// The forced update hands no drawn camera over.
class TGMMSceneDeviceLink final : public IGMM_SceneDevice {
 public:
  explicit TGMMSceneDeviceLink(TLumaVISO_SceneDevice& Device) : FDevice(Device) {}
  void Reset_StatusCalledForThisFrame() override { FDevice.Reset_StatusCalledForThisFrame(); }
  void SetNeedsUpdate_Device(bool Value) override { FDevice.NeedsUpdate_Device = Value; }
  void SetNeedsUpdate_Object(bool Value) override { FDevice.NeedsUpdate_Object = Value; }
  void Update_Device(int64_t Position) override { FDevice.Update_Device(Position, nullptr); }
  void Update_Device(int64_t Position, bool /*Flag*/) override { FDevice.Update_Device(Position, nullptr); }

 private:
  TLumaVISO_SceneDevice& FDevice;
};
