#pragma once
// The camera and scene parameters of one object address. In show mode the camera follows the
// scene commands; in free mode the active camera is flown by the operator (the renderer's six
// input controllers) and the others stay frozen. The first free frame of the active camera
// takes over the camera the object was last drawn with.

#include "visual/Custom_Device.h"

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

class TQMT_D3D_Renderer;
class TLumaVISO_SceneDevice;

// What the scene devices need of the visual engine manager.
struct ISceneDeviceOwner {
  virtual ~ISceneDeviceOwner() = default;
  virtual TLumaVISO_SceneDevice* ActiveSceneDevice() = 0;
  virtual void Invalidate_EditorTracks() = 0;
  virtual void CamerasInFreeModeAddOrRemove(bool Add) = 0;
  virtual void IncCameraModeChangedTag() = 0;
  // The object device of Address has its complete-status update pending.
  virtual bool ObjectNeedsUpdate_CompleteStatus(int32_t Address) = 0;
};

struct TLumaVISO_SceneDeviceSettings {
  bool FreeCameraMode = false;
};

class TLumaVISO_SceneDevice : public TCustom_Device {
 public:
  // Owner and Renderer may be nullptr (no active scene, no flying).
  TLumaVISO_SceneDevice(int32_t AAddress, TDevice_CustomSettings* CustomSettings, TDeviceFrameCounter* AParamsPrepared,
                        ISceneDeviceOwner* Owner, TQMT_D3D_Renderer* Renderer);
  const char* ClassName() const override { return "TLumaVISO_SceneDevice"; }

  bool Update_Device(int64_t APosition, const TLumaVISO_SceneDeviceStatus* aFreeCameraInitialStatus);
  void Reset_Status();
  void Reset_Actuals(bool OnlyCommandrelated) override;
  void SetEnabled(bool Value) override;

  bool GetFreeCameraMode() const { return FSettings.FreeCameraMode; }
  void SetFreeCameraMode(bool Value);
  void SetSettings(const TLumaVISO_SceneDeviceSettings& Value);
  bool GetIsActiveScene() const;
  void CameraToInitialPosition();
  bool CameraHasInitialStatus() const;
  // One free-camera step: Move (x, y, z) turned by the camera's orientation, then Turn (degrees
  // about x, y, z). True when anything moved.
  bool ApplyFreeCameraInput(const float Move[3], const float TurnDegrees[3]);

  TLumaVISO_SceneDeviceStatus Status;

 private:
  void ToDefaultStatus();
  void SceneStep(TCommandListmanager* Store, int64_t APosition, const TLumaVISO_SceneDeviceStatus* Initial);

  ISceneDeviceOwner* FOwner;
  TQMT_D3D_Renderer* FRenderer;
  TLumaVISO_SceneDeviceSettings FSettings;
  TRelaxedFlag FWasSwitchingToFreeCameraMode;
  TRelaxedFlag FIsFirstTimeSwitchingToFreeCameraMode;
};
