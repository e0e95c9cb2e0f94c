#pragma once
// The bridge at each object address between the object device's per-frame status and the one
// renderable object that draws it: world matrix, per-head cameras, and the forwarded calls.

#include "render/core/QMT_D3D_Object.h"
#include "render/core/QMT_D3D_Renderer_MultiheadViews.h"
#include "render/core/QMT_Object_Keeper.h"
#include "render/foundation/QMT_D3D_Renderer_SurfaceDesc.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <deque>
#include <mutex>

// The object device's complete status as the drawer reads and writes it.
struct TLumaVISO_CompleteObjectDeviceStatus {
  TLumaVISO_ObjectDeviceStatus S;
  TD3DXMatrix Actual_BaseWorldMatrix, Actual_BaseCenterpointTranslationWorldMatrix,
      Actual_BaseTranslationRotationWorldMatrix, Actual_WorldMatrix_Basic, Actual_WorldMatrix;
  TD3DXMatrix Actual_ViewMatrix, Actual_ProjectionMatrix;  // of the last draw
  float Actual_UserWorldScaling = 1;
  bool Actual_ModifiersStatusChanged[10] = {};
  TLumaVISO_MaskCoordsDeviceStatus Actual_MaskCoordsDeviceStatus[3];
};


struct TQMT_ObjectDrawer_PerHeadDrawData {
  bool DrawObject = false;
  TQMT_Renderer_Viewport Actual_RenderTargetViewport;
  TD3DXMatrix Actual_Camera_View_Matrix[2];
  TD3DXMatrix Actual_Camera_Projection_Matrix[2];
  TD3DXMatrix Actual_Camera_Projection_Matrix_Original[2];
  float Actual_Camera_ViewingAngle = 0;
  float Actual_Camera_ViewingAngle_SperarationFactor = 0;
  int64_t MotionVectors_CalcedFor_RenderFrameNr = 0;
  TD3DXMatrix MotionVectors_mWorldViewProj, MotionVectors_mWorldViewProjPrev;
};

class TQMT_Object_Drawer;
// The renderable object a drawer keeps and owns: its image object.
TQMT_D3D_Object* CreateDrawerObject(TQMT_D3D_Renderer* Renderer, TQMT_Object_Drawer* Drawer);
// The drawer of an object address on a renderer (nullptr when there is none): objects that draw
// into each other's render targets find each other through it.
TQMT_Object_Drawer* DrawerOfAddress(TQMT_D3D_Renderer* Renderer, int32_t Address);

class TQMT_Object_Drawer : public TQMT_Object_Keeper {
 public:
  TQMT_Object_Drawer(TQMT_D3D_Renderer* AAssigned_Renderer, int32_t AAddress,
                     TLumaVISO_CompleteObjectDeviceStatus* aObjectStatus,
                     TLumaVISO_CompleteSceneDeviceStatus* aSceneStatus);
  ~TQMT_Object_Drawer() override;

  // Position, rotation, scale and centre point onto the base matrix in Actual_WorldMatrix_Basic.
  void PrepareWorldMatrix(bool Reset);
  // Both cameras (head and render target) of every head.
  void PrepareCameraAndView(TQMT_MultiheadVisibility MultiheadVisibility,
                            TLumaVISO_CompleteSceneDeviceStatus* Scene_Status, bool RenderingToRendertargettexture,
                            float ZoomFactorX, float ZoomFactorY, float AspectRatio, float aViewportWidth,
                            float aViewportHeight);
  bool Draw();
  // The frame's preparation of the object (on a worker of the render-prepare pool).
  bool PrepareDrawing();
  void PreparePerFrameData();
  void AddToCommandListArray(int32_t /*CommandListArrayIndex*/) {}
  // Grows the table to Index + 1 records (a negative index counts as 0).
  TQMT_ObjectDrawer_PerHeadDrawData* GetPerHeadData(int32_t Index);
  void ClearPerHeadData();
  TD3DXMatrix* TextureTransformMatrix(int32_t Index);

  TQMT_D3D_Object* FScreenImage = nullptr;
  int32_t FAddress = 0;
  float FAlphaOffset = 0, OneMinusAlphaOffset = 1;
  bool FDrawnSomethingThisCall = false;
  bool DrawObject = false;
  int64_t ObjectDrawnAtFrameNr = -1;
  TLumaVISO_CompleteObjectDeviceStatus* Used_Object_Status = nullptr;
  TD3DColorValue ObjectColor_Old;
  TLumaVISO_CompleteSceneDeviceStatus* Used_Scene_Status = nullptr;
  int32_t Used_Scene_Address = 0;
  // Render-content viewport ratio of the render-target camera (the image object's).
  float FRenderContentViewportRatio = 16.0f / 9.0f;
  // The image object's texture transforms (slots 0 to 9).
  TD3DXMatrix FTextureTransform[10];

 private:
  // Stereo projection, then the kept original, then the anti-aliasing shift (head i, camera j).
  void ApplyHeadCorrections(TQMT_ObjectDrawer_PerHeadDrawData& R, int32_t i, int32_t j,
                            TQMT_SingleAdapterPresentationConfiguration* H,
                            TQMT_MultiAdapterPresentationConfiguration_PresetView* P);
  std::deque<TQMT_ObjectDrawer_PerHeadDrawData> FPerHeadDrawData;  // records keep their address
  std::recursive_mutex FPerHeadData_CS;
};
