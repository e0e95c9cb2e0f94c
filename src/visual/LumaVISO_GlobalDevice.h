#pragma once
// The one device of the whole show: background colour and alpha, the back-buffer motion-blur
// factor, and the capture-input list of the capture-commands command in effect. It has no
// per-frame guard; the visual engine manager updates it once per prepared frame.

#include "visual/Custom_Device.h"

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

class TQMT_CaptureInputCommandsManager;
class TQMT_D3D_Renderer;

// The project's screen settings as the global device keeps them: Activate hands them to the
// renderer.
class TLumaVISO_GlobalDeviceScreenSettings final : public TLumaVISO_GlobalDeviceSettings {
 public:
  // Without a renderer the built-in values stay; with one, its current values are taken.
  explicit TLumaVISO_GlobalDeviceScreenSettings(TQMT_D3D_Renderer* Renderer);
  // In order: expand view, screen and world aspect ratio, automatic aspect ratio, project
  // antialiasing, viewport update, the video options, then the multibuffer fields.
  void Activate() override;
  void SetRenderer(TQMT_D3D_Renderer* Renderer) { FRenderer = Renderer; }

 private:
  TQMT_D3D_Renderer* FRenderer;
};

class TLumaVISO_GlobalDevice : public TCustom_Device {
 public:
  // Captures nullptr: the capture list in effect is not passed on. Renderer may be nullptr.
  TLumaVISO_GlobalDevice(TDevice_CustomSettings* CustomSettings, TQMT_CaptureInputCommandsManager* Captures,
                         TQMT_D3D_Renderer* Renderer = nullptr);
  const char* ClassName() const override { return "TLumaVISO_GlobalDevice"; }

  void Update_Device(int64_t APosition);
  void Reset_Status();
  void Reset_Actuals(bool OnlyCommandrelated) override;
  void SetEnabled(bool Value) override;
  void SaveValues(TSectionItemDatei* ProjektDatei) override;
  void LoadValues(TSectionItemDatei* ProjektDatei) override;
  TLumaVISO_GlobalDeviceSettings& Settings() { return FSettings; }
  // The renderer made after the device (it reads the device's status).
  void SetRenderer(TQMT_D3D_Renderer* Renderer) {
    FRenderer = Renderer;
    FSettings.SetRenderer(Renderer);
  }
  void SetSettings(const TLumaVISO_GlobalDeviceSettings& Value);

  TLumaVISO_CompleteGlobalDeviceStatus Status;

 private:
  TQMT_CaptureInputCommandsManager* FCaptures;
  TQMT_D3D_Renderer* FRenderer;
  TLumaVISO_GlobalDeviceScreenSettings FSettings;
  const TCustomCommand* FCurrent_LumaVISOGlobalSetCaptureCommandsCommand = nullptr;
};
