// Bringing a loaded image object up to date for this frame's draws: its target and camera data,
// the recomputed mask coordinates, modifiers, lights and normals, and the vertex upload.
#include "render/objects/QMT_D3D_Image.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Object_Drawer.h"

#include <atomic>

namespace {

// The picture's U and V components of texture level L.
constexpr TObjectTarget kTexU[3] = {otTex0U, otTex1U, otTex2U};
constexpr TObjectTarget kTexV[3] = {otTex0V, otTex1V, otTex2V};

// The vertex components (bits by TObjectTarget) that each modifier target moves.
constexpr uint16_t kTargetComponents[mitTex2UV + 1] = {
    1 << otPosX, 1 << otPosY, 1 << otPosZ,
    1 << otPosX | 1 << otPosY, 1 << otPosX | 1 << otPosZ, 1 << otPosY | 1 << otPosZ,
    1 << otPosX | 1 << otPosY | 1 << otPosZ,
    1 << otTex0U, 1 << otTex0V, 1 << otTex0U | 1 << otTex0V,
    1 << otTex1U, 1 << otTex1V, 1 << otTex1U | 1 << otTex1V,
    1 << otTex2U, 1 << otTex2V, 1 << otTex2U | 1 << otTex2V};

// Marks the components when forced or when one of them is marked already (an earlier modifier
// moves the same component, so this one is computed again on top of it).
bool MarkComponents(bool (&Marks)[9], uint16_t Components, bool Force) {
  // Force carries the modifier's own change; without it, the modifier is still taken along when a
  // component it shares is marked. With X marked, an unchanged modifier on X and Y returns true
  // and marks Y too, so later modifiers on Y follow in turn.
  bool mark = Force;
  for (int32_t c = 0; c < 9; ++c) mark = mark || ((Components >> c & 1) && Marks[c]);
  if (mark)
    for (int32_t c = 0; c < 9; ++c)
      if (Components >> c & 1) Marks[c] = true;
  return mark;
}

}  // namespace

// Finds the picture object at an object address. Addresses run from 0 to 299; any other number, an
// address without a drawer or a drawer whose screen object is of another class gives nullptr, so
// callers have to test the result.
TQMT_D3D_Image* TQMT_D3D_Image::ImageOfAddress(int32_t Address) const {
  if (Address < 0 || Address >= 300) return nullptr;
  TQMT_Object_Drawer* d = DrawerOfAddress(FAssigned_Renderer, Address);
  return d ? dynamic_cast<TQMT_D3D_Image*>(d->FScreenImage) : nullptr;
}

TLumaVISO_CompleteObjectDeviceStatus* TQMT_D3D_Image::ObjectStatusOfAddress(int32_t Address) const {
  if (Address < 0 || Address >= 300) return nullptr;
  TQMT_Object_Drawer* d = DrawerOfAddress(FAssigned_Renderer, Address);
  return d ? d->Used_Object_Status : nullptr;
}

// Returns true when the object can be drawn this frame and keeps the same answer in
// FPreparedForDrawing. Change flags are gathered first and decide how much is computed. The steps
// build on each other: target data, the model's pose, coordinates, modifiers, lights, normals, the
// upload, and the cameras last.
bool TQMT_D3D_Image::PrepareDrawing(bool AllowMultithreading, bool IsCalledFromLoaderThread) {
  // The loader holds the exclusive area while it prepares: its own call may not wait for it.
  if (!FObjectLoaded) {
    FPreparedForDrawing = false;
    return false;
  }
  const bool entered = Enter_ObjectAccessArea(0);
  if (!entered && !IsCalledFromLoaderThread) {
    FPreparedForDrawing = false;
    return false;
  }
  bool result = false;
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TQMT_Object_Drawer* drawer = FAssigned_ObjectDrawer;
  TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  // Both the normal way out and the exception path run this. It leaves the access area only if
  // this call entered it, since the loader's own call may run inside an area that is already held.
  auto finish = [&] {
    FNeedsFullPrepare = FNormals_Modified = FVertexData_Modified = false;
    FActuallyAllowMultithreading = true;
    if (entered) Leave_ObjectAccessArea();
    FPreparedForDrawing = result;
  };
  // The loaded flag is tested again because it may have changed between the first test and
  // entering the area. Leaving this way does not touch the change flags, so a pending full
  // preparation is still pending at the next call.
  if (!FObjectLoaded || !FHas_AssignedData || !drawer || !status || !r || FActualObjectID != FForcedObjectID) {
    if (entered) Leave_ObjectAccessArea();
    FPreparedForDrawing = false;
    return false;
  }
  try {
    FActuallyAllowMultithreading = AllowMultithreading;
    TLumaVISO_ObjectDeviceStatus& S = status->S;
    TQMT_SetParametersStatus& sp = S.SetParametersStatus;

    // Target and camera data: the screen, or another object's render-target level.
    TRenderingContentDataSet_CameraAndView& cv = FUsed_IsRenderingContentDataSet_CameraAndView;
    TQMT_ObjectDrawer_PerHeadDrawData* head0 = drawer->GetPerHeadData(0);
    const D3D12_VIEWPORT& v0 = head0->Actual_RenderTargetViewport.Viewport12;
    cv = {};
    cv.mIsRenderingContentViewportRatio = v0.Height > 0 ? v0.Width / v0.Height : 0;
    const int32_t heads = r->ActuallyUsingMultiheadMode() ? std::max(r->RenderedPresetAdaptersCount(), 1) : 1;
    for (int32_t i = 0; i < heads; ++i) {
      TQMT_ObjectDrawer_PerHeadDrawData* h = drawer->GetPerHeadData(i);
      // A head takes the viewport of its back-buffer texture when it has one and the plain
      // viewport otherwise; a head with neither keeps what it had.
      if (size_t(i) < r->FViewPortBackBufferTexture.size()) h->Actual_RenderTargetViewport = r->FViewPortBackBufferTexture[size_t(i)];
      else if (size_t(i) < r->FViewPort.size()) h->Actual_RenderTargetViewport = r->FViewPort[size_t(i)];
      h->DrawObject = true;
    }
    const TLumaVISO_CompleteGlobalDeviceStatus* global =
        static_cast<const TLumaVISO_CompleteGlobalDeviceStatus*>(r->FGlobal_Status);
    FRendertargetClearColor = global ? global->S.Background_Color : r->FColorBackground;
    // The object draws to the screen unless device, number and texture level together name a
    // target; one missing part is enough to fall back to the screen. Level 2 is the last one
    // accepted.
    const bool toScreen = sp.Rendertarget_RelativeDevice == 0 || sp.Rendertarget_RelativeDevice_Nr < 0 ||
                          sp.Rendertarget_TextureLevel < 0 || sp.Rendertarget_TextureLevel > 2;
    if (!toScreen) {
      cv.mIsRenderingContentToRenderTarget = true;
      TQMT_D3D_Image* target = ImageOfAddress(sp.Rendertarget_RelativeDevice_Nr);
      // The target's surface is looked at only while this call holds the target's access area.
      // When the area cannot be entered, head 0 keeps the viewport chosen above, and the target
      // size below comes from that one.
      if (target && target->FObjectLoaded && target->Enter_ObjectAccessArea(0)) {
        TQMT_Renderer_Surface& rt = target->FImageOrMaskTextureRTSurface[0][sp.Rendertarget_TextureLevel];
        if (TQMT_Renderer_D3D12_Resource* res = rt.Resource()) {
          D3D12_VIEWPORT& v = head0->Actual_RenderTargetViewport.Viewport12;
          v = {0, 0, float(res->GPUResource_Desc.Width), float(res->GPUResource_Desc.Height), 0, 1};
        }
        target->Leave_ObjectAccessArea();
      }
      for (int32_t i = 1; i < heads; ++i) drawer->GetPerHeadData(i)->Actual_RenderTargetViewport = head0->Actual_RenderTargetViewport;
      const D3D12_VIEWPORT& v = head0->Actual_RenderTargetViewport.Viewport12;
      cv.mIsRenderingContentViewportRatio = v.Height > 0 ? v.Width / v.Height : 0;
      cv.mIsRenderingContentViewportZoomFactorY = cv.mIsRenderingContentViewportZoomFactorX;
      cv.mTargetWidth = int32_t(v.Width);
      cv.mTargetHeigth = int32_t(v.Height);
      if (TLumaVISO_CompleteObjectDeviceStatus* ts = ObjectStatusOfAddress(sp.Rendertarget_RelativeDevice_Nr))
        FRendertargetClearColor = ts->S.DrawRenderTarget_Color;
    }

    // The model's pose at the frame's live-clock time; a change is computed in this frame and
    // the next, so both vertex buffers carry it.
    if (IsCalledFromLoaderThread) F3DModel_Object_AnimationChanged = 2;
    if (IQMT_Renderer_3DModel* model = F3DModel_Object.get(); model && model->LoadedAndPrepared()) {
      if (IsCalledFromLoaderThread) {
        // The model's textures take their slots in the object's shader-visible range once a load.
        std::vector<TQMT_Renderer_Texture*> textures;
        model->PrepareD3DTextureArray(textures, FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV.get(), nullptr);
        // They are only ever sampled from now on.
        TQMT_D3D12_Renderer_CommandManager* copy = FD3D12Obj_CommandManager_Copy.get();
        if (!textures.empty() && copy && SUCCEEDED(r->D3D12_CommandManager_EnterBeginRecording(copy, false))) {
          for (TQMT_Renderer_Texture* x : textures)
            if (x && x->Resource())
              r->D3D12_ResourceBarrier(&copy->Renderer_CommandList(), x->Resource(), x->Resource()->GPUResource_State,
                                       D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
          r->D3D12_CommandManager_EndExecuteAndLeave(copy);
        }
      }
      model->PrepareForNextFrame();
      if (model->Animate(r->FLiveClockPositionS_ForCurrentFrame, 0, FIsFirstTimeDrawing))
        F3DModel_Object_AnimationChanged = 2;
      // The counter tells how many pose passes are still due. From 2, Run3DModelPosePass lowers it
      // by one for each pass that succeeds, 2 to 1 to 0, so a failed pass is tried again at the
      // next preparation.
      if (F3DModel_Object_AnimationChanged > 0 && model->VertexDataCount() > 0 && FD3D12Obj_ShaderTechnique_Compute)
        Run3DModelPosePass(IsCalledFromLoaderThread ? 20000 : 0, IsCalledFromLoaderThread);
    }

    for (int32_t t = 0; t < 9; ++t) FUpdated_Target[t] = FNeedsToUpdateTarget[t] = FIsModificatedTarget[t] = false;
    if (Fimage_TriangleListCount > 0 || FNeedsFullPrepare || FLayoutType != lvltImage) {
      // What changed since the last preparation.
      FNormals_Modified = FNeedsFullPrepare;
      for (int32_t L = 0; L < 3; ++L) {
        const bool coords = status->Actual_MaskCoordsDeviceStatus[L].StatusChanged_MaskCoordsDevice && sp.TexCoordOp[L] == 0;
        if (FNeedsFullPrepare || coords) {
          FNeedsToCalcTextureCoords[L] = true;
          FVertexData_Modified = true;
        }
      }
      const int32_t used = std::clamp(sp.UsedModifiers.ModifiersCount, 0, 10);
      // The list only grows: the loaded state and bitmap remembered in each entry must last from
      // frame to frame, as the comparison below depends on them.
      if (FDoCalcModifiers_DataSet.size() < size_t(used)) FDoCalcModifiers_DataSet.resize(size_t(used));
      IQMT_ImageObjectEngine& engine = ImageObjectEngine();
      for (int32_t m = 0; m < used; ++m) {
        const int32_t nr = sp.UsedModifiers.Modifiers[m].Nr;
        const TLumaVISO_CompleteModifierDeviceStatus* dev = nr >= 0 && nr < 300 ? engine.ModifierDeviceStatus(nr) : nullptr;
        // A modifier without a device status or with a target outside the table is passed over,
        // since the target serves as index into kTargetComponents.
        if (!dev || dev->S.Target < mitPosX || dev->S.Target > mitTex2UV) continue;
        const TModifierImageTarget target = dev->S.Target;
        const uint16_t parts = kTargetComponents[target];
        // Each modifier that gets this far marks what it moves as modified. Whether it must be
        // computed again is decided separately below, so an unchanged modifier still counts as
        // present.
        MarkComponents(FIsModificatedTarget, parts, true);
        TQMT_DoCalcModifiers_DataSet& d = FDoCalcModifiers_DataSet[size_t(m)];
        const bool loaded = engine.ModifierImage(nr).Assigned();
        bool changed = FNeedsFullPrepare || sp.SetParametersStatusChanged || status->Actual_ModifiersStatusChanged[m] ||
                       loaded != d.ModifierObjectLoaded_Last ||
                       d.SourceBitmap_Last.Identity() != d.SourceBitmap.Identity();
        if (target >= mitTex0U) {
          // A texture coordinate follows its level's mask coordinates.
          const int32_t L = (target - mitTex0U) / 3;
          const bool texture = L == 0 ? !FImage_Textures[0].empty() && FImage_Textures[0][0].IsNotNil()
                                      : FMaskTexture[0][L].IsNotNil();
          changed = changed || (texture && status->Actual_MaskCoordsDeviceStatus[L].StatusChanged_MaskCoordsDevice);
        }
        // When this returns false nothing has changed, so the remembered values below already
        // equal the current ones and skipping their update loses nothing.
        if (!MarkComponents(FNeedsToUpdateTarget, parts, changed)) continue;
        d.ModifierObjectLoaded_Last = loaded;
        d.SourceBitmap_Last = d.SourceBitmap;
        // Moved positions tilt the faces; centre sources move whole faces and keep them.
        if (!FNormals_Modified && target <= mitPosXYZ && dev->S.Source != misTriangleCenterPos &&
            dev->S.Source != misQuaderCenterPos)
          FNormals_Modified = FVertexData_Modified = true;
      }
      for (int32_t L = 0; L < 3; ++L)
        if (FNeedsToUpdateTarget[kTexU[L]] || FNeedsToUpdateTarget[kTexV[L]] || FNeedsFullPrepare)
          FNeedsToCalcTextureCoords[L] = true;

      // CalcMaskCoords comes first because the loop above has just asked it to recalculate the
      // levels whose coordinates a modifier moves; the modifiers follow.
      CalcMaskCoords();
      PrepareModifierData();
      FLights_Modified = false;
      FLights_Count = 0;
      PrepareLights(false);

      if (FNeedsFullPrepare || S.StatusChanged_ObjectDevice || sp.SetParametersStatusChanged || FVertexData_Modified) {
        FRenderStateBlock_Modified = true;
        std::atomic_ref<int32_t>(r->TotalStatebuffersUpdated) += 1;
      }
      if (FNormals_Modified) {
        // Normals wait until the modifiers are through, because they are computed from the moved
        // positions. Marking the vertex data then makes the new frames reach the vertex buffer in
        // the upload below.
        CalcNormalVectors();
        FVertexData_Modified = true;
      }
      if (FVertexData_Modified && FLayoutType == lvltImage && !FObjectTriangleList_CPU.empty() &&
          FObjectTriangleListVertexBuffer.VertexBuffer.Resource()) {
        FObjectTriangleList_GPU = FObjectTriangleList_CPU;
        // The size counts whole triangles and the stride a single vertex; the two fit together
        // only as long as a triangle consists of its vertices and nothing else.
        const HRESULT hr = r->D3D12_Update_VertexBuffer(
            FObjectTriangleListVertexBuffer.VertexBuffer, int32_t(FObjectTriangleList_GPU.size() * sizeof(TQMT_Image_Triangle)),
            int32_t(sizeof(TQMT_3DMesh_Vertex_NTB)), FObjectTriangleList_GPU.data(),
            D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr);
        if (SUCCEEDED(hr)) {
          ++FVertexBufferUploads;
          std::atomic_ref<int32_t>(r->TotalVertexbuffersUpdated) += 1;
        }
      }
    }

    // Cameras of every head when anything they depend on changed.
    FCameraOrView_Modified = false;
    TLumaVISO_CompleteSceneDeviceStatus* scene = drawer->Used_Scene_Status;
    // The comparison with the last camera data catches changes that the scene's status does not
    // report, such as a render target of another size, and sets up the cameras again for them.
    if (FNeedsFullPrepare || (scene && scene->StatusChanged_CompleteSceneDevice) ||
        !(cv == FOld_IsRenderingContentDataSet_CameraAndView)) {
      std::atomic_ref<int32_t>(r->TotalCamerasOrViewsUpdated) += 1;
      FCameraOrView_Modified = true;
      drawer->FRenderContentViewportRatio =
          cv.mIsRenderingContentViewportRatio > 0 ? cv.mIsRenderingContentViewportRatio : drawer->FRenderContentViewportRatio;
      drawer->PrepareCameraAndView(mvBothEyes, scene, cv.mIsRenderingContentToRenderTarget,
                                   cv.mIsRenderingContentViewportZoomFactorX, cv.mIsRenderingContentViewportZoomFactorY,
                                   cv.mIsRenderingContentViewportRatio, 0, 0);
      FOld_IsRenderingContentDataSet_CameraAndView = cv;
    }
    // Mip chains of this frame's draws take their descriptors from the start of the range again.
    if (TQMT_Renderer_D3D12_DescriptorHeapSlave* mips = FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator.get())
      mips->NumDescriptorsInHeapBy_DescriptorHandle_Next = mips->FHeap_First_Next_Descriptor_BaseIndex;
    result = true;
  } catch (...) {
    result = false;
    finish();
    throw;
  }
  finish();
  return result;
}

void TQMT_D3D_Image::Run3DModelPosePass(uint32_t TimeToWaitFor, bool FromLoader) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TQMT_D3D12_Renderer_CommandManager* m = FD3D12Obj_CommandManager_Graphics.get();
  IQMT_Renderer_3DModel* model = F3DModel_Object.get();
  if (!r || !m || !model) return;
  FVertexData_Modified = false;
  if (FAILED(r->D3D12_CommandManager_EnterBeginRecording(m, false))) return;
  HRESULT hr = E_FAIL;
  try {
    // The poses must be updated before the pass is dispatched. A failed update leaves hr at
    // E_FAIL, so the change counter stays and the pass remains due. The recording is ended on the
    // exception path too; otherwise the command manager would stay entered.
    if (SUCCEEDED(model->UpdateD3DPosesData(FD3D12Obj_CommandManager_Copy.get())))
      hr = model->DispatchPosePass(m, FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_Compute.get(),
                                   FD3D12Obj_ShaderTechnique_Compute.get(), TimeToWaitFor);
  } catch (...) {
    r->D3D12_CommandManager_EndExecuteAndLeave(m);
    throw;
  }
  r->D3D12_CommandManager_EndExecuteAndLeave(m);
  if (SUCCEEDED(hr)) --F3DModel_Object_AnimationChanged;
  else if (FromLoader) RendererLog(FBasicObjectName + QStringLiteral(" error: Initial 3DModel animation FAILED"));
}
