/*
 * Turns the status of one object and its scene into matrices and passes the draw calls on to the
 * image object it owns. PrepareWorldMatrix chains position, rotation and scale in the object
 * status; PrepareCameraAndView fills a view and a projection for two cameras of each head, and
 * ApplyHeadCorrections finishes each projection. The results for a head sit in a per-head table
 * that grows on demand. Drawers with a non-negative address are also listed in a global map, where
 * other objects find them by renderer and address.
 */
#include "render/objects/QMT_Object_Drawer.h"

#include "render/objects/QMT_D3D_Image.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/ORV_Renderer_DLSS_Manager.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// W <- M * W: M acts on a point before everything already in W.
void PreMultiply(TD3DXMatrix& W, const TD3DXMatrix& M) {
  TD3DXMatrix out;
  Matrix_Multiply(out, W, M);  // the library's order: its second argument acts first
  W = out;
}

// Guards the map and not the drawers in it.
std::mutex g_DrawersCS;
std::map<std::pair<TQMT_D3D_Renderer*, int32_t>, TQMT_Object_Drawer*> g_Drawers;

}  // namespace

// The lock ends with the lookup, so the caller has to make sure that the drawer lives as long as
// the returned pointer is used.
TQMT_Object_Drawer* DrawerOfAddress(TQMT_D3D_Renderer* Renderer, int32_t Address) {
  std::lock_guard lock(g_DrawersCS);
  auto it = g_Drawers.find({Renderer, Address});
  return it == g_Drawers.end() ? nullptr : it->second;
}

// A plain object stands in for the image object until that subsystem exists.
TQMT_D3D_Object* CreateDrawerObject(TQMT_D3D_Renderer* Renderer, TQMT_Object_Drawer* Drawer) {
  return TQMT_D3D_Image::CreateForObjectDrawer(Renderer, Drawer);
}

TQMT_Object_Drawer::TQMT_Object_Drawer(TQMT_D3D_Renderer* AAssigned_Renderer, int32_t AAddress,
                                       TLumaVISO_CompleteObjectDeviceStatus* aObjectStatus,
                                       TLumaVISO_CompleteSceneDeviceStatus* aSceneStatus)
    : TQMT_Object_Keeper(AAssigned_Renderer, QString::number(AAddress) + QLatin1Char('i')), FAddress(AAddress) {
  // The image object receives a drawer still under construction: FAddress is set, but the status
  // pointers are null and the drawer is not yet in g_Drawers.
  FScreenImage = CreateDrawerObject(AAssigned_Renderer, this);
  if (AAddress >= 0) {
    std::lock_guard lock(g_DrawersCS);
    // A second drawer for the same renderer and address takes over the entry.
    g_Drawers[{AAssigned_Renderer, AAddress}] = this;
  }
  FObject = FObject_Local = FScreenImage;
  Used_Object_Status = aObjectStatus;
  Used_Scene_Status = aSceneStatus;
  Used_Scene_Address = AAddress;
  if (Used_Object_Status) Used_Object_Status->Actual_WorldMatrix = Matrix_Identity();
  for (TD3DXMatrix& m : FTextureTransform) m = Matrix_Identity();
  if (AAssigned_Renderer) FAlphaOffset = AAssigned_Renderer->FAlphaOffset;
  OneMinusAlphaOffset = 1.0f - FAlphaOffset;
}

TQMT_Object_Drawer::~TQMT_Object_Drawer() {
  {
    std::lock_guard lock(g_DrawersCS);
    auto it = g_Drawers.find({FAssigned_Renderer, FAddress});
    // Erased only while the entry still points here: if a later drawer took over the address, the
    // end of the earlier one must leave that entry alone.
    if (it != g_Drawers.end() && it->second == this) g_Drawers.erase(it);
  }
  ClearPerHeadData();
  FObject = FObject_Local = nullptr;
  delete FScreenImage;
  FScreenImage = nullptr;
}

// Index 2 on an empty table creates records 0 to 2, and -1 gives record 0. Growing a deque at its
// end leaves existing records in place, so pointers handed out earlier hold until
// ClearPerHeadData; a vector would move them.
TQMT_ObjectDrawer_PerHeadDrawData* TQMT_Object_Drawer::GetPerHeadData(int32_t Index) {
  std::lock_guard lock(FPerHeadData_CS);
  const size_t i = size_t(std::max(Index, 0));
  if (i >= FPerHeadDrawData.size()) FPerHeadDrawData.resize(i + 1);
  return &FPerHeadDrawData[i];
}

void TQMT_Object_Drawer::ClearPerHeadData() {
  std::lock_guard lock(FPerHeadData_CS);
  FPerHeadDrawData.clear();
}

TD3DXMatrix* TQMT_Object_Drawer::TextureTransformMatrix(int32_t Index) {
  return Index >= 0 && Index < 10 ? &FTextureTransform[Index] : nullptr;
}

// True means that DrawObject was set; what the image object did is not reported back.
bool TQMT_Object_Drawer::Draw() {
  if (!DrawObject) return false;
  if (FScreenImage) FScreenImage->Draw();
  return true;
}

bool TQMT_Object_Drawer::PrepareDrawing() {
  auto* image = dynamic_cast<TQMT_D3D_Image*>(FScreenImage);
  return image && image->PrepareDrawing(true, false);
}

void TQMT_Object_Drawer::PreparePerFrameData() {
  if (!FScreenImage) return;
  FScreenImage->FIsFirstTimeDrawingInThisFrame = true;
  FScreenImage->FIsFirstTimeDrawingInThisFrameForEye[0] = FScreenImage->FIsFirstTimeDrawingInThisFrameForEye[1] = true;
}

// Each step is multiplied in so that it acts before the earlier ones. A point is therefore scaled,
// moved by minus the centre point, rotated, then moved by position plus centre point. Without
// Reset the steps build on whatever Actual_WorldMatrix_Basic holds, so a second such call adds
// them again. The matrices saved on the way are snapshots of W and depend on the order of the
// steps.
void TQMT_Object_Drawer::PrepareWorldMatrix(bool Reset) {
  TLumaVISO_CompleteObjectDeviceStatus* st = Used_Object_Status;
  if (!st) return;
  TD3DXMatrix& W = st->Actual_WorldMatrix_Basic;
  if (Reset) W = Matrix_Identity();
  st->Actual_BaseWorldMatrix = W;
  const TD3DXVector3 pos = st->S.Pos, c = st->S.FadeParametersStatus.Centerpoint, rot = st->S.Rotation;
  PreMultiply(W, Matrix_Translation(pos.x + c.x, pos.y + c.y, pos.z + c.z));
  st->Actual_BaseCenterpointTranslationWorldMatrix = W;
  const float x = float(rot.x * kDegToRad), y = float(rot.y * kDegToRad), z = float(rot.z * kDegToRad);
  // The x and y angles are negated and z is not; changing one sign alters the direction of turn
  // for stored rotations.
  const auto rx = [&] { if (rot.x != 0) PreMultiply(W, Matrix_RotationX(-x)); };
  const auto ry = [&] { if (rot.y != 0) PreMultiply(W, Matrix_RotationY(-y)); };
  const auto rz = [&] { if (rot.z != 0) PreMultiply(W, Matrix_RotationZ(z)); };
  // Each later step acts on a point first: the name lists the axes in the order they act.
  switch (st->S.SetParametersStatus.RotationOrder) {
    case roZYX: rx(), ry(), rz(); break;
    case roZXY: ry(), rx(), rz(); break;
    case roYXZ: rz(), rx(), ry(); break;
    case roYZX: rx(), rz(), ry(); break;
    case roXZY: ry(), rz(), rx(); break;
    case roXYZ: rz(), ry(), rx(); break;
    default: break;
  }
  // Undoes the centre point for the rotation: with scale 1 the centre c itself becomes 0, stays 0
  // under the rotation and ends at pos + c, so the object turns about it.
  if (c.x != 0 || c.y != 0 || c.z != 0) PreMultiply(W, Matrix_Translation(-c.x, -c.y, -c.z));
  st->Actual_BaseTranslationRotationWorldMatrix = W;
  // A reference into the status, so the replacement of a zero below is written back: a scale of
  // (0, 1, 1) is stored as (1e-8, 1, 1).
  TD3DXVector3& s = st->S.Scale;
  if (s.x == 1 && s.y == 1 && s.z == 1) return;
  // A zero scale would make the matrix singular.
  if (s.x == 0) s.x = 1e-8f;
  if (s.y == 0) s.y = 1e-8f;
  if (s.z == 0) s.z = 1e-8f;
  // Acts first on a point, so scaling is about the object's own origin and not about the centre
  // point.
  PreMultiply(W, Matrix_Scaling(s.x, s.y, s.z));
}

// Camera j = 0 is the head's own view, j = 1 the one for render targets, with the passed zoom and
// FRenderContentViewportRatio. The camera fields in Scene_Status serve as working storage for each
// pass; afterwards they hold the last head's render-target camera.
void TQMT_Object_Drawer::PrepareCameraAndView(TQMT_MultiheadVisibility MultiheadVisibility,
                                              TLumaVISO_CompleteSceneDeviceStatus* Scene_Status, bool,
                                              float ZoomFactorX, float ZoomFactorY, float, float, float) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (!r || !r->FRenderer_Initialized.load() || !Scene_Status) return;
  TCameraCompleteStatus& cam = Scene_Status->S.Camera;
  const TLumaVISO_SceneFadeParametersStatus& fade = Scene_Status->S.FadeParametersStatus;
  const bool direct = MultiheadVisibility == mvDirectBothEyes || MultiheadVisibility == mvDirectLeftEye ||
                      MultiheadVisibility == mvDirectRightEye;
  const bool multihead = r->ActuallyUsingMultiheadMode();
  TQMT_MultiAdapterPresentationConfiguration_PresetView* P = multihead ? r->CurrentPreset_Rendered() : nullptr;
  // Stays in scope to the end of the function, since P and its adapter records are read in all
  // passes.
  TPresetViewReadScope read(P);
  const int32_t heads = multihead ? (P ? P->GetAdaptersCount() : r->RenderedPresetAdaptersCount()) : 1;
  const float aspect = float(r->FAspectRatio_Screen_Corrected);
  for (int32_t i = 0; i < heads; ++i) {
    TQMT_ObjectDrawer_PerHeadDrawData* R = GetPerHeadData(i);
    TQMT_SingleAdapterPresentationConfiguration* H = P ? P->GetAdapterConfig(i) : nullptr;
    for (int32_t j = 0; j <= 1; ++j) {
      TD3DXVector3 camPos = cam.Camera.Pos;
      // The direct modes skip the head's offsets and zooms and show the scene camera as it is.
      if (!direct && j == 0) {
        TD3DXVector2 zoom{1, 1}, offset{0, 0};
        TD3DXVector3 extra{0, 0, 0};
        R->Actual_Camera_ViewingAngle = fade.ViewingAngle;
        if (H) {
          zoom = H->Offset_ViewZoom;
          if (P->FEnable_UserViewportZoomFactor)
            zoom = {zoom.x * P->FUserViewportZoomFactor.x, zoom.y * P->FUserViewportZoomFactor.y};
          offset = H->Offset_ViewPlanePosition;
          if (P->FEnable_UserViewportPositionOffset)
            offset = {offset.x + P->FUserViewportPositionOffset.x, offset.y + P->FUserViewportPositionOffset.y};
          // Comes after the position offset is added, so the offset grows with the picture: 0.1 +
          // 0.1 at a factor of 2 gives 0.4.
          if (P->FEnable_UserPerHeadZoomFactor) {
            zoom = {zoom.x * P->FUserPerHeadZoomFactor.x, zoom.y * P->FUserPerHeadZoomFactor.y};
            offset = {offset.x * P->FUserPerHeadZoomFactor.x, offset.y * P->FUserPerHeadZoomFactor.y};
          }
          // The head's offset is added before the user factor applies: (60 + 5) * 1.2 gives 78
          // degrees.
          R->Actual_Camera_ViewingAngle = (fade.ViewingAngle + H->Offset_CamViewingAngle) *
                                          (P->FEnable_UserCameraViewingAngle ? P->FUserCameraViewingAngle : 1.0f);
          extra = Vec3_Scale(H->Offset_CamDirection, float(kDegToRad));
          camPos = Vec3_Add(cam.Camera.Pos, H->Offset_CamPosition);
        }
        zoom = {zoom.x * r->FViewPortScalingFactor, zoom.y * r->FViewPortScalingFactor};
        R->Actual_Camera_Projection_Matrix[0] =
            Matrix_PerspectiveFovOffset(fade.NearPlane, fade.FarPlane, float(R->Actual_Camera_ViewingAngle * kDegToRad),
                                        aspect, zoom.x, zoom.y, offset.x, offset.y);
        cam.Camera_crX = extra.x, cam.Camera_crY = extra.y, cam.Camera_crZ = extra.z;
      } else {
        const float fov = float(fade.ViewingAngle * kDegToRad);
        R->Actual_Camera_ViewingAngle = fade.ViewingAngle;
        if (j == 1)
          R->Actual_Camera_Projection_Matrix[1] = Matrix_PerspectiveFovOffset(
              fade.NearPlane, fade.FarPlane, fov, FRenderContentViewportRatio, ZoomFactorX, ZoomFactorY, 0, 0);
        else
          R->Actual_Camera_Projection_Matrix[0] = Matrix_PerspectiveFov(fade.NearPlane, fade.FarPlane, fov, aspect);
        // Camera_Matrix already holds this rotation, so it acts twice here; stored shows were
        // arranged with it, so it stays.
        cam.Camera_crX = float(cam.Camera.Rotation.x * kDegToRad);
        cam.Camera_crY = float(cam.Camera.Rotation.y * kDegToRad);
        cam.Camera_crZ = float(cam.Camera.Rotation.z * kDegToRad);
      }
      // Scales the stereo shift to the viewing angle: 28 degrees gives 1, 56 gives 0.5. The lower
      // bound of 1 degree avoids a division by zero and caps the factor at 28.
      R->Actual_Camera_ViewingAngle_SperarationFactor = 28.0f / std::max(R->Actual_Camera_ViewingAngle, 1.0f);
      TD3DXMatrix m1, m2, M;
      // Rx acts on a point first, then Ry, Rz and the camera matrix.
      Matrix_Multiply(m1, Matrix_RotationY(cam.Camera_crY), Matrix_RotationX(cam.Camera_crX));
      Matrix_Multiply(m2, Matrix_RotationZ(cam.Camera_crZ), m1);
      Matrix_Multiply(M, cam.Camera_Matrix, m2);
      cam.Camera_PositionVector = camPos;
      cam.Camera_DirectionVector = Vec3_TransformCoord(Vec3_Set(0, 0, 2), M);
      cam.Camera_UpVector = Vec3_TransformCoord(Vec3_Set(0, 1, 0), M);
      // The look-at uses the direction from position to target, so the length of the direction
      // vector has no influence.
      cam.Camera_TargetVector = Vec3_Add(cam.Camera_PositionVector, cam.Camera_DirectionVector);
      R->Actual_Camera_View_Matrix[j] =
          Matrix_LookAt(cam.Camera_PositionVector, cam.Camera_TargetVector, cam.Camera_UpVector, 0);
      // Has to run inside the pass: the angle and its separation factor in R are overwritten by
      // the next camera.
      ApplyHeadCorrections(*R, i, j, H, P);
    }
  }
}

// Adds to a projection just built for this pass; a second run on the same matrix would shift it
// twice.
void TQMT_Object_Drawer::ApplyHeadCorrections(TQMT_ObjectDrawer_PerHeadDrawData& R, int32_t i, int32_t j,
                                              TQMT_SingleAdapterPresentationConfiguration* H,
                                              TQMT_MultiAdapterPresentationConfiguration_PresetView* P) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TD3DXMatrix& proj = R.Actual_Camera_Projection_Matrix[j];
  // Stereo: two heads of a stereo preset get the eye separation and convergence (no HMD here).
  if (H && P && r->FRenderStage == rsRenderContent && P->FStereo3D_Enable && P->GetAdaptersCount() == 2) {
    const float F = R.Actual_Camera_ViewingAngle_SperarationFactor;
    const float sep = r->FStereo3D_Separation_Active, conv = r->FStereo3D_Convergence_Active;
    // Row 2 is multiplied by the depth and divided by it again, so the separation shifts the
    // picture equally at all distances. Row 3 is divided only, so the convergence shift fades with
    // distance. The two eyes get opposite signs, and the render-target camera takes the
    // convergence part alone.
    if (H->EyeType == etStereo3DRightEye) {
      if (j == 0) proj.m[2][0] += sep * F;
      proj.m[3][0] -= conv * F;
    } else if (H->EyeType == etStereo3DLeftEye) {
      if (j == 0) proj.m[2][0] -= sep * F;
      proj.m[3][0] += conv * F;
    }
  }
  // Saved after stereo and before the pixel shift, so this copy stays steady from frame to frame.
  R.Actual_Camera_Projection_Matrix_Original[j] = proj;
  // Temporal anti-aliasing: the projection follows the frame's pixel shift at the input size of
  // the head's upscaler (relative render targets come with the image objects).
  if (i >= 0 && size_t(i) < r->FBackbuffer_RenderTargetData.size()) {
    const auto* head = r->FBackbuffer_RenderTargetData[size_t(i)].get();
    if (head && head->DLSS_Enabled && head->DLSS_Instance && head->DLSS_Instance->InputWidth() > 0 &&
        head->DLSS_Instance->InputHeight() > 0) {
      // Clip space is 2 wide, hence pixels / width * 2: a quarter pixel at 1920 gives about
      // 0.00026. The y part is subtracted because clip-space y points up while pixel rows count
      // down.
      proj.m[2][0] += r->FTAA_PixelShiftVector[0] / float(head->DLSS_Instance->InputWidth()) * 2;
      proj.m[2][1] -= r->FTAA_PixelShiftVector[1] / float(head->DLSS_Instance->InputHeight()) * 2;
    }
  }
}
