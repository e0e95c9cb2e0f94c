/*
 * Turns camera keys and mouse movement into target speeds, ramps the actual speeds towards them,
 * and builds the matrices that object shaders read. The key and mouse functions set targets on the
 * renderer's controllers while holding FInputControllers_CS. Update_InputController then advances
 * one controller per call and returns the distance for that step; it takes no lock itself, so its
 * caller has to hold that one. The matrix functions keep no state and share one multiplication
 * order, in which the second factor acts on a point first.
 */
#include "render/core/QMT_D3D_Renderer_Input.h"

#include "platform/HookSlot.h"
#include "render/core/QMT_D3D_Renderer.h"

#include <Qt>

#include <algorithm>
#include <cmath>

void Init_InputController(TQMTInputController& Controller, float aVDestination, float aVMax,
                          int32_t aAnpassungsDauerBeschleunigung, int32_t aAnpassungsDauerVerzoegerung,
                          int32_t aZeitBisZurDeAktivierung) {
  Controller.VMax = std::fabs(aVMax);
  // VMax has to be stored before this call, because the short overload clamps against it; a fresh
  // controller with VMax 0 would clamp each target to 0.
  Init_InputController(Controller, aVDestination);
  Controller.AnpassungsDauerBeschleunigung = std::max(aAnpassungsDauerBeschleunigung, 1);
  Controller.AnpassungsDauerVerzoegerung = std::max(aAnpassungsDauerVerzoegerung, 1);
  Controller.ZeitBisZurDeAktivierung = aZeitBisZurDeAktivierung;
}

void Init_InputController(TQMTInputController& Controller, float aVDestination) {
  const float v = std::clamp(aVDestination, -Controller.VMax, Controller.VMax);
  // The same target again does not restart the ramp.
  if (v != Controller.VDestination) Controller.BisherigeDauer_Aktion = 0;
  Controller.VDestination = v;
}

float Update_InputController(TQMTInputController& c, int32_t TimeStep) {
  if (TimeStep == 0) return 0;
  c.BisherigeDauer_Aktion += TimeStep;
  // Magnitudes decide, not signs: going from 0 to 10 uses the acceleration time, while going from
  // 10 to 0 or straight to -10 uses the deceleration time. The minimum of 1 is repeated here
  // because a default-constructed controller holds 0, which would divide by zero below.
  const int32_t d = std::fabs(c.V) < std::fabs(c.VDestination) ? std::max(c.AnpassungsDauerBeschleunigung, 1)
                                                                 : std::max(c.AnpassungsDauerVerzoegerung, 1);
  // The blend starts from the current V, not from the speed at the ramp's start, so the curve
  // depends on the step size. With target 10, d = 100 and steps of 25 ms, V goes 2.5, 6.25, 9.06
  // and then exactly 10.
  if (c.BisherigeDauer_Aktion < d)
    c.V = c.V + (c.VDestination - c.V) * float(c.BisherigeDauer_Aktion) / float(d);
  else
    c.V = c.VDestination;
  // The countdown runs after V was updated, so the step in which it expires still moves at the old
  // speed; slowing down begins with the next call.
  if (c.ZeitBisZurDeAktivierung > 0) {
    c.ZeitBisZurDeAktivierung -= TimeStep;
    if (c.ZeitBisZurDeAktivierung <= 0) {
      c.VDestination = 0;
      c.BisherigeDauer_Aktion = 0;
    }
  }
  // Milliseconds become seconds: 20 ms at V = 10 gives 0.2 units.
  return float(TimeStep) / 1000.0f * c.V;
}

void TQMT_D3D_Renderer::Reset_AllInputControllers() {
  std::scoped_lock lock(FInputControllers_CS);
  for (TQMTInputController* c : {&PositionX_Input, &PositionY_Input, &PositionZ_Input, &RotationX_Input,
                                 &RotationY_Input, &RotationZ_Input})
    *c = TQMTInputController();
}

// ---------------------------------------------------------------- camera control

namespace {

THookSlot<IQMT_UserCameraControl> g_UserCameraControl("UserCameraControl");

// Ties a key to one axis through a member pointer, so one table serves whichever renderer is
// passed in. Two keys share an axis with targets of opposite sign.
struct TCameraKey {
  int Key;
  TQMTInputController TQMT_D3D_Renderer::*Controller;
  float Destination, Max;
  int32_t Acceleration, Deceleration;
};
using R_ = TQMT_D3D_Renderer;
constexpr TCameraKey kCameraKeys[] = {
    {Qt::Key_Left, &R_::PositionX_Input, -10, 100, 50000, 100},   {Qt::Key_Right, &R_::PositionX_Input, 10, 100, 50000, 100},
    {Qt::Key_Up, &R_::PositionZ_Input, 10, 100, 50000, 100},      {Qt::Key_Down, &R_::PositionZ_Input, -10, 100, 50000, 100},
    {Qt::Key_Shift, &R_::PositionY_Input, 10, 100, 50000, 100},   {Qt::Key_Control, &R_::PositionY_Input, -10, 100, 50000, 100},
    {Qt::Key_Delete, &R_::RotationZ_Input, 50, 50, 5000, 100},    {Qt::Key_PageDown, &R_::RotationZ_Input, -50, 50, 5000, 100},
};

const TCameraKey* CameraKey(int Key) {
  for (const TCameraKey& k : kCameraKeys)
    if (k.Key == Key) return &k;
  return nullptr;
}

}  // namespace

void SetUserCameraControl(IQMT_UserCameraControl* Control) { g_UserCameraControl.Set(Control); }
IQMT_UserCameraControl& UserCameraControl() { return g_UserCameraControl.Get(); }

bool CameraControlKeyDown(TQMT_D3D_Renderer& R, int Key) {
  IQMT_UserCameraControl& c = UserCameraControl();
  // An inactive control or a key outside the table returns false before anything has changed, so
  // the camera does not leave its mode for an unrelated key.
  if (!c.Active()) return false;
  const TCameraKey* k = CameraKey(Key);
  if (!k) return false;
  c.ActiveCameraToFreeMode();
  std::scoped_lock lock(R.FInputControllers_CS);
  // The final 0 switches the timeout off, so the movement lasts until the key is released. A
  // repeated key-down passes the same target and leaves the ramp running.
  Init_InputController(R.*k->Controller, k->Destination, k->Max, k->Acceleration, k->Deceleration, 0);
  return true;
}

bool CameraControlKeyUp(TQMT_D3D_Renderer& R, int Key) {
  // In free mode the result is true for every key, even one that is not in the table and moves
  // nothing.
  if (!UserCameraControl().ActiveCameraInFreeMode()) return false;
  if (const TCameraKey* k = CameraKey(Key)) {
    std::scoped_lock lock(R.FInputControllers_CS);
    // The short overload keeps the limits and durations set at key-down, so the axis brakes with
    // its own deceleration time.
    Init_InputController(R.*k->Controller, 0);
  }
  return true;
}

void CameraControlMouseLook(TQMT_D3D_Renderer& R, int DeltaX, int DeltaY) {
  std::scoped_lock lock(R.FInputControllers_CS);
  // The target is clamped to 100, so 8 pixels give 40 and anything from 20 pixels up gives full
  // speed. Each call sets the 100 ms timeout anew; once the calls stop, the target falls back to 0
  // and the turn fades out.
  Init_InputController(R.RotationX_Input, 5.0f * float(DeltaX), 100, 500, 500, 100);
  Init_InputController(R.RotationY_Input, 5.0f * float(-DeltaY), 100, 500, 500, 100);
}

TD3DXMatrix Matrix_InverseTranspose(const TD3DXMatrix& M) {
  // Gauss-Jordan on doubles; a singular matrix gives the identity rather than garbage.
  double a[4][8];
  // Columns 0 to 3 take M and columns 4 to 7 the identity; reducing the left half to the identity
  // leaves the inverse in the right half.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? M.m[r][c] : (c - 4 == r ? 1.0 : 0.0);
  for (int col = 0; col < 4; ++col) {
    int piv = col;
    // The largest remaining entry becomes the pivot, which limits rounding errors and avoids
    // dividing by a zero on the diagonal.
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    if (std::fabs(a[piv][col]) < 1e-30) return Matrix_Identity();
    if (piv != col)
      for (int c = 0; c < 8; ++c) std::swap(a[piv][c], a[col][c]);
    const double inv = 1.0 / a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col || a[r][col] == 0) continue;
      const double f = a[r][col];
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  TD3DXMatrix out;
  // Swapped indices on writing do the transposing: a[0][5], row 0 and column 1 of the inverse,
  // lands in out.m[1][0].
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[c][r] = float(a[r][c + 4]);
  return out;
}

TD3DXMatrix CalcWorldViewProj_Matrix(const TD3DXMatrix& WorldMatrix, const TD3DXMatrix& ViewMatrix,
                                     const TD3DXMatrix& ProjMatrix) {
  // World acts on a point first (the library's second argument acts first).
  TD3DXMatrix wv, wvp;
  Matrix_Multiply(wv, ViewMatrix, WorldMatrix);
  Matrix_Multiply(wvp, ProjMatrix, wv);
  return wvp;
}

void UpdateConstantBuffer_Matrixes(TQMT_Renderer_ConstantBuffer_Object_Matrixes& cb, const TD3DXMatrix& WorldMatrix,
                                   const TD3DXMatrix& ViewMatrix, const TD3DXMatrix& ProjMatrix) {
  TD3DXMatrix vp, wv, wvp;
  Matrix_Multiply(vp, ProjMatrix, ViewMatrix);
  Matrix_Multiply(wv, ViewMatrix, WorldMatrix);
  Matrix_Multiply(wvp, ProjMatrix, wv);
  const auto set = [](TD3DXMatrix& m, TD3DXMatrix& it, const TD3DXMatrix& v) {
    m = v;
    it = Matrix_InverseTranspose(v);
  };
  set(cb.mWorld, cb.mWorldIT, WorldMatrix);
  set(cb.mView, cb.mViewIT, ViewMatrix);
  set(cb.mProjection, cb.mProjectionIT, ProjMatrix);
  set(cb.mViewProj, cb.mViewProjIT, vp);
  set(cb.mWorldView, cb.mWorldViewIT, wv);
  set(cb.mWorldViewProj, cb.mWorldViewProjIT, wvp);
}

void TQMT_D3D_Renderer::Stereo3D_UpdateActiveValues() {
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered();
  // Without a rendered preset the previous active values stay.
  if (!p) return;
  // No NVIDIA stereo driver here: the preset's own eye settings count.
  const float sep = p->FStereo3D_EyeSeparation * p->FStereo3D_SeparationPercentage / 100.0f;
  // An eye separation of 6 at 50 percent gives 3; with a convergence of 2 the active convergence
  // is 3 * 2 = 6, so it shrinks along with the percentage.
  FStereo3D_Separation_Active = sep;
  FStereo3D_Convergence_Active = sep * p->FStereo3D_Convergence;
}
