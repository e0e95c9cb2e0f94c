#pragma once
// The light of one object address: its set command (kind, shadows, link to an object) and its
// colour, position, direction and parameter fades at the play position. A light follows its
// commands whether or not it is enabled.

#include "visual/Custom_Device.h"

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

class TLumaVISO_DuzevDevice : public TCustom_Device {
 public:
  TLumaVISO_DuzevDevice(int32_t AAddress, TDevice_CustomSettings* CustomSettings, TDeviceFrameCounter* AParamsPrepared);
  const char* ClassName() const override { return "TLumaVISO_DuzevDevice"; }

  bool Update_Device(int64_t APosition);
  void Reset_Status();
  void Reset_Actuals(bool OnlyCommandrelated) override;
  void SetEnabled(bool Value) override;

  TLumaVISO_CompleteDuzevDeviceStatus Status;

 private:
  const TCustomCommand* FActual_SetModeCommand = nullptr;
};
