// Clears that skip redundant work, vertices from memory, the unit quad with and without a
// texture, and the RGB to YUV conversion of the textured-quad routine.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Placement.h"

#include "render/foundation/QMT_Renderer_UnitRoutines.h"

using namespace QMT_D3D12;

// Records a clear for each target that is given and has a resource; a null one is skipped. A null
// manager means the shared graphics manager, whose lock covers both clears. A pRect limits both of
// them.
void TQMT_D3D_Renderer::D3D12_ClearRendertargetAndDepthBuffer(
    TQMT_Renderer_Surface* RenderTarget, TQMT_D3D12_Renderer_CommandManager* CommandManager,
    const TD3DColorValue* Color, TQMT_Renderer_DepthStencilSurface* DSSurface, float Depth,
    const D3D12_RECT* pRect) {
  TQMT_D3D12_Renderer_CommandManager* m = CommandManager ? CommandManager : FD3D12_CommandManager_Graphics;
  if (!m) return;
  std::scoped_lock lock(*m);
  TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
  if (RenderTarget && RenderTarget->Resource() && RenderTarget->Resource()->GPUResource) {
    // Without a colour the target is cleared with the one remembered on its resource, which
    // D3D12_ClearRendertargetRect sets.
    const TD3DColorValue c = Color ? *Color : RenderTarget->Resource()->ColorValue_ToClearWith;
    list.ClearRendertargetSurface(RenderTarget, c, pRect);
  }
  if (DSSurface && DSSurface->IsNotNil()) list.ClearDepthStencilSurface(DSSurface, Depth, pRect);
}

// Returns true only when a clear was requested, not when it was skipped as redundant or the target
// has no resource.
bool TQMT_D3D_Renderer::D3D12_ClearRendertargetRect(
    TQMT_Renderer_Surface* DestRendertarget, const TD3DColorValue& ColorRGBA, const D3D12_RECT* pRect,
    TQMT_D3D12_Renderer_CommandManager* Used_CommandManager_Graphics, bool Forced) {
  if (!DestRendertarget || !DestRendertarget->Resource() || !DestRendertarget->Resource()->GPUResource)
    return false;
  TQMT_Renderer_D3D12_Resource* w = DestRendertarget->Resource();
  const TD3DColorValue& last = w->ColorValue_Cleared;
  // A clear is redundant when the target has not been set in a later frame than its last clear and
  // the colour is identical. Cleared in frame 120 and last set in 118, it is skipped; set again in
  // 121, it is cleared. Forced bypasses the test.
  if (!Forced && w->RenderFrameNr_Cleared >= w->RenderFrameNr_SetAsRT && last.r == ColorRGBA.r &&
      last.g == ColorRGBA.g && last.b == ColorRGBA.b && last.a == ColorRGBA.a)
    return false;
  // Remembering the colour lets a later clear without a colour repeat it.
  w->ColorValue_ToClearWith = ColorRGBA;
  D3D12_ClearRendertargetAndDepthBuffer(DestRendertarget, Used_CommandManager_Graphics, &ColorRGBA, nullptr,
                                        1.0f, pRect);
  return true;
}

// Uploads the caller's vertices and draws them as one instance. The render target, pipeline and
// viewport must already be set on CommandManager, since only the vertex buffer and the topology
// are set here.
HRESULT TQMT_D3D_Renderer::D3D12_DrawInstancedUP(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                 TQMT_Renderer_VertexBufferArrayArray& VertexBufferArray,
                                                 uint32_t PrimitiveTopology, uint32_t VertexCount,
                                                 uint32_t VertexStride, const void* VertexData,
                                                 TQMT_D3D12_Renderer_CommandManager* UploadManager,
                                                 TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
                                                 D3D12_RESOURCE_STATES State, bool AllowUnorderedAccess) {
  if (!CommandManager || !CommandManager->CommandList()) return E_NOINTERFACE;
  // The array moves on before its buffer is asked for, so the upload below goes to the buffer that
  // belongs to this call.
  VertexBufferArray.Next_Call();
  TQMT_Renderer_VertexBuffer* vb = VertexBufferArray.VB();
  if (!vb) return E_POINTER;
  // The size is in bytes: 6 vertices of 20 bytes give 120.
  const int32_t size = int32_t(VertexCount * VertexStride);
  HRESULT hr;
  // With one manager for both jobs the upload is handed to the list that also draws. A different
  // UploadManager, null included, takes the other routine, which is given that manager instead.
  if (UploadManager == CommandManager)
    hr = D3D12_CreateOrUpdate_VertexBuffer(VertexBufferArray.DebugName_VB(), *vb, size, int32_t(VertexStride),
                                           VertexData, State, CommandManager, AllowUnorderedAccess,
                                           DescriptorHeap, true, false, 0);
  else
    hr = D3D12_CreateOrUpdate_VertexBuffer_WaitFor(VertexBufferArray.DebugName_VB(), *vb, size,
                                                   int32_t(VertexStride), VertexData, State, UploadManager,
                                                   AllowUnorderedAccess, DescriptorHeap, true, 0);
  if (FAILED(hr)) return hr;
  ID3D12GraphicsCommandList* list = CommandManager->CommandList();
  // The buffer is looked up only after the upload, because that step may have created it.
  list->IASetVertexBuffer(vb->Resource()->GPUResource->Buffer);
  list->IASetPrimitiveTopology(PrimitiveTopology);
  list->DrawInstanced(VertexCount, 1, 0, 0);
  return hr;
}

// Draws the shared quad with the pass that is already active. It fills the colour, texture index
// and viewport of the shared constants, but leaves bFlipImage and iMode as they are, so a caller
// that depends on them sets them beforehand. CommandManager must have a command list.
void TQMT_D3D_Renderer::D3D12_DrawUnitQuad(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                           float BlendFactor, const D3D12_VIEWPORT& Viewport, float TextureFactor) {
  ID3D12GraphicsCommandList* list = CommandManager->CommandList();
  TQMT_Renderer_ConstantBuffer_Basics& cb = FD3D12_ConstantBuffer_Basics;
  // A negative TextureFactor means that the blend factor is used here as well. With BlendFactor
  // 0.4, a TextureFactor of -1 puts 0.4 into all four components and 1 puts 1, while the output
  // blend factor below stays 0.4.
  std::fill(std::begin(cb.cColor), std::end(cb.cColor), TextureFactor < 0 ? BlendFactor : TextureFactor);
  cb.iTexIndex = 0;
  cb.sViewport = Viewport;
  // The count is in 32-bit words, hence the division by 4. The fields must be complete by now,
  // because this call passes on the values they hold at this moment.
  D3D12_SetGraphicsRoot32BitConstants(CommandManager, 0, sizeof(cb) / 4, &cb);
  const float blend[4] = {BlendFactor, BlendFactor, BlendFactor, BlendFactor};
  list->OMSetBlendFactor(blend);
  CommandManager->Renderer_CommandList().SetViewport12(cb.sViewport);
  list->RSSetScissorRect(FD3D12_ScissorRect);
  // 5 is the triangle strip in Direct3D, so n vertices give n - 2 triangles.
  list->IASetPrimitiveTopology(5);
  TQMT_Renderer_D3D12_Resource* quad = FD3D12_VertexData_Quad.Resource();
  // A missing quad buffer is only logged. The method returns nothing, so its callers carry on as
  // if the quad had been drawn.
  if (!quad || !quad->GPUResource) {
    RendererLog(CommandManager->FDebugName +
                QStringLiteral(".D3D12_DrawUnitQuad error: no FD3D12_VertexData_Quad"));
    return;
  }
  list->IASetVertexBuffer(quad->GPUResource->Buffer);
  list->DrawInstanced(uint32_t(FD3D12_VertexData_Quad.nElements), 1, 0, 0);
}

namespace {

// Opaque black for the area around a placed picture.
constexpr TD3DColorValue kBlack{0, 0, 0, 1};

// Covers the whole surface with depth 0 to 1. A surface without a resource gives a viewport of
// zero size instead of a null access.
D3D12_VIEWPORT FullViewport(TQMT_Renderer_Surface* Surface) {
  TQMT_Renderer_D3D12_Resource* r = Surface ? Surface->Resource() : nullptr;
  return {
      0,    0,   r ? float(r->GPUResource_Desc.Width) : 0.0f, r ? float(r->GPUResource_Desc.Height) : 0.0f,
      0.0f, 1.0f};
}

}  // namespace

// Fills a surface with the untextured quad: clear, set the target, activate the technique, draw.
// When the technique is not ready, nothing is drawn and the result of setting the target is
// returned, so S_OK alone does not prove that a quad was drawn.
HRESULT TQMT_D3D_Renderer::D3D12_DrawQuadOnSurface(TQMT_Renderer_Surface* DestSurface, float BlendFactor,
                                                   bool ClearTarget, bool ActiveViewportOnly,
                                                   const QString& InfoText) {
  if (!FD3D12_Device || FRenderAPI != rAPI_Direct3D12) return E_FAIL;
  TQMT_D3D12_Renderer_CommandManager* m = FD3D12_CommandManager_Graphics;
  if (!m || !m->CommandList()) return E_FAIL;
  // No colour is passed, so the clear uses the one remembered on the surface's resource.
  if (ClearTarget) D3D12_ClearRendertargetAndDepthBuffer(DestSurface, m, nullptr, nullptr, 1.0f, nullptr);
  const HRESULT hr = SetRendertargetAndDepthStencilBuffer(DestSurface, nullptr, InfoText, m, false, 0);
  TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
  IQMT_D3D12_ShaderTechnique_UserObject* t = FD3D12_ShaderTechnique_Quad_UnTextured;
  // The target has to be set before this, because the technique is checked against the list's
  // active render target and depth surface. From here on each way out needs EndUsage.
  if (!t ||
      !t->BeginUsage_IfValid(list.ActiveRenderTargets[0], list.ActiveDepthStencilSurface, nullptr, 0, true))
    return hr;
  if (!t->Activate_Pass(m, 0, 0)) {
    t->EndUsage();
    return hr;
  }
  // The black and blend-out screens draw into the active viewport only; its colour and alpha
  // reach the technique like those of the full-surface quad.
  D3D12_VIEWPORT viewport = FullViewport(DestSurface);
  // Replaces the full-surface rectangle with the viewport currently set on the list.
  if (ActiveViewportOnly) m->Renderer_CommandList().GetViewport12(viewport);
  D3D12_DrawUnitQuad(m, BlendFactor, viewport);
  t->EndUsage();
  return S_OK;
}

// Passes no placement, so the picture fills the whole surface.
HRESULT TQMT_D3D_Renderer::D3D12_DrawTexturedQuadOnSurface(
    TQMT_Renderer_Surface* DestSurface, float BlendFactor, TQMT_Renderer_Texture& SourceTexture,
    bool ClearTarget, const QString& InfoText, uint32_t WaitForRenderTechniqueReadyTime, bool FlipImage,
    float TextureFactor) {
  return QMT_DrawTexturedQuad(*this, DestSurface, BlendFactor, SourceTexture, ClearTarget, InfoText,
                              WaitForRenderTechniqueReadyTime, FlipImage, TextureFactor, nullptr);
}

// Draws a texture onto a surface through the shared descriptor heap and the unit quad. Place
// limits the picture to a rectangle, and null means the full surface. It records into the graphics
// manager's list and returns S_OK once the draw is recorded, not once the GPU has finished.
HRESULT QMT_DrawTexturedQuad(TQMT_D3D_Renderer& R, TQMT_Renderer_Surface* DestSurface, float BlendFactor,
                             TQMT_Renderer_Texture& SourceTexture, bool ClearTarget, const QString& InfoText,
                             uint32_t WaitForRenderTechniqueReadyTime, bool FlipImage, float TextureFactor,
                             const D3D12_VIEWPORT* Place) {
  if (!R.FD3D12_Device) return QMT_E_NO_DEVICE;
  TQMT_D3D12_Renderer_CommandManager* m = R.FD3D12_CommandManager_Graphics;
  if (!m || !m->CommandList()) return QMT_E_NO_DEVICE;
  // A placed picture leaves black around it.
  if (ClearTarget || Place)
    R.D3D12_ClearRendertargetAndDepthBuffer(DestSurface, m, ClearTarget ? nullptr : &kBlack, nullptr, 1.0f, nullptr);
  if (FAILED(R.SetRendertargetAndDepthStencilBuffer(DestSurface, nullptr, InfoText, m, false, 0)))
    return E_FAIL;
  TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
  TQMT_Renderer_D3D12_Resource* src = SourceTexture.Resource();
  // Tested before the technique is taken, so this way out needs no EndUsage. A source with a
  // resource but without a shader view is refused as well.
  if (!src || !src->GPUResource || !SourceTexture.SRVData.IsSet) {
    RendererLog(m->FDebugName + QStringLiteral(".D3D12_DrawTexturedQuadOnSurface(") +
                SourceTexture.DebugName + QStringLiteral(") error: the source texture has no shader view"));
    return E_POINTER;
  }
  IQMT_D3D12_ShaderTechnique_UserObject* t = R.FD3D12_ShaderTechnique_Quad_Blur;
  if (!t || !t->BeginUsage_IfValid(list.ActiveRenderTargets[0], list.ActiveDepthStencilSurface, nullptr,
                                   WaitForRenderTechniqueReadyTime, true))
    return VFW_E_TIMEOUT;
  if (!t->Activate_Pass(m, 0, 0)) {
    t->EndUsage();
    return VFW_E_TIMEOUT;
  }
  // The shader may read the source only in this state, so the barrier must be recorded ahead of
  // the draw.
  R.D3D12_ResourceBarrier(&list, src, src->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
  TQMT_Renderer_D3D12_DescriptorHeapSlave* slave = R.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV;
  // Tables are pushed into the command buffer when bound, so a slot may be reused at once.
  if (uint32_t(R.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index) >= slave->NumDescriptors())
    R.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
  // The slot is used first and the index moves on afterwards. In a heap of 256, slot 255 is
  // followed by index 256, which the test above turns back to 0 on the next draw.
  const int32_t slot = R.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index++;
  slave->CopyDescriptorHandle(uint32_t(slot), &SourceTexture.SRVData.SRVDescriptorHandle12, true);
  R.D3D12_SetGraphicsRootDescriptorTable(m, 1, slave->DescriptorHandleGPU(slot));
  // Has to be set before D3D12_DrawUnitQuad, which sends the constants but does not touch this
  // field. Any value other than 0 means flipped.
  R.FD3D12_ConstantBuffer_Basics.bFlipImage = FlipImage ? -1 : 0;
  R.D3D12_DrawUnitQuad(m, BlendFactor, Place ? *Place : FullViewport(DestSurface), TextureFactor);
  t->EndUsage();
  return S_OK;
}

HRESULT TQMT_D3D_Renderer::D3D12_DrawTexturedQuadOnTexture(
    TQMT_Renderer_Texture& DestTexture, float BlendFactor, TQMT_Renderer_Texture& SourceTexture,
    bool ClearTarget, const QString& InfoText, uint32_t WaitForRenderTechniqueReadyTime, bool FlipImage) {
  return QMT_DrawTexturedQuad(*this, DestTexture, BlendFactor, SourceTexture, ClearTarget, InfoText,
                              WaitForRenderTechniqueReadyTime, FlipImage, nullptr);
}

// Picks the route by the destination. A YUV texture with an unordered-access view is written by
// the compute conversion; any other texture is drawn on through its level 0 with the surface
// version above.
HRESULT QMT_DrawTexturedQuad(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& DestTexture, float BlendFactor,
                             TQMT_Renderer_Texture& SourceTexture, bool ClearTarget, const QString& InfoText,
                             uint32_t WaitForRenderTechniqueReadyTime, bool FlipImage, const D3D12_VIEWPORT* Place) {
  if (!R.FD3D12_Device) return QMT_E_NO_DEVICE;
  TQMT_D3D12_Renderer_CommandManager* m = R.FD3D12_CommandManager_Graphics;
  HRESULT hr = E_FAIL;
  try {
    TQMT_Renderer_D3D12_Resource* dst = DestTexture.Resource();
    TQMT_Renderer_D3D12_Resource* src = SourceTexture.Resource();
    // Format 0 stands for a destination without a resource, which matches none of the YUV formats
    // and so takes the drawing route.
    const DXGI_FORMAT f = dst && dst->GPUResource ? dst->GPUResource_Desc.Format : 0;
    const bool yuv = f == kFmt_NV12 || f == kFmt_P010 || f == kFmt_P016 || f == kFmt_YUY2;
    if (!(dst && dst->GPUResource && yuv && DestTexture.UAVData.IsSet)) {
      // This surface lives only within the block. The -1 passed to the draw as TextureFactor makes
      // the quad use BlendFactor for its colour too.
      TQMT_Renderer_Surface level0;
      DestTexture.GetSurfaceLevel(0, level0);
      if (level0.Resource() && level0.Resource()->GPUResource)
        hr = QMT_DrawTexturedQuad(R, &level0, BlendFactor, SourceTexture, ClearTarget, InfoText,
                                  WaitForRenderTechniqueReadyTime, FlipImage, -1.0f, Place);
      // The list's record must not keep the temporary surface.
      TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
      for (TQMT_Renderer_Surface*& s : list.ActiveRenderTargets)
        if (s == &level0) s = nullptr;
      return hr;
    }
    if (!src || !src->GPUResource) return E_POINTER;
    // Until the dispatch is recorded the result stays a timeout, which is what a technique that is
    // not ready returns.
    hr = VFW_E_TIMEOUT;
    IQMT_D3D12_ShaderTechnique_UserObject* t = R.FD3D12_ShaderTechnique_Compute_RGB_to_YUV;
    if (!t || !t->BeginUsage_IfValid(&R.FD3D12_RootSignature_Compute_RGB_to_YUV, 0, true)) return hr;
    // Ends the technique's usage on every way out from here, including the early return and an
    // exception.
    struct TEnd {
      IQMT_D3D12_ShaderTechnique_UserObject* T;
      ~TEnd() { T->EndUsage(); }
    } end{t};
    if (!t->Activate_Pass(m, 0, 0)) return QMT_E_ACCESSDENIED;
    TQMT_Renderer_D3D12_DescriptorHeapSlave* slave = R.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV;
    // The conversion takes four slots in a row: the source, then three outputs. All four are
    // filled, with the null view in those the format does not use, because the table is bound as a
    // whole.
    const int32_t s = slave->NumDescriptorsInHeapBy_DescriptorHandle_Next;
    const D3D12_CPU_DESCRIPTOR_HANDLE null = R.FD3D12_NULL_UAVDescriptorHandle12_Tex2D;
    // Without a chroma view the null view takes its place, so the slot is still valid.
    const D3D12_CPU_DESCRIPTOR_HANDLE chroma =
        DestTexture.UAVData_Chrominance.IsSet ? DestTexture.UAVData_Chrominance.UAVDescriptorHandle12 : null;
    slave->CopyDescriptorHandle(uint32_t(s), &SourceTexture.SRVData.SRVDescriptorHandle12, true);
    if (f == kFmt_YUY2) {
      slave->CopyDescriptorHandle(uint32_t(s) + 1, &null, true);
      slave->CopyDescriptorHandle(uint32_t(s) + 2, &null, true);
      // YUY2 packs luma and chroma into one image, so it uses only the last output slot; the other
      // formats use the first two.
      slave->CopyDescriptorHandle(uint32_t(s) + 3, &DestTexture.UAVData.UAVDescriptorHandle12, true);
    } else {
      slave->CopyDescriptorHandle(uint32_t(s) + 1, &DestTexture.UAVData.UAVDescriptorHandle12, true);
      slave->CopyDescriptorHandle(uint32_t(s) + 2, &chroma, true);
      slave->CopyDescriptorHandle(uint32_t(s) + 3, &null, true);
    }
    // Moving on by four keeps the next conversion from overwriting the descriptors bound here.
    slave->NumDescriptorsInHeapBy_DescriptorHandle_Next += 4;
    TQMT_D3D12_Renderer_CommandList* list = &m->Renderer_CommandList();
    R.D3D12_ResourceBarrier(list, src, src->GPUResource_State, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    // The source becomes readable for compute and the destination writable; both changes must be
    // recorded before the dispatch.
    R.D3D12_ResourceBarrier(list, dst, dst->GPUResource_State, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    TQMT_Renderer_ConstantBuffer_Basics& cb = R.FD3D12_ConstantBuffer_Basics;
    cb.sViewport.TopLeftX = cb.sViewport.TopLeftY = 0;
    cb.sViewport.Width = float(dst->GPUResource_Desc.Width);
    cb.sViewport.Height = float(dst->GPUResource_Desc.Height);
    cb.bFlipImage = FlipImage ? -1 : 0;
    // NV12 gives 0, YUY2 gives 1, and P010 and P016 share 2.
    cb.iMode = f == kFmt_NV12 ? 0 : f == kFmt_YUY2 ? 1 : 2;
    // Where the picture goes in the destination (x, y, width, height); black around it.
    const D3D12_VIEWPORT place = Place ? *Place : D3D12_VIEWPORT{0, 0, cb.sViewport.Width, cb.sViewport.Height, 0, 1};
    // The shared colour field carries the rectangle here, while D3D12_DrawUnitQuad fills the same
    // field with a factor before each of its draws. Neither can rely on what the other left.
    cb.cColor[0] = place.TopLeftX;
    cb.cColor[1] = place.TopLeftY;
    cb.cColor[2] = place.Width;
    cb.cColor[3] = place.Height;
    // 14 words are four integers, four colour values and six viewport values, the same layout as
    // the push-constant block in the shader text.
    R.D3D12_SetComputeRoot32BitConstants(m, &R.FD3D12_RootSignature_Compute_RGB_to_YUV, 0, 14, &cb);
    R.D3D12_SetComputeRootDescriptorTable(m, &R.FD3D12_RootSignature_Compute_RGB_to_YUV, 1,
                                        slave->DescriptorHandleGPU(s));
    // Groups cover 32 by 32 pixels and are rounded up: 1920x1080 gives 60 by 34. The 34 rows of
    // groups reach 1088 lines, and the shader drops the 8 beyond the picture.
    vkCmdDispatch(m->CommandList()->TransferBuffer(), (uint32_t(dst->GPUResource_Desc.Width) + 31) / 32,
                  (dst->GPUResource_Desc.Height + 31) / 32, 1);
    hr = S_OK;
  } catch (const std::exception& e) {
    // A standard exception is logged and not passed on. The caller gets the result reached so far:
    // E_FAIL at first, the timeout code once the conversion has begun.
    RendererLogMessage(m->FDebugName + QStringLiteral(".D3D12_DrawTexturedQuadOnTexture(") +
                           SourceTexture.DebugName + QStringLiteral(" -> ") + DestTexture.DebugName +
                           QStringLiteral(") exception: ") + QString::fromUtf8(e.what()),
                       true, false, QString());
  }
  return hr;
}
