/*
 * Keeps the camera and fade parameters of one scene address current. Update_Device decides whether
 * a step is due and SceneStep carries it out: the fade parameters come from the command store,
 * while the camera follows the store too or, in free mode, is moved by the renderer's input
 * controllers. Results gather in Status, and Reset_Status lowers its change flag for the next
 * round. In free flight the rotation matrix leads and the angles in degrees are derived from it.
 */
#include "visual/LumaVISO_SceneDevice.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Input.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <cstring>

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// The ordinary product P·Q (row vectors: P applied first).
TD3DXMatrix Product(const TD3DXMatrix& P, const TD3DXMatrix& Q) {
  TD3DXMatrix out;
  // Matrix_Multiply gets the factors swapped; passing P, Q in reading order would reverse the
  // rotation chains below.
  Matrix_Multiply(out, Q, P);
  return out;
}

TD3DXMatrix RotationXYZ(const TD3DXVector3& Degrees) {
  return Product(Product(Matrix_RotationX(float(Degrees.x * kDegToRad)), Matrix_RotationY(float(Degrees.y * kDegToRad))),
                 Matrix_RotationZ(float(Degrees.z * kDegToRad)));
}

// D3DX's yaw (about y), pitch (about x), roll (about z): roll, then pitch, then yaw.
TD3DXMatrix YawPitchRoll(float Yaw, float Pitch, float Roll) {
  return Product(Product(Matrix_RotationZ(Roll), Matrix_RotationX(Pitch)), Matrix_RotationY(Yaw));
}

// Compares bits, not numbers: 0.0 and -0.0 count as different, two NaNs with equal bits as the
// same. The input rotation matrix is left out.
bool SameCamera(const TCameraStatus& A, const TCameraStatus& B) {
  return std::memcmp(&A.Pos, &B.Pos, sizeof A.Pos) == 0 && std::memcmp(&A.Rotation, &B.Rotation, sizeof A.Rotation) == 0;
}

}  // namespace

TLumaVISO_SceneDevice::TLumaVISO_SceneDevice(int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                                             TDeviceFrameCounter* AParamsPrepared, ISceneDeviceOwner* Owner,
                                             TQMT_D3D_Renderer* Renderer)
    : TCustom_Device(AAddress, CustomSettings, AParamsPrepared, nullptr), FOwner(Owner), FRenderer(Renderer) {
  ToDefaultStatus();
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}

void TLumaVISO_SceneDevice::ToDefaultStatus() {
  // Copying the default status replaces the counter pointer as well, so it is saved first and put
  // back.
  TDeviceFrameCounter* counter = FUpdate_Device_Prepared;
  Status = Default_SceneDeviceStatus.S;
  Status.ParamsPrepared = counter;
}

bool TLumaVISO_SceneDevice::Update_Device(int64_t APosition, const TLumaVISO_SceneDeviceStatus* aFreeCameraInitialStatus) {
  if (UpdateDeviceCalledForThisFrame()) return Status.StatusChanged_SceneDevice;
  TCommandListmanager* store = VisualDevicesCommandStore();
  if (store == nullptr) return Status.StatusChanged_SceneDevice;
  if (!GetEnabled() && !NeedsUpdate_Device &&
      !(FOwner != nullptr && FOwner->ObjectNeedsUpdate_CompleteStatus(GetAddress())))
    return Status.StatusChanged_SceneDevice;
  SceneStep(store, APosition, aFreeCameraInitialStatus);
  // Cleared only after a step, so a request made while there is no command store stays pending.
  NeedsUpdate_Device = false;
  return Status.StatusChanged_SceneDevice;
}

void TLumaVISO_SceneDevice::SceneStep(TCommandListmanager* Store, int64_t APosition,
                                      const TLumaVISO_SceneDeviceStatus* Initial) {
  TLumaVISO_SceneDeviceStatus& s = Status;
  const TLumaVISO_SceneDeviceStatus& def = Default_SceneDeviceStatus.S;
  const int32_t address = GetAddress();
  bool changed = false;
  // The values pass through arrays whose order must match paramsDef. This part runs in both camera
  // modes.
  float params[3] = {s.FadeParametersStatus.ViewingAngle, s.FadeParametersStatus.NearPlane, s.FadeParametersStatus.FarPlane};
  const float paramsDef[3] = {def.FadeParametersStatus.ViewingAngle, def.FadeParametersStatus.NearPlane,
                              def.FadeParametersStatus.FarPlane};
  changed |= OwnFadeValuesAt(Store, devclass::SceneFadeParameters, APosition, params, paramsDef, 3);
  s.FadeParametersStatus = {params[0], params[1], params[2]};

  // Taken before the camera branches, so the comparison at the end also finds changes that no
  // branch reports, such as the reset to defaults.
  const TCameraStatus before = s.Camera.Camera;
  if (!FSettings.FreeCameraMode) {
    if (GetEnabled()) {
      TD3DXVector3& pos = s.Camera.Camera.Pos;
      float p[3] = {pos.x, pos.y, pos.z};
      const TD3DXVector3& dp = def.Camera.Camera.Pos;
      const float pDef[3] = {dp.x, dp.y, dp.z};
      changed |= OwnFadeValuesAt(Store, devclass::SceneCameraFadePosition, APosition, p, pDef, 3);
      pos = {p[0], p[1], p[2]};
      TD3DXVector3& rot = s.Camera.Camera.Rotation;
      float r[3] = {rot.x, rot.y, rot.z};
      const TD3DXVector3& dr = def.Camera.Camera.Rotation;
      const float rDef[3] = {dr.x, dr.y, dr.z};
      changed |= OwnFadeValuesAt(Store, devclass::SceneCameraFadeRotation, APosition, r, rDef, 3);
      rot = {r[0], r[1], r[2]};
    } else {
      // Resets the whole Status, so the fade parameters computed above return to their defaults
      // too. The local changed survives this and can still raise the flag at the end.
      ToDefaultStatus();
    }
  } else if (GetIsActiveScene()) {
    if (FIsFirstTimeSwitchingToFreeCameraMode) {
      // Without an initial status the takeover stays armed and is tried again on the next step.
      if (Initial != nullptr) {
        FIsFirstTimeSwitchingToFreeCameraMode = false;
        s.Camera = Initial->Camera;
        // Moves and turns work on the matrix, so it must be rebuilt from the adopted angles, or
        // the first input would use a stale orientation.
        s.Camera.Camera_InputRotationMatrix = RotationXYZ(s.Camera.Camera.Rotation);
        changed = true;
      }
    } else if (FWasSwitchingToFreeCameraMode) {
      FWasSwitchingToFreeCameraMode = false;
      changed = true;
    }
    if (FRenderer != nullptr) {
      const int32_t step = FRenderer->RenderTime_Intervall_MS_Int;
      std::unique_lock controllers(FRenderer->FInputControllers_CS);
      const float move[3] = {Update_InputController(FRenderer->PositionX_Input, step),
                             Update_InputController(FRenderer->PositionY_Input, step),
                             Update_InputController(FRenderer->PositionZ_Input, step)};
      const float turn[3] = {Update_InputController(FRenderer->RotationX_Input, step),
                             Update_InputController(FRenderer->RotationY_Input, step),
                             Update_InputController(FRenderer->RotationZ_Input, step)};
      controllers.unlock();
      changed |= ApplyFreeCameraInput(move, turn);
    }
  }
  if (FSettings.FreeCameraMode && FRenderer != nullptr && FRenderer->InfoMode)
    FRenderer->AddTextToFreeCameraInfos(QString::number(address));
  if (!SameCamera(before, s.Camera.Camera)) changed = true;
  if (changed) s.StatusChanged_SceneDevice = true;
}

bool TLumaVISO_SceneDevice::ApplyFreeCameraInput(const float Move[3], const float TurnDegrees[3]) {
  TCameraCompleteStatus& c = Status.Camera;
  bool changed = false;
  if (Move[0] != 0 || Move[1] != 0 || Move[2] != 0) {
    // The move comes first and so uses the orientation from before this step's turn. With an
    // identity matrix, a Move of (0, 0, 2) adds 2 to Pos.z.
    const TD3DXVector3 d = Vec3_TransformCoord({Move[0], Move[1], Move[2]}, c.Camera_InputRotationMatrix);
    c.Camera.Pos = {c.Camera.Pos.x + d.x, c.Camera.Pos.y + d.y, c.Camera.Pos.z + d.z};
    changed = true;
  }
  const float x = float(TurnDegrees[0] * kDegToRad), y = float(TurnDegrees[1] * kDegToRad),
              z = float(TurnDegrees[2] * kDegToRad);
  if (x != 0 || y != 0 || z != 0) {
    changed = true;
    // As the first factor, the new turn acts about the camera's own axes, ahead of the orientation
    // gathered so far.
    c.Camera_InputRotationMatrix = Product(YawPitchRoll(x, y, z), c.Camera_InputRotationMatrix);
    float ax = float(c.Camera.Rotation.x * kDegToRad), ay = float(c.Camera.Rotation.y * kDegToRad),
          az = float(c.Camera.Rotation.z * kDegToRad);
    // If no angles can be extracted, Rotation keeps its last value although the matrix has turned.
    // Later turns build on the matrix, so this turn is not lost.
    if (Matrix_ToEulerAngles(ax, ay, az, c.Camera_InputRotationMatrix))
      c.Camera.Rotation = {float(ax * kRadToDeg), float(ay * kRadToDeg), float(az * kRadToDeg)};
  }
  if (changed) Status.StatusChanged_SceneDevice = true;
  return changed;
}

void TLumaVISO_SceneDevice::Reset_Status() {
  Reset_StatusCalledForThisFrame();
  Status.StatusChanged_SceneDevice = false;
}

void TLumaVISO_SceneDevice::Reset_Actuals(bool /*OnlyCommandrelated*/) {
  const TCameraCompleteStatus camera = Status.Camera;
  ToDefaultStatus();
  if (FSettings.FreeCameraMode) Status.Camera = camera;  // the flown camera stays
}

void TLumaVISO_SceneDevice::SetEnabled(bool Value) {
  if (Value == GetEnabled()) return;
  TCustom_Device::SetEnabled(Value);
  if (Value && FOwner != nullptr) {
    TLumaVISO_SceneDevice* active = FOwner->ActiveSceneDevice();
    if (active != nullptr && active != this) {
      active->SetNeedsDisplayDevSettings(true);
      active->SetNeedsDisplayDevState(true);
    }
  }
  SetNeedsDisplayDevSettings(true);
  SetNeedsDisplayDevState(true);
  // Disabling drops a pending request; Update_Device then takes a step only if one is requested
  // again or the object at this address needs its complete status.
  NeedsUpdate_Device = Value;
}

void TLumaVISO_SceneDevice::SetFreeCameraMode(bool Value) {
  if (Value == FSettings.FreeCameraMode) return;
  FSettings.FreeCameraMode = Value;
  // Armed on each real switch, so entering free mode again adopts the drawn camera instead of
  // resuming the old flight. The early return above spares the owner a repeated add or remove.
  FIsFirstTimeSwitchingToFreeCameraMode = true;
  Status.StatusChanged_SceneDevice = true;
  if (FOwner != nullptr) {
    FOwner->Invalidate_EditorTracks();
    FOwner->CamerasInFreeModeAddOrRemove(Value);
    FOwner->IncCameraModeChangedTag();
  }
}

void TLumaVISO_SceneDevice::SetSettings(const TLumaVISO_SceneDeviceSettings& Value) {
  FSettings = Value;
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}

bool TLumaVISO_SceneDevice::GetIsActiveScene() const {
  return FOwner != nullptr && FOwner->ActiveSceneDevice() == this;
}

void TLumaVISO_SceneDevice::CameraToInitialPosition() {
  FSettings.FreeCameraMode = true;
  // With the takeover disarmed, the drawn camera cannot replace the default one set below. The
  // other flag makes the next active step report a change.
  FIsFirstTimeSwitchingToFreeCameraMode = false;
  FWasSwitchingToFreeCameraMode = true;
  ToDefaultStatus();
  // Must follow ToDefaultStatus, which overwrites this flag.
  Status.StatusChanged_SceneDevice = true;
}

bool TLumaVISO_SceneDevice::CameraHasInitialStatus() const {
  return SameCamera(Status.Camera.Camera, Default_SceneDeviceStatus.S.Camera.Camera);
}
