#pragma once
// The one device of the whole show: background colour and alpha, the back-buffer motion-blur
// factor, and the capture-input list of the capture-commands command in effect. It has no
// per-frame guard; the visual engine manager updates it once per prepared frame.

#include "visual/Custom_Device.h"

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

class TQMT_CaptureInputCommandsManager;

class TLumaVISO_GlobalDevice : public TCustom_Device {
 public:
  // Captures nullptr: the capture list in effect is not passed on.
  TLumaVISO_GlobalDevice(TDevice_CustomSettings* CustomSettings, TQMT_CaptureInputCommandsManager* Captures);
  const char* ClassName() const override { return "TLumaVISO_GlobalDevice"; }

  void Update_Device(int64_t APosition);
  void Reset_Status();
  void Reset_Actuals(bool OnlyCommandrelated) override;
  void SetEnabled(bool Value) override;

  TLumaVISO_CompleteGlobalDeviceStatus Status;

 private:
  TQMT_CaptureInputCommandsManager* FCaptures;
  const TCustomCommand* FCurrent_LumaVISOGlobalSetCaptureCommandsCommand = nullptr;
};
