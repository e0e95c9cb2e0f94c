#pragma once
// The render states of the shader effects: the pipeline descriptions (shaders, blend,
// rasterizer and depth states, input layout) and the counted state the renderer creates from
// one. Direct3D 12 names and numbering, Vulkan pipelines behind them.

#include "render/foundation/QMT_D3D_Renderer_RootSignature.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include <QString>

#include <vulkan/vulkan_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

// A render state of the shader effects: the pipeline the renderer creates for it.
enum TQMT_D3D12_Shader_Type : uint32_t { st_NULL = 1, st_Graphics = 2, st_Compute = 4, st_DXR = 8 };
using TQMT_D3D12_Shader_TypeSet = uint32_t;
struct D3D12_SHADER_BYTECODE {
  const void* pShaderBytecode = nullptr;
  size_t BytecodeLength = 0;
};
// Stands in for ID3D12PipelineState.
struct ID3D12PipelineState : TQMT_D3D12_VkObject {
  ID3D12PipelineState(VkDevice Device, VkPipeline Pipeline, VkPipelineBindPoint BindPoint)
      : Device(Device), Pipeline(Pipeline), BindPoint(BindPoint) {}
  const VkDevice Device;
  VkPipeline Pipeline;  // set by the creation only, into the record made before it
  const VkPipelineBindPoint BindPoint;
  QString Name;

 private:
  ~ID3D12PipelineState() override;
};
struct D3D12_COMPUTE_PIPELINE_STATE_DESC {
  ID3D12RootSignature* pRootSignature = nullptr;  // one reference held when set by the renderer
  D3D12_SHADER_BYTECODE CS;
  uint32_t NodeMask = 0;
  uint32_t Flags = 0;
};
// One vertex attribute: what the shader reads at a location (HLSL semantics map to locations
// in order on this backend).
struct D3D12_INPUT_ELEMENT_DESC {
  uint32_t Location = 0;
  DXGI_FORMAT Format = 0;
  uint32_t InputSlot = 0;
  uint32_t AlignedByteOffset = 0;
};
// Blend factors of the program's passes: one and one, or one and inverse source alpha.
enum TQMT_D3D12_BlendMode : uint32_t { bmOpaque, bmAdditive, bmPremultipliedAlpha };
// Blend, rasterizer and depth states as Direct3D 12 numbers them (blend 1 zero, 2 one, 5 source
// alpha, 6 inverse source alpha; operation 1 add; cull 1 none, 2 front, 3 back; comparison
// 2 less, 4 less-equal, 8 always).
struct D3D12_RENDER_TARGET_BLEND_DESC {
  bool BlendEnable = false;
  uint32_t SrcBlend = 2, DestBlend = 1, BlendOp = 1;
  uint32_t SrcBlendAlpha = 2, DestBlendAlpha = 1, BlendOpAlpha = 1;
  uint8_t RenderTargetWriteMask = 0xF;
  // Logic operation 0 clear .. 15 or-inverted (4 no-op, 5 invert, 10 xor); target 0's holds for
  // all, and only where no target blends.
  bool LogicOpEnable = false;
  uint32_t LogicOp = 4;
};
struct D3D12_BLEND_DESC {
  bool AlphaToCoverageEnable = false;
  bool IndependentBlendEnable = false;
  D3D12_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};
struct D3D12_RASTERIZER_DESC {
  uint32_t FillMode = 3;  // 2 wireframe, 3 solid
  uint32_t CullMode = 1;
  bool FrontCounterClockwise = false;
  bool DepthClipEnable = true;  // this backend clips always (no depth clamp on the device)
  bool MultisampleEnable = false, AntialiasedLineEnable = false;
};
struct D3D12_DEPTH_STENCIL_DESC {
  bool DepthEnable = false;
  uint32_t DepthWriteMask = 1;  // 0 zero, 1 all
  uint32_t DepthFunc = 4;
  bool StencilEnable = false;
};
struct D3D12_GRAPHICS_PIPELINE_STATE_DESC {
  ID3D12RootSignature* pRootSignature = nullptr;  // one reference held when set by the renderer
  D3D12_SHADER_BYTECODE VS, PS, DS, HS, GS;
  // Used when BlendMode is bmOpaque and DepthEnable is false (the shader effects fill them).
  D3D12_BLEND_DESC BlendState;
  D3D12_RASTERIZER_DESC RasterizerState;
  D3D12_DEPTH_STENCIL_DESC DepthStencilState;
  uint32_t SampleMask = 0xFFFFFFFF;
  std::vector<D3D12_INPUT_ELEMENT_DESC> InputLayout;
  uint32_t VertexStride = 0;           // bytes per vertex of slot 0
  uint32_t PrimitiveTopologyType = 3;  // 1 point, 2 line, 3 triangle (drawn as strips or lists by the list)
  bool TriangleStrip = true;
  uint32_t NumRenderTargets = 1;
  DXGI_FORMAT RTVFormats[8] = {};
  DXGI_FORMAT DSVFormat = 0;
  DXGI_SAMPLE_DESC SampleDesc{1, 0};
  TQMT_D3D12_BlendMode BlendMode = bmOpaque;
  bool DepthEnable = false;
};
struct TQMT_D3D12_Shader_StateDesc {
  TQMT_D3D12_Shader_TypeSet Desc_Type = st_NULL;
  D3D12_GRAPHICS_PIPELINE_STATE_DESC Graphics;
  D3D12_COMPUTE_PIPELINE_STATE_DESC Compute;
};
// Counted when shared (the shader effects hand it around by _AddRef/_Release; the creator holds
// the first reference); the pipeline goes to the deferred release list.
struct TQMT_Renderer_D3D12_RenderState {
  TQMT_Renderer_D3D12_RenderState() = default;
  ~TQMT_Renderer_D3D12_RenderState();
  TQMT_Renderer_D3D12_RenderState(const TQMT_Renderer_D3D12_RenderState&) = delete;
  TQMT_Renderer_D3D12_RenderState& operator=(const TQMT_Renderer_D3D12_RenderState&) = delete;
  int32_t _AddRef() { return ++FRefCount; }
  int32_t _Release() {
    const int32_t n = --FRefCount;
    if (n == 0) delete this;
    return n;
  }
  QString FDebugName;
  TQMT_D3D12_Shader_StateDesc StateDesc;
  ID3D12PipelineState* PipelineState = nullptr;  // one reference held
  TQMT_Renderer_D3D12_RootSignature* pRendererRootSignature = nullptr;
  HRESULT Result_CreateRenderState = HRESULT(0x8000000A);  // E_PENDING until created
  bool FIsValid = false;

 private:
  std::atomic<int32_t> FRefCount{1};
};
