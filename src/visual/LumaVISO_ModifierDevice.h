#pragma once
// The modifier of one object address: the picture of its load command (in effect until 5 s
// after the command's end) handed to the renderer's modifier image object, and the effect
// factor, offset, position, scale and rotation with which image objects apply it.

#include "visual/Custom_Device.h"

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

#include <memory>

class TQMT_Bitmap;
class TQMT_D3D_Renderer;
class TQMT_ModifierImage_Keeper;
class TQMT_D3D_ImageServer_ModifierImage;

class TLumaVISO_ModifierDevice : public TCustom_Device {
 public:
  // ARenderer nullptr: no modifier image object (nothing is handed over).
  TLumaVISO_ModifierDevice(TQMT_D3D_Renderer* ARenderer, int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                           TDeviceFrameCounter* AUpdate_Device_Prepared, std::atomic<bool>* AStatusChanged);
  ~TLumaVISO_ModifierDevice() override;
  const char* ClassName() const override { return "TLumaVISO_ModifierDevice"; }

  TQMT_D3D_ImageServer_ModifierImage* GetScreenModifierImage() const;
  bool Update_ModifierImageFile(int64_t APosition, bool Mode_CheckForAlreadyLoadedObjects);
  bool Update_Device(int64_t APosition);
  void Reset_Status();
  void Reset_Actuals(bool OnlyCommandrelated) override;
  void SetEnabled(bool Value) override;
  TQMT_Bitmap* ActualModifierImage() const { return FActual_ModifierImage; }
  const TCustomCommand* Actual_ModifierLoadImageCommand() const { return FActual_ModifierLoadImageCommand; }

  TLumaVISO_CompleteModifierDeviceStatus Status;

 private:
  bool Changed() const { return Status.StatusChanged_ModifierDevice->load(std::memory_order_relaxed); }
  void SetChanged(bool Value) { Status.StatusChanged_ModifierDevice->store(Value, std::memory_order_relaxed); }
  bool HandOver(uint64_t Stamp, TQMT_Bitmap* Image, bool Mode_CheckForAlreadyLoadedObjects);

  TQMT_D3D_Renderer* FRenderer;
  std::unique_ptr<TQMT_ModifierImage_Keeper> FModifierImage_Keeper;
  TQMT_Bitmap* FActual_ModifierImage = nullptr;
  const TCustomCommand* FActual_ModifierLoadImageCommand = nullptr;
  const TCustomCommand* LastActual_ModifierLoadImageCommand = nullptr;
};
