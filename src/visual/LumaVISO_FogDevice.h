#pragma once
// The fog of one object address: its set command (formula, range fog) and its colour and
// parameter fades. A disabled fog keeps its last status until it is enabled or forced.

#include "visual/Custom_Device.h"

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

class TLumaVISO_FogDevice : public TCustom_Device {
 public:
  TLumaVISO_FogDevice(int32_t AAddress, TDevice_CustomSettings* CustomSettings, TDeviceFrameCounter* AParamsPrepared);
  const char* ClassName() const override { return "TLumaVISO_FogDevice"; }

  bool Update_Device(int64_t APosition);
  void Reset_Status();
  void Reset_Actuals(bool OnlyCommandrelated) override;
  void SetEnabled(bool Value) override;

  TLumaVISO_CompleteFogDeviceStatus Status;

 private:
  const TCustomCommand* FActual_SetModeCommand = nullptr;
};
