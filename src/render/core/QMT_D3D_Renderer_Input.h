#pragma once
// The free camera's speed ramps and the per-object matrix block every object shader reads.

#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <cstdint>

// One axis: a speed ramped towards its target, turned into a distance per time step.
struct TQMTInputController {
  float VDestination = 0;  // units per second, within -VMax..VMax
  float VMax = 0;
  float V = 0;
  int32_t AnpassungsDauerBeschleunigung = 0;  // ms to reach the target when speeding up
  int32_t AnpassungsDauerVerzoegerung = 0;    // ms to reach it when slowing down
  int32_t BisherigeDauer_Aktion = 0;          // ms since the target last changed
  int32_t ZeitBisZurDeAktivierung = 0;        // ms until the target falls back to 0; <= 0: never
};
static_assert(sizeof(TQMTInputController) == 28);

void Init_InputController(TQMTInputController& Controller, float aVDestination, float aVMax,
                          int32_t aAnpassungsDauerBeschleunigung, int32_t aAnpassungsDauerVerzoegerung,
                          int32_t aZeitBisZurDeAktivierung);
void Init_InputController(TQMTInputController& Controller, float aVDestination);

class TQMT_D3D_Renderer;

// What the output window's camera control asks of the visual engine. The default: no camera
// control.
class IQMT_UserCameraControl {
 public:
  virtual ~IQMT_UserCameraControl() = default;
  virtual bool Active() { return false; }  // the user steers the active camera
  virtual void ActiveCameraToFreeMode() {}
  virtual bool ActiveCameraInFreeMode() { return false; }
};
// nullptr restores the default. The object must outlive its use.
void SetUserCameraControl(IQMT_UserCameraControl* Control);
IQMT_UserCameraControl& UserCameraControl();

// The output window's keys and mouse-look (main thread; the render thread reads the controllers
// under FInputControllers_CS). Key is a Qt key code; true when the key was taken.
bool CameraControlKeyDown(TQMT_D3D_Renderer& R, int Key);
bool CameraControlKeyUp(TQMT_D3D_Renderer& R, int Key);
// Turns the camera by the cursor's movement since the look started (pixels).
void CameraControlMouseLook(TQMT_D3D_Renderer& R, int DeltaX, int DeltaY);
// The distance to move in this step (TimeStep in ms; 0 changes nothing).
float Update_InputController(TQMTInputController& InputController, int32_t TimeStep);

struct TQMT_Renderer_ConstantBuffer_Object_Matrixes {
  TD3DXMatrix mWorld, mWorldIT, mView, mViewIT, mProjection, mProjectionIT, mViewProj, mViewProjIT, mWorldView,
      mWorldViewIT, mWorldViewProj, mWorldViewProjIT, mVREyeToHead, mVREyeToHeadI;
  float fMotionVectorData[4] = {};
  TD3DXMatrix mMotionVectorWorldViewProjPrev, mMotionVectorWorldViewProj;
};
static_assert(sizeof(TQMT_Renderer_ConstantBuffer_Object_Matrixes) == 1040);

// The inverse (identity when M is singular) and its transpose.
TD3DXMatrix Matrix_InverseTranspose(const TD3DXMatrix& M);
TD3DXMatrix CalcWorldViewProj_Matrix(const TD3DXMatrix& WorldMatrix, const TD3DXMatrix& ViewMatrix,
                                     const TD3DXMatrix& ProjMatrix);
// World, view and projection with their products, each beside its inverse transposed; the VR and
// motion-vector fields stay.
void UpdateConstantBuffer_Matrixes(TQMT_Renderer_ConstantBuffer_Object_Matrixes& cbMatrixes,
                                   const TD3DXMatrix& WorldMatrix, const TD3DXMatrix& ViewMatrix,
                                   const TD3DXMatrix& ProjMatrix);
