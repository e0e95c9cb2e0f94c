// Mip chains by the compute technique and colour multisample resolves.
#include "render/core/QMT_D3D_Renderer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <thread>

HRESULT TQMT_D3D_Renderer::D3D12_Mipmaps_Generate(
    TQMT_Renderer_Texture& DestTexture, TQMT_D3D12_Renderer_CommandManager* CommandManager,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator,
    bool ResetDescriptorIndex, const QString& InfoText, uint32_t WaitForRenderTechniqueReadyTime) {
  HRESULT hr = int32_t(0x80040402);
  TQMT_Renderer_D3D12_Resource* w = DestTexture.Resource();
  if (!w || !w->GPUResource) return E_POINTER;
  const uint32_t mips = w->GPUResource_Desc.MipLevels;
  // A single level has nothing to fill, which is reported as S_FALSE and not as an error.
  if (mips <= 1) return S_FALSE;
  // The loops below index the views and the footprints by mip level, so there has to be exactly
  // one of each per level.
  if (DestTexture.UAVData_Mip.Count() != int32_t(mips) ||
      size_t(mips) != w->GPUResource_PlacedSubResourceFootprints.size())
    return QMT_E_ABORT;
  TQMT_D3D12_Renderer_CommandManager* m = CommandManager ? CommandManager : FD3D12_CommandManager_Graphics;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* slave =
      DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator ? DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator
                                                     : FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator;
  if (!FD3D12_Device || !m || !slave) return hr;
  const int64_t start = GetGlobalMSecClock();
  // The largest 32-bit value selects the renderer's own limit. A limit of 0 still makes at least
  // one attempt, since the time is checked after trying.
  const uint32_t limit = WaitForRenderTechniqueReadyTime == 0xFFFFFFFFu ? FTechniqueWaitLimitMS
                                                                        : WaitForRenderTechniqueReadyTime;
  try {
    for (;;) {
      // Set anew in each round as the mark for "not ready yet". Any other result ends the loop, so
      // the commands are recorded once at most.
      hr = VFW_E_TIMEOUT;
      IQMT_D3D12_ShaderTechnique_UserObject* t = FD3D12_ShaderTechnique_Compute_MipmapGenerator;
      if (t && t->BeginUsage_IfValid(&FD3D12_RootSignature_Compute_MipmapGenerator, 0, true)) {
        if (!t->Activate_Pass(m, 0, 0)) {
          hr = QMT_E_ACCESSDENIED;
        } else {
          // Starting over at the base overwrites the descriptors of earlier calls, so it suits a
          // caller whose earlier tables the GPU no longer reads. Without the reset the new table
          // follows the previous one.
          if (ResetDescriptorIndex)
            slave->NumDescriptorsInHeapBy_DescriptorHandle_Next =
                slave->FHeap_First_Next_Descriptor_BaseIndex;
          const int32_t s = slave->NumDescriptorsInHeapBy_DescriptorHandle_Next;
          for (uint32_t i = 0; i < mips; ++i)
            slave->CopyDescriptorHandle(uint32_t(s) + i,
                                        &DestTexture.UAVData_Mip.UAVs[i].UAVDescriptorHandle12, true);
          // The rest of the table holds null views, never stale ones of released textures.
          const D3D12_CPU_DESCRIPTOR_HANDLE null = FD3D12_NULL_UAVDescriptorHandle12_Tex2D;
          // The table is filled up to 16 slots, or to the end of the heap if that comes first.
          for (uint32_t i = mips; i < 16 && s + int32_t(i) < int32_t(slave->NumDescriptors()); ++i)
            slave->CopyDescriptorHandle(uint32_t(s) + i, &null, true);
          // The index moves on by the real levels alone: with 11 mips from slot 0, slots 11 to 15
          // get null views and the next table starts at slot 11.
          slave->NumDescriptorsInHeapBy_DescriptorHandle_Next += int32_t(mips);
          TQMT_D3D12_Renderer_CommandList* list = &m->Renderer_CommandList();
          // All levels go into this state together, because each is bound through an unordered
          // access view. No transition back is recorded here, so the next user of the texture has
          // to make its own.
          D3D12_ResourceBarrier(list, w, w->GPUResource_State, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
          D3D12_SetComputeRootDescriptorTable(m, &FD3D12_RootSignature_Compute_MipmapGenerator, 1,
                                              slave->DescriptorHandleGPU(s));
          // A reference to the renderer's own block, so the values written here remain in it after
          // the call.
          TQMT_Renderer_ConstantBuffer_Basics& cb = FD3D12_ConstantBuffer_Basics;
          cb.sViewport = {0, 0, float(w->GPUResource_Desc.Width), float(w->GPUResource_Desc.Height), 0, 0};
          cb.bFlipImage = 0;
          cb.iMode = 0;
          // Level 0 is the given picture and is not written. Each round takes level i - 1 as its
          // source and the size of level i as its target.
          for (uint32_t i = 1; i < mips; ++i) {
            const auto& fp = w->GPUResource_PlacedSubResourceFootprints[i].Footprint;
            cb.sViewport.Width = float(fp.Width);
            cb.sViewport.Height = float(fp.Height);
            cb.iMipLevel = int32_t(i - 1);
            // Root constants are captured when they are recorded, so the same block can be changed
            // for the next level without touching earlier dispatches.
            D3D12_SetComputeRoot32BitConstants(m, &FD3D12_RootSignature_Compute_MipmapGenerator, 0, 14, &cb);
            // Level i reads what the dispatch before it wrote, so those writes have to be finished
            // first. Level 1 reads level 0, which no dispatch here has written.
            if (i >= 2)
              D3D12_ResourceBarrier(list, w, D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                                    D3D12_RESOURCE_STATE_UNORDERED_ACCESS, true);
            // One group covers 32x32 texels, rounded up so that the edges are included: 960x540
            // needs 30x17 groups, and a 1x1 level still gets one.
            vkCmdDispatch(m->CommandList()->TransferBuffer(), (fp.Width + 31) / 32, (fp.Height + 31) / 32, 1);
          }
          // Reached only after the last dispatch was recorded; an exception before that leaves the
          // timeout code as the result.
          hr = S_OK;
        }
        t->EndUsage();
      }
      if (hr != VFW_E_TIMEOUT) break;
      if (GetGlobalMSecClock() - start > int64_t(limit)) {
        RendererLogMessage(m->FDebugName + QStringLiteral(".D3D12_Mipmaps_Generate(") +
                               DestTexture.DebugName +
                               QStringLiteral(") error: technique not ready within %1 ms (").arg(limit) +
                               InfoText + QLatin1Char(')'),
                           true, false, QString());
        break;
      }
      // The technique may become ready on another thread meanwhile; the caller's thread is blocked
      // until then or until the limit.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } catch (const std::exception& e) {
    RendererLogMessage(m->FDebugName + QStringLiteral(".D3D12_Mipmaps_Generate(") + DestTexture.DebugName +
                           QStringLiteral(") exception: ") + QString::fromUtf8(e.what()),
                       true, false, QString());
  }
  return hr;
}

HRESULT TQMT_D3D_Renderer::D3D12_ResolveMSAADepthSurface(
    TQMT_D3D12_Renderer_CommandManager* CommandManager,
    TQMT_Renderer_DepthStencilSurface& SourceMSAADepthSurface) {
  TQMT_Renderer_DepthStencilSurface& ds = SourceMSAADepthSurface;
  TQMT_Renderer_D3D12_Resource* src = ds.DepthSurface.Resource();
  TQMT_Renderer_D3D12_Resource* dst = ds.DepthTexture ? ds.DepthTexture->Resource() : nullptr;
  // S_FALSE means there was nothing to resolve: no request is pending, or one of the two surfaces
  // has no GPU resource.
  if (!CommandManager || !CommandManager->CommandList() || !ds.NeedsMSAAResolve || !src ||
      !src->GPUResource || !dst || !dst->GPUResource)
    return S_FALSE;
  // The request is used up from here, even when the pass cannot run.
  ds.NeedsMSAAResolve = false;
  HRESULT hr = E_FAIL;
  try {
    TQMT_Renderer_D3D12_DescriptorHeapSlave* slave = FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MSAADepthResolve;
    // The table takes two neighbouring slots, the multisampled depth as input and the plain depth
    // texture as output. There is no reset here, so it follows whatever the heap already holds.
    const int32_t s = slave->NumDescriptorsInHeapBy_DescriptorHandle_Next;
    slave->CopyDescriptorHandle(uint32_t(s), &ds.SRVData.SRVDescriptorHandle12, ds.IsFirstMSAAResolve);
    ds.IsFirstMSAAResolve = false;
    slave->CopyDescriptorHandle(uint32_t(s) + 1, &ds.DepthTexture->UAVData.UAVDescriptorHandle12, true);
    slave->NumDescriptorsInHeapBy_DescriptorHandle_Next += 2;
    IQMT_D3D12_ShaderTechnique_UserObject* t = FD3D12_ShaderTechnique_Compute_MSAAResolve;
    // Unlike the mipmap generator this does not wait: a technique that is not ready fails the call
    // at once.
    if (!t || !t->BeginUsage_IfValid(&FD3D12_RootSignature_Compute_MSAADepthResolve, 0, true)) return E_FAIL;
    // Ends the usage on every way out from here, including the early return and an exception.
    struct TEnd {
      IQMT_D3D12_ShaderTechnique_UserObject* T;
      ~TEnd() { T->EndUsage(); }
    } end{t};
    if (!t->Activate_Pass(CommandManager, 0, 0)) return QMT_E_ACCESSDENIED;
    TQMT_D3D12_Renderer_CommandList* list = &CommandManager->Renderer_CommandList();
    D3D12_ResourceBarrier(list, src, src->GPUResource_State, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    D3D12_ResourceBarrier(list, dst, dst->GPUResource_State, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    D3D12_SetComputeRootDescriptorTable(CommandManager, &FD3D12_RootSignature_Compute_MSAADepthResolve, 0,
                                        slave->DescriptorHandleGPU(s));
    // The groups are counted from the source's size in tiles of 32x32, rounded up: 1920x1080 gives
    // 60x34.
    vkCmdDispatch(CommandManager->CommandList()->TransferBuffer(),
                  (uint32_t(src->GPUResource_Desc.Width) + 31) / 32, (src->GPUResource_Desc.Height + 31) / 32,
                  1);
    // The result is left ready for pixel shaders, while the source stays readable by the other
    // shader stages until its next barrier.
    D3D12_ResourceBarrier(list, dst, D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                          D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    hr = S_OK;
  } catch (const std::exception& e) {
    RendererLogMessage(CommandManager->FDebugName + QStringLiteral(".D3D12_ResolveMSAADepthSurface(") +
                           ds.DepthSurface.DebugName + QStringLiteral(" -> ") + ds.DepthTexture->DebugName +
                           QStringLiteral(") exception: ") + QString::fromUtf8(e.what()),
                       true, false, QString());
  }
  return hr;
}

HRESULT TQMT_D3D_Renderer::D3D12_ResolveMSAAResource(TQMT_D3D12_Renderer_CommandList* CommandList,
                                                     TQMT_Renderer_D3D12_Resource* DestResource,
                                                     TQMT_Renderer_D3D12_Resource* SourceResourceMSAA) {
  if (!CommandList || !CommandList->CommandList || !DestResource || !DestResource->GPUResource ||
      !SourceResourceMSAA || !SourceResourceMSAA->GPUResource)
    return E_FAIL;
  const QString head = CommandList->DebugName_CmdList + QStringLiteral(".D3D12_ResolveMSAAResource(") +
                       SourceResourceMSAA->DebugName_GPU + QStringLiteral(" -> ") +
                       DestResource->DebugName_GPU;
  try {
    const DXGI_FORMAT sf = SourceResourceMSAA->GPUResource_Desc.Format,
                      df = DestResource->GPUResource_Desc.Format;
    // A Vulkan resolve needs equal formats on both sides and does not convert. S_FALSE passes a
    // FAILED check, so a caller that must know whether the copy took place has to compare with
    // S_OK.
    if (sf != df) {
      RendererLogMessage(head + QStringLiteral(") error: DXGI_Format mismatch[") +
                             DXGI_FormatToName(sf, false) + QStringLiteral(" -> ") +
                             DXGI_FormatToName(df, false) + QLatin1Char(']'),
                         true, false, QString());
      return S_FALSE;
    }
    D3D12_ResourceBarrier(CommandList, SourceResourceMSAA, 0, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
    D3D12_ResourceBarrier(CommandList, DestResource, 0, D3D12_RESOURCE_STATE_RESOLVE_DEST);
    VkImageResolve2 region{};
    region.sType = VK_STRUCTURE_TYPE_IMAGE_RESOLVE_2;
    // Only the first mip level and the first layer are resolved, and only colour; depth goes
    // through the compute pass above.
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // The extent comes from the destination, so the source has to be at least as large.
    region.extent = {uint32_t(DestResource->GPUResource_Desc.Width), DestResource->GPUResource_Desc.Height,
                     1};
    VkResolveImageInfo2 info{};
    info.sType = VK_STRUCTURE_TYPE_RESOLVE_IMAGE_INFO_2;
    info.srcImage = SourceResourceMSAA->GPUResource->Image;
    // Both layouts have to agree with the resolve states that the two barriers above put the
    // images in.
    info.srcImageLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    info.dstImage = DestResource->GPUResource->Image;
    info.dstImageLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    info.regionCount = 1;
    info.pRegions = &region;
    vkCmdResolveImage2(CommandList->CommandList->TransferBuffer(), &info);
    return S_OK;
  } catch (const std::exception& e) {
    RendererLogMessage(head + QStringLiteral(") exception: ") + QString::fromUtf8(e.what()), true, false,
                       QString());
    return E_FAIL;
  }
}

HRESULT TQMT_D3D_Renderer::D3D12_ResolveMSAASurface(TQMT_D3D12_Renderer_CommandList* CommandList,
                                                    TQMT_Renderer_Surface* DestSurface,
                                                    TQMT_Renderer_Surface* SourceMSAASurface) {
  if (!CommandList || !CommandList->CommandList || !DestSurface || !DestSurface->Resource() ||
      !DestSurface->Resource()->GPUResource || !SourceMSAASurface || !SourceMSAASurface->Resource() ||
      !SourceMSAASurface->Resource()->GPUResource)
    return S_FALSE;
  TQMT_Renderer_D3D12_Resource* src = SourceMSAASurface->Resource();
  TQMT_Renderer_D3D12_Resource* dst = DestSurface->Resource();
  // Once per frame and surface pair: the destination is marked as set in this frame.
  if (src->RenderFrameNr_SetAsRT != RenderFrameNr.load() ||
      src->RenderFrameNr_SetAsRT <= dst->RenderFrameNr_SetAsRT)
    return S_FALSE;
  try {
    const HRESULT hr = D3D12_ResolveMSAAResource(CommandList, dst, src);
    // Marked only after a real resolve, so a format mismatch or an error leaves the pair open for
    // another attempt in the same frame.
    if (hr == S_OK) dst->RenderFrameNr_SetAsRT = RenderFrameNr.load();
    return hr;
  } catch (const std::exception& e) {
    RendererLogMessage(CommandList->DebugName_CmdList + QStringLiteral(".D3D12_ResolveMSAASurface(") +
                           SourceMSAASurface->DebugName + QStringLiteral(" -> ") + DestSurface->DebugName +
                           QStringLiteral(") exception: ") + QString::fromUtf8(e.what()),
                       true, false, QString());
    return E_FAIL;
  }
}
