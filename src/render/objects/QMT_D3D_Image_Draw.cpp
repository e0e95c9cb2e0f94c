// One draw of a prepared image object for the renderer's current head and eye: the textures of
// its levels, the final target (the head's picture or another object's render target), and the
// technique's passes recorded on the head pass's list.
#include "render/objects/QMT_D3D_Image.h"

#include "core/Globale_Definitionen_Clock.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

bool Ready(const TQMT_Renderer_Surface* S) { return S && S->Resource() && S->Resource()->GPUResource; }
bool Ready(const TQMT_Renderer_Texture* T) { return T && T->Resource() && T->Resource()->GPUResource; }

// Runs its action when the scope ends, through a continue or an exception too.
template <class F>
struct TAtEnd {
  F Action;
  ~TAtEnd() { Action(); }
};
template <class F>
TAtEnd(F) -> TAtEnd<F>;

// The render state the technique activated for the pass (nullptr for the renderer's handles).
const TQMT_Renderer_D3D12_RenderState* ActivePassState(const IQMT_D3D12_ShaderTechnique_UserObject* T) {
  const auto* handle = dynamic_cast<const TQMT_D3D12_ShaderTechnique_UserObject*>(T);
  return handle ? handle->Active_RenderState() : nullptr;
}

// Points only where the pass's pipeline was built for them: a point list on a triangle pipeline
// is not a valid draw.
uint32_t GeometryTopology(const IQMT_D3D12_ShaderTechnique_UserObject* T, TDrawFillMode Mode) {
  constexpr uint32_t kPointList = 1, kTriangleList = 4, kPointPipeline = 1;
  const TQMT_Renderer_D3D12_RenderState* s = ActivePassState(T);
  const bool points = s && s->StateDesc.Desc_Type == st_Graphics && s->StateDesc.Graphics.PrimitiveTopologyType == kPointPipeline;
  return Mode == dfmPoint && points ? kPointList : kTriangleList;
}

}  // namespace

void TQMT_D3D_Image::ChooseTexLevelTextures() {
  const bool eye = FAssigned_Renderer->FStereo3D_EyeBoolIndex;
  for (int32_t L = 0; L < 3; ++L) {
    const bool e = FAssigned_Values.Stereo3DSwappedEyes[L] ? !eye : eye;
    TQMT_Renderer_Texture* t = nullptr;
    bool used = false;
    if (Ready(&FImageOrMaskTextureRTMotionBlurTexture[e ? 1 : 0][L])) {
      // A render target with motion blur shows its accumulated blur.
      t = &FImageOrMaskTextureRTMotionBlurTexture[e ? 1 : 0][L], used = e;
    } else if (L == 0) {
      std::vector<TQMT_Renderer_Texture>& own = FImage_Textures[e ? 1 : 0];
      if (!own.empty() && Ready(&own[0])) t = &own[0], used = e;
      else if (!FImage_Textures[0].empty() && Ready(&FImage_Textures[0][0])) t = &FImage_Textures[0][0];
    } else if (Ready(&FMaskTexture[0][L])) {
      t = Ready(&FMaskTexture[e ? 1 : 0][L]) ? &FMaskTexture[e ? 1 : 0][L] : &FMaskTexture[0][L];
      used = t == &FMaskTexture[1][L];
    }
    FUsedTextureForTexLevelPtr[L] = t;
    FUsedTextureForTexLevel[L] = t != nullptr;
    FUsed_Stereo3DEyeBoolIndexForTexLevel[L] = used;
  }
}

bool TQMT_D3D_Image::ChooseFinalTarget(TDrawTarget& T) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  const TQMT_SetParametersStatus& sp = ObjectStatus()->S.SetParametersStatus;
  const int32_t self = FAssigned_ObjectDrawer->FAddress;
  const int32_t nr = sp.Rendertarget_RelativeDevice_Nr, L = sp.Rendertarget_TextureLevel;
  T = {};
  if (sp.Rendertarget_RelativeDevice == 0 || nr == self || nr < 0 || nr >= 300 || L < 0 || L > 2) {
    const size_t v = size_t(std::max(r->FCurrentViewportNr, 0));
    TQMT_D3D_Renderer::TBackbuffer_RenderTargetData* rec =
        r->FBackbuffer_RenderTargetTexture_Enabled && v < r->FBackbuffer_RenderTargetData.size()
            ? r->FBackbuffer_RenderTargetData[v].get()
            : nullptr;
    if (rec) {
      T.Surface = Ready(&rec->RenderTargetMultiSampleSurface) ? &rec->RenderTargetMultiSampleSurface
                  : rec->DLSS_Enabled                         ? &rec->DLSS_InputSurface
                                                              : &rec->RenderTargetSurface;
      T.Depth = &rec->RenderTargetDepthBuffer;
    } else {
      T.Surface = r->Actual_Backbuffer;  // straight onto the screen
    }
  } else {
    TQMT_D3D_Image* dest = ImageOfAddress(nr);
    if (!dest || !dest->FObjectLoaded) {
      RendererLog(FBasicObjectName + QStringLiteral(".Draw skipped: Dest-Object\u00B4s Rendertarget not ready"));
      r->IncObjectsToDrawWhichAreNotLoadedYet();
      return false;
    }
    const int32_t e = r->FStereo3D_EyeBoolIndex ? 1 : 0;
    T.Surface = &dest->FImageOrMaskTextureRTSurface[e][L];
    if (TQMT_Renderer_D3D12_Resource* res = T.Surface->Resource()) {
      if (L == 0) {
        const TLumaVISO_CompleteObjectDeviceStatus* ds = dest->ObjectStatus();
        res->ColorValue_ToClearWith = ds ? ds->S.DrawRenderTarget_Color : TD3DColorValue{};
        res->ClearingDisabled = ds && !ds->S.SetParametersStatus.ClearRendertargetEnabled;
      } else {
        // Masks start transparent black each frame.
        res->ColorValue_ToClearWith = TD3DColorValue{};
        res->ClearingDisabled = false;
      }
    }
  }
  if (!Ready(T.Surface)) {
    RendererLog(FBasicObjectName + QStringLiteral(".Draw skipped: Final_Rendertarget = NIL"));
    r->IncObjectsToDrawWhichAreNotLoadedYet();
    T = {};
    return false;
  }
  if (T.Depth && T.Depth->IsNil()) T.Depth = nullptr;
  return true;
}

void TQMT_D3D_Image::RecordPasses(TQMT_D3D12_Renderer_CommandManager* m, const TDrawTarget& T, bool ToTarget) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TQMT_Object_Drawer* drawer = FAssigned_ObjectDrawer;
  TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  IQMT_D3D12_ShaderTechnique_UserObject* t = FD3D12Obj_ShaderTechnique_Active;
  FDrawCallsLastDraw = 0;
  TQMT_Renderer_D3D12_Resource* vb = FObjectTriangleListVertexBuffer.VertexBuffer.Resource();
  const bool text = FLayoutType == lvltText && FQMTFont;  // letters instead of the picture mesh
  IQMT_Renderer_3DModel* model = F3DModel_Object.get();
  if (FLayoutType != lvlt3DModel || !model || !model->LoadedAndPrepared()) model = nullptr;
  if (!t || (!text && !model && (!vb || !vb->GPUResource))) return;
  TQMT_Renderer_D3D12_RootSignature* rs = &r->FD3D12_RootSignature_Objects_Graphics;
  FPass_FinalSurface = T.Surface, FPass_FinalTexture = nullptr, FPass_FinalDepth = T.Depth;
  FPass_MotionVectorSurface = nullptr, FPass_MotionVectorTexture = nullptr;
  FPass_CommandManager = m;
  FPass_FinalClears = ToTarget;  // a destination's first binding in a frame clears it
  FPassSet = TPassSet{};
  // The object's own effect technique gets pipelines for the targets of each of its passes; the
  // renderer's handles draw their one pass into the final target.
  auto* effect = t == FD3D12Obj_ShaderTechnique_Graphics && FD3D12Obj_ShaderTechniqueSettings
                     ? dynamic_cast<TQMT_D3D12_ShaderTechnique_UserObject*>(t)
                     : nullptr;
  if (effect) {
    effect->Acquire();
    Calc_ShaderPassesRendertargets(effect->BaseData().Passes_RTs_DB_Array);
    const bool ready = effect->BeginUsage_IfValid_BaseData(rs, 0, true);
    effect->Release();
    if (!ready) return;
  } else if (!t->BeginUsage_IfValid(T.Surface, T.Depth, rs, 0, true)) {
    return;
  }
  try {
    TQMT_ObjectDrawer_PerHeadDrawData* head = drawer->GetPerHeadData(r->FCurrentHead_Index);

    // View and projection of this head's camera (the second one for render targets).
    const int32_t j = ToTarget ? 1 : 0;
    status->Actual_ViewMatrix = head->Actual_Camera_View_Matrix[j];
    status->Actual_ProjectionMatrix = head->Actual_Camera_Projection_Matrix[j];
    TQMT_Renderer_ConstantBuffer_Object_RootSig& rc = FD3D12Obj_ConstantBuffer_inRootSig;
    const TQMT_Renderer_ConstantBuffer_Object_RootSig fresh;
    rc.iShaderPassNr = fresh.iShaderPassNr;
    rc.iTexIndex_RenderTarget_PassBefore = rc.iTexIndex_RenderTargetDepth_PassBefore = -1;
    rc.iTexIndex_RenderTargetDepth_Slot0 = rc.iTexIndex_RenderTargetDepth_Slot1 = -1;
    rc.iTexIndex_RenderTargetDepth_Slot2 = rc.iTexIndex_RenderTargetDepth_Slot3 = -1;
    if (FIsFirstTimeDrawingInThisFrame) rc.iDXR_UAVIndex_Output = rc.iDXR_UAVIndex_Depth = rc.iDXR_UAVIndex_MV = -1;
    rc.iRenderFrameNr = uint32_t(r->RenderFrameNr.load());
    TQMT_Renderer_Texture* level0 = FUsedTextureForTexLevelPtr[0];
    rc.iTexIndex_Image = level0 && level0->SRVData.IsSet ? level0->SRVData.SRVTexIndexCB : -1;
    const TD3DColorValue& c = status->S.ObjectColor;
    rc.cObjColor = c;
    // The viewport of the final target (a pass with targets of its own takes theirs).
    {
      TQMT_Renderer_D3D12_Resource* final = T.Surface->Resource();
      D3D12_VIEWPORT vp = head->Actual_RenderTargetViewport.Viewport12;
      if (ToTarget || vp.Width <= 0 || vp.Height <= 0)
        vp = {0, 0, float(final->GPUResource_Desc.Width), float(final->GPUResource_Desc.Height), 0, 1};
      rc.sViewport = {vp.TopLeftX, vp.TopLeftY, vp.Width, vp.Height, vp.MinDepth, vp.MaxDepth};
      if (!PrepareConstantBuffers(vp)) {
        t->EndUsage();
        return;
      }
    }

    for (int32_t L = 0; L < 3; ++L)
      if (TQMT_Renderer_Texture* x = FUsedTextureForTexLevelPtr[L]; x && x->Resource())
        r->D3D12_ResourceBarrier(&m->Renderer_CommandList(), x->Resource(), x->Resource()->GPUResource_State,
                                 D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    for (TQMT_Renderer_Texture& x : FImage_Textures[0])
      if (x.Resource())
        r->D3D12_ResourceBarrier(&m->Renderer_CommandList(), x.Resource(), x.Resource()->GPUResource_State,
                                 D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);

    // The renderer's technique handles give one pass into the final target; effect techniques
    // bring their passes and the targets of each. A pass that cannot be bound is left out.
    const int32_t passes = ShaderPassCount();
    const size_t triangles = std::min(FObjectTriangleList_AdditionalInfos.size(), size_t(Fimage_TriangleListCount));
    bool firstPass = true;
    const int32_t image = rc.iTexIndex_Image;  // level 0's texture, the first tile's
    for (int32_t pass = 0; pass < passes; ++pass) {
      if (!ShaderPassRuns(pass)) continue;
      // From here on the pass counts, whether it draws or not.
      const TAtEnd handled{[&] {
        firstPass = false;
        ++rc.iShaderPassNr;
      }};
      const HRESULT set = Check_SetCurrentPass_RTs_UAVs(pass, true);
      if (FAILED(set)) {
        RendererLog(FBasicObjectName + QStringLiteral(".Draw: Failed to set Rendertarget for Pass[") +
                    QString::number(pass) + QLatin1Char(']'));
        continue;
      }
      if (set == 1 || !t->Activate_Pass(m, pass, r->FCurrentHead_Index)) continue;
      // What later passes read of this one becomes readable once its draw is recorded.
      const TAtEnd readable{[&] { SetPassTargetsToShaderResources(m, pass); }};
      if (!firstPass) SetPassBeforeIndices(pass);
      // A compute pass has done its work by being bound; ray-traced passes are not drawn here.
      if (const TQMT_Renderer_D3D12_RenderState* state = ActivePassState(t); state && state->StateDesc.Desc_Type != st_Graphics)
        continue;
      // The viewport of the pass's own first target, else the head's of the final target.
      TQMT_Renderer_Surface* own = FPassSet.RTSurface[0] ? FPassSet.RTSurface[0] : FPassSet.UAVSurface[0];
      TQMT_Renderer_D3D12_Resource* target = own && own->Resource() ? own->Resource() : T.Surface->Resource();
      D3D12_VIEWPORT vp = head->Actual_RenderTargetViewport.Viewport12;
      if (ToTarget || own != T.Surface || vp.Width <= 0 || vp.Height <= 0)
        vp = {0, 0, float(target->GPUResource_Desc.Width), float(target->GPUResource_Desc.Height), 0, 1};
      rc.sViewport = {vp.TopLeftX, vp.TopLeftY, vp.Width, vp.Height, vp.MinDepth, vp.MaxDepth};
      m->CommandList()->RSSetViewport(vp);
      m->CommandList()->RSSetScissorRect(
          D3D12_RECT{0, 0, int32_t(target->GPUResource_Desc.Width), int32_t(target->GPUResource_Desc.Height)});
      r->D3D12_SetGraphicsRootDescriptorTable(m, 4, FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV->DescriptorHandleGPU(0));
      r->D3D12_SetGraphicsRootDescriptorTable(m, 5, FD3D12Obj_DescriptorHeap_GPU_SAMPLER->DescriptorHandleGPU(0));
      SetConstantBufferViews(m);
      if (!ShaderPassDrawsGeometry(pass)) {
        // A 2D pass covers its target with the renderer's quad.
        TQMT_Renderer_D3D12_Resource* quad = r->FD3D12_VertexData_Quad.Resource();
        if (!quad || !quad->GPUResource) continue;
        rc.iTexIndex_Image = image;  // a 2D pass may work on the object's picture
        r->D3D12_SetGraphicsRoot32BitConstants(m, 0, sizeof(rc) / 4, &rc);
        m->CommandList()->IASetPrimitiveTopology(5);  // triangle strip
        m->CommandList()->IASetVertexBuffer(quad->GPUResource->Buffer);
        m->CommandList()->DrawInstanced(uint32_t(r->FD3D12_VertexData_Quad.nElements), 1, 0, 0);
        ++FDrawCallsLastDraw;
        continue;
      }
      if (text) {
        rc.iTexIndex_Image = -1;
        r->D3D12_SetGraphicsRoot32BitConstants(m, 0, sizeof(rc) / 4, &rc);
        if (DrawObjectText(m, rc)) ++FDrawCallsLastDraw;
        continue;
      }
      if (model) {
        // The model draws itself, one indexed draw of its posed vertices per material, each in
        // that material's diffuse colour and texture.
        const int32_t parts = model->PartsCount();
        for (int32_t part = 0; part < parts; ++part) {
          TD3DColorValue d{1, 1, 1, 1};
          int32_t slot = -1;
          rc.cObjColor = c;
          if (model->PartLook(part, d, slot)) rc.cObjColor = {c.r * d.r, c.g * d.g, c.b * d.b, c.a};
          rc.iTexIndex_Image = slot;
          r->D3D12_SetGraphicsRoot32BitConstants(m, 0, sizeof(rc) / 4, &rc);
          if (SUCCEEDED(model->RenderPart(m, part))) ++FDrawCallsLastDraw;
        }
        rc.cObjColor = c;
        continue;
      }
      m->CommandList()->IASetPrimitiveTopology(GeometryTopology(t, status->S.SetParametersStatus.DrawFillMode));
      m->CommandList()->IASetVertexBuffer(vb->GPUResource->Buffer);
      // One draw per tile texture: its triangles follow each other in the list. The first tile
      // shows the level's texture for this draw (a blurred render target, the right eye's, or
      // another object's), the later ones their own tile of the left eye.
      for (size_t first = 0; first < triangles;) {
        const int32_t tex = FObjectTriangleList_AdditionalInfos[first].Tex1Index;
        size_t end = first + 1;
        while (end < triangles && FObjectTriangleList_AdditionalInfos[end].Tex1Index == tex) ++end;
        const bool have = tex >= 0 && size_t(tex) < FImage_Textures[0].size() && FImage_Textures[0][size_t(tex)].SRVData.IsSet;
        if (tex <= 0 && image >= 0)
          rc.iTexIndex_Image = image;
        else
          rc.iTexIndex_Image = have ? FImage_Textures[0][size_t(tex)].SRVData.SRVTexIndexCB : -1;
        r->D3D12_SetGraphicsRoot32BitConstants(m, 0, sizeof(rc) / 4, &rc);
        m->CommandList()->DrawInstanced(uint32_t((end - first) * 3), 1, uint32_t(first * 3), 0);
        ++FDrawCallsLastDraw;
        first = end;
      }
    }
  } catch (...) {
    t->EndUsage();
    throw;
  }
  t->EndUsage();
}

void TQMT_D3D_Image::Draw() {
  TQMT_Object_Drawer* drawer = FAssigned_ObjectDrawer;
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (drawer) drawer->FDrawnSomethingThisCall = false;
  if (!drawer || !r || !ObjectStatus() || !FObjectLoaded || !FPreparedForDrawing) return;
  if (!Enter_ObjectAccessArea(0)) return;
  // The objects of a head pass record in draw order on the head's own list, which the pass
  // goes on with after the scene: one submission per pass, not one per object.
  TQMT_D3D12_Renderer_CommandManager* m = r->FD3D12_CommandManager_Graphics;
  std::unique_lock<TQMT_D3D12_Renderer_CommandManager> held;
  bool recording = false;
  const int64_t started = GetGlobalMikrosecondsClock();
  const bool firstDraw = FIsFirstTimeDrawing;
  auto end = [&] {
    if (firstDraw) {
      const double ms = double(GetGlobalMikrosecondsClock() - started) / 1000.0;
      RendererLog(FBasicObjectName + QStringLiteral(": First draw (in ") + QString::number(ms, 'f', 1) + QStringLiteral("ms)"));
    }
    FIsFirstTimeDrawing = false;
    drawer->ObjectColor_Old = ObjectStatus()->S.ObjectColor;
    drawer->ObjectDrawnAtFrameNr = int64_t(r->RenderFrameNr.load());
  };
  try {
    TQMT_ObjectDrawer_PerHeadDrawData* head = drawer->GetPerHeadData(r->FCurrentHead_Index);
    if (!head->DrawObject || !FObjectLoaded || !FPreparedForDrawing) {
      Leave_ObjectAccessArea();
      return;
    }
    const TLumaVISO_ObjectDeviceStatus& S = ObjectStatus()->S;
    const TD3DColorValue& c = S.ObjectColor;
    bool draw = c.r > 0 || c.g > 0 || c.b > 0 || c.a > 0;
    const int32_t eye = r->FStereo3D_EyeBoolIndex ? 1 : 0;
    FD3D12Obj_ShaderTechnique_Active =
        FD3D12Obj_ShaderTechnique_Graphics ? FD3D12Obj_ShaderTechnique_Graphics : r->FD3D12_ShaderTechnique_ObjectDraw_Default;
    // Shader render targets sized off the back buffer or a picture go stale when that size changes.
    if (!FShaderRendertarget_Surface.empty() && ShaderRendertarget_CalcSurfaceDesc(nullptr)) {
      RendererLog(FBasicObjectName + QStringLiteral(".Draw: Force reloading(SRT description (size) changed)"));
      Force_UpdateObject(0, true, false);
      draw = false;
    }
    // A destination object takes only the first draw of the frame for this eye.
    const TQMT_SetParametersStatus& sp = S.SetParametersStatus;
    const bool toTarget = sp.Rendertarget_RelativeDevice != 0 && sp.Rendertarget_RelativeDevice_Nr >= 0 &&
                          sp.Rendertarget_RelativeDevice_Nr < 300 && sp.Rendertarget_TextureLevel >= 0 &&
                          sp.Rendertarget_TextureLevel <= 2;
    if (toTarget) {
      TQMT_D3D_Image* dest = ImageOfAddress(sp.Rendertarget_RelativeDevice_Nr);
      if (!FIsFirstTimeDrawingInThisFrameForEye[eye] || !dest || !dest->FObjectLoaded ||
          !Ready(&dest->FImageOrMaskTextureRTSurface[eye][sp.Rendertarget_TextureLevel]))
        draw = false;
    }
    ChooseTexLevelTextures();
    if (draw && m && m->IsNotNil()) {
      held = std::unique_lock(*m);
      recording = m->Renderer_CommandList().ActiveCommandListState == clsRecord;
      if (!recording)
        recording = SUCCEEDED(DXCheckResult(
            m->CommandList_BeginRecording(), false, false,
            QStringLiteral("D3D12_RenderObject_Begin.FD3D12_CommandManager_Graphics.CommandList_BeginRecording")));
    }
    if (recording) {
      drawer->FDrawnSomethingThisCall = true;
      std::atomic_ref<int32_t>(r->TotalObjectsDrawn) += 1;
      std::atomic_ref<int32_t>(r->TotalTrianglesCount) += Fimage_TriangleListCount;
      std::atomic_ref<int32_t>(r->TotalTextureCount) += FObjectTextureCountTotal_Created;
      const bool intoTarget = toTarget && sp.Rendertarget_RelativeDevice_Nr != drawer->FAddress;
      TDrawTarget target;
      const bool ownTargetsFit = !FIsFirstTimeDrawingInThisFrameForEye[eye] || PrepareOwnRenderTargets(m);
      // Before the passes, so this draw already samples the new small mips.
      if (ownTargetsFit) GenerateRenderTargetMipmaps(m);
      if (ownTargetsFit && ChooseFinalTarget(target)) {
        PrepareDrawState(intoTarget, firstDraw);
        RecordPasses(m, target, intoTarget);
      }
      FVertexData_Modified = false;
      FIsFirstTimeDrawingInThisFrame = false;
      FIsFirstTimeDrawingInThisFrameForEye[eye] = false;
    }
    end();
  } catch (...) {
    end();
    Leave_ObjectAccessArea();
    throw;
  }
  Leave_ObjectAccessArea();
}
