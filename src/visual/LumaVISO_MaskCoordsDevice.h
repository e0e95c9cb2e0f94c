#pragma once
// The mask coordinates of one object address: position, scale and rotation with which objects
// read their mask pictures, each with its interactive offsets. Each frame it also fades the ten
// mask configurations of the object device of its address (only the first three report a
// change).

#include "visual/Custom_Device.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

#include <memory>

struct TLumaVISO_MaskCoordsDeviceSettings {
  int32_t EmptyFeld = 0;
};

class TLumaVISO_MaskCoordsDevice : public TCustom_Device {
 public:
  TLumaVISO_MaskCoordsDevice(int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                             TDeviceFrameCounter* AUpdate_Device_Prepared);
  const char* ClassName() const override { return "TLumaVISO_MaskCoordsDevice"; }

  // The object device's ten mask configurations this device fades (nullptr: none yet).
  void SetObjectMaskConfigs(TLumaVISO_MaskConfiguration* Configs) { FObjectMaskConfigs = Configs; }

  bool Update_Device(int64_t APosition);
  void Reset_Status();
  void Reset_Actuals(bool OnlyCommandrelated) override;
  void SetEnabled(bool Value) override;
  void SetSettings(const TLumaVISO_MaskCoordsDeviceSettings& Value);
  bool GetIsActiveMaskCoords() const { return false; }

  TQMT_InteractivityValueClass& InteractivityValue_Position() { return *FInteractivityValue_Position; }
  TQMT_InteractivityValueClass& InteractivityValue_Rotation() { return *FInteractivityValue_Rotation; }
  TQMT_InteractivityValueClass& InteractivityValue_Scaling() { return *FInteractivityValue_Scaling; }

  TLumaVISO_MaskCoordsDeviceStatus Status;

 private:
  TLumaVISO_MaskCoordsDeviceSettings FSettings;
  std::unique_ptr<TQMT_InteractivityValueClass> FInteractivityValue_Position;
  std::unique_ptr<TQMT_InteractivityValueClass> FInteractivityValue_Rotation;
  std::unique_ptr<TQMT_InteractivityValueClass> FInteractivityValue_Scaling;
  TLumaVISO_MaskConfiguration* FObjectMaskConfigs = nullptr;
};
