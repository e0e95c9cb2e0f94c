/*
 * Keeps the lifetime of a root-signature record and the equality tests of the render-target
 * records of shader passes. A record is prepared while it holds no root signature, gets one from
 * outside, and gives its single reference to the deferred release in SetToNil. The installed
 * remove hook then gets the record's address, if the caller asked for that. The pass records are
 * plain pointers, counts and formats, so comparing them looks at identity and never at the
 * contents of a texture.
 */
#include "render/foundation/QMT_D3D_Renderer_RootSignature.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"

#include <algorithm>
#include <atomic>

// Two arrays of eight pointers (128), the depth pointer (8), two counts (8) and nine formats (36)
// make 180 bytes, rounded up to 184 by the 8-byte alignment.
static_assert(sizeof(TQMT_D3D_ShaderPass_RTs_DB) == 184,
              "the pass record is sized like the shader code expects");

namespace {
THookSlot<TRootSignatureRemoveHook> g_RootSignatureRemove{"RootSignatureRemoveHook"};
}

void SetRootSignatureRemoveHook(TRootSignatureRemoveHook Hook) { g_RootSignatureRemove.Set(Hook); }

ID3D12RootSignature::~ID3D12RootSignature() {
  if (!Device) return;
  if (Layout) vkDestroyPipelineLayout(Device, Layout, nullptr);
  for (VkDescriptorSetLayout l : SetLayouts)
    if (l) vkDestroyDescriptorSetLayout(Device, l, nullptr);
}

void TQMT_Renderer_D3D12_RootSignature::Prepare() {
  if (RootSignature) {
    LogEntry(QStringLiteral("TQMT_Renderer_D3D12_RootSignature().Prepare DUPLICATE call"), true, false,
             QStringLiteral("Global"));
    return;
  }
  RootSignatureDesc = {};
  DebugName.clear();
  Offsets.clear();
}

void TQMT_Renderer_D3D12_RootSignature::SetToNil(bool RemoveFromShaderManager) {
  if (!RootSignature) return;
  ID3D12RootSignature* r = RootSignature;
  // The member is cleared before the reference goes away, so the hook below already finds a record
  // that is nil.
  RootSignature = nullptr;
  QMT_DeferredRelease(r);
  Offsets.clear();
  if (RemoveFromShaderManager)
    if (TRootSignatureRemoveHook hook = g_RootSignatureRemove.Installed()) hook(this);
}

int32_t TQMT_Renderer_D3D12_RootSignature::GetOffset(uint32_t Index) const {
  // An index past the end gives 0, which a caller cannot tell from a real offset of 0.
  return Index < Offsets.size() ? Offsets[Index].Offset : 0;
}

void TQMT_D3D_ShaderPass_RTs_DB::Clear() {
  std::fill(std::begin(RendertargetTexture), std::end(RendertargetTexture), nullptr);
  std::fill(std::begin(RendertargetSurface), std::end(RendertargetSurface), nullptr);
  Depthbuffer = nullptr;
  NumRTs = 0;
  NumErrors = 0;
  std::fill(std::begin(Formats.RendertargetFormat), std::end(Formats.RendertargetFormat), DXGI_FORMAT(0));
  Formats.DepthbufferFormat = 0;
}

bool TQMT_D3D_ShaderPass_RTs_DB::operator==(const TQMT_D3D_ShaderPass_RTs_DB& o) const {
  // Field by field: the padding bytes of the block carry no meaning.
  return std::equal(std::begin(RendertargetTexture), std::end(RendertargetTexture),
                    std::begin(o.RendertargetTexture)) &&
         std::equal(std::begin(RendertargetSurface), std::end(RendertargetSurface),
                    std::begin(o.RendertargetSurface)) &&
         Depthbuffer == o.Depthbuffer && NumRTs == o.NumRTs && NumErrors == o.NumErrors &&
         std::equal(std::begin(Formats.RendertargetFormat), std::end(Formats.RendertargetFormat),
                    std::begin(o.Formats.RendertargetFormat)) &&
         Formats.DepthbufferFormat == o.Formats.DepthbufferFormat;
}

bool TQMT_D3D_ShaderPasses_RTs_DB_Array::operator==(const TQMT_D3D_ShaderPasses_RTs_DB_Array& o) const {
  // The vector comparison uses the field-by-field operator of each pass, so order matters.
  return NumPasses == o.NumPasses && NumErrors == o.NumErrors && Passes == o.Passes;
}
