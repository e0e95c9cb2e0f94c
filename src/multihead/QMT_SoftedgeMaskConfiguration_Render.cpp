// The mask texture: 4096 x 1 texels of four floats, uploaded on the frame's command list when
// the curves changed.
#include "multihead/QMT_SoftedgeMaskConfiguration.h"

#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"

namespace {
// Turns the mask's curves into a texture for the pixel shader. GetSoftedgeMaskTexture refills the
// texel array under the Rendering lock and passes it on with the frame's command manager.
// ReleaseTexture gives the texture back and marks it for a rebuild, and WholeAtRampEnd reads the
// texel array the last refill left.
constexpr DXGI_FORMAT kMaskFormat = 2;  // R32G32B32A32_FLOAT
constexpr uint32_t kSRVTexture2D = 4;
}  // namespace

TQMT_D3D_Renderer* TQMT_SoftedgeMaskConfiguration::Renderer() const {
  return FAssigned_Manager ? FAssigned_Manager->Assigned_Renderer() : nullptr;
}

// The result is not null even when nothing could be built: without a device, a command manager or
// the lock, it points to the texture as it stands, which may hold no resource.
TQMT_Renderer_Texture* TQMT_SoftedgeMaskConfiguration::GetSoftedgeMaskTexture(
    TQMT_D3D12_Renderer_CommandManager* CmdManager) {
  TQMT_D3D_Renderer* r = Renderer();
  if (!CmdManager || !r || !r->FD3D12_Device) return &FSoftedgeMaskTexture;
  const bool missing = !FSoftedgeMaskTexture.Resource() || !FSoftedgeMaskTexture.Resource()->GPUResource;
  if (!FNeedsRecalc_SoftedgeMaskTexture && !missing) return &FSoftedgeMaskTexture;
  TRenderingLock rendering = LockRendering();
  if (!rendering) return &FSoftedgeMaskTexture;
  FTexels.assign(size_t(kTextureWidth) * 4, 0.0f);
  FillSoftedgeMaskTexels(FTexels.data(), kTextureWidth);
  D3D12_RESOURCE_DESC desc = D3D12_Texture2DResourceDesc(kTextureWidth, 1, kMaskFormat);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
  srv.Format = kMaskFormat;
  srv.ViewDimension = kSRVTexture2D;
  srv.Shader4ComponentMapping = 0x1688;
  srv.MipLevels = 1;
  // The same texture is kept (same description) and refilled through its upload heap on the
  // frame's list, ending readable by the pixel shader.
  const uint64_t bytes = uint64_t(FTexels.size()) * sizeof(float);
  // With a single row, the row pitch equals the whole upload: 4096 texels x 16 bytes = 65536, the
  // same as 16384 floats x 4 bytes.
  const HRESULT hr = r->D3D12_CreateOrUpdate_Texture(
      QStringLiteral("FSoftedgeMaskTexture"), FSoftedgeMaskTexture, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
      r->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
      CmdManager, FTexels.data(), bytes, uint64_t(kTextureWidth) * 16);
  if (FAILED(hr))
    DXCheckResult(
        hr, false, false,
        QStringLiteral("TQMT_SoftedgeMaskConfiguration.GetSoftedgeMaskTexture(FSoftedgeMaskTexture)"));
  return &FSoftedgeMaskTexture;
}

bool TQMT_SoftedgeMaskConfiguration::WholeAtRampEnd() const {
  // Before a refill has sized the array there is no last texel, so the answer is false.
  if (FTexels.size() < size_t(kTextureWidth) * 4) return false;
  const float* last = FTexels.data() + (size_t(kTextureWidth) - 1) * 4;
  return last[0] == 1.0f && last[1] == 1.0f && last[2] == 1.0f;
}

void TQMT_SoftedgeMaskConfiguration::ReleaseTexture() {
  if (TQMT_D3D_Renderer* r = Renderer()) r->ReleaseTexture(FSoftedgeMaskTexture, 1000);
  // Set even without a renderer, so the next request does not take the early return.
  FNeedsRecalc_SoftedgeMaskTexture = true;
}
