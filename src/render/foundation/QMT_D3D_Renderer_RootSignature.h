#pragma once
// The root-signature record (one root signature with, per root parameter, where its descriptors
// start in the bound table) and the render-target records of shader passes, whose comparison
// tells the shader code whether its pipeline states still match the current targets.
// Vulkan backend: a root signature is a VkPipelineLayout with its descriptor-set layouts.

#include "render/foundation/QMT_D3D_Renderer_Device.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include <QString>

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <vector>

enum D3D12_DESCRIPTOR_RANGE_TYPE : uint32_t {
  D3D12_DESCRIPTOR_RANGE_TYPE_SRV = 0,
  D3D12_DESCRIPTOR_RANGE_TYPE_UAV = 1,
  D3D12_DESCRIPTOR_RANGE_TYPE_CBV = 2,
  D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER = 3,
};
enum D3D12_ROOT_PARAMETER_TYPE : uint32_t {
  D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE = 0,
  D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS = 1,
  D3D12_ROOT_PARAMETER_TYPE_CBV = 2,
  D3D12_ROOT_PARAMETER_TYPE_SRV = 3,
  D3D12_ROOT_PARAMETER_TYPE_UAV = 4,
};
enum D3D12_SHADER_VISIBILITY : uint32_t {
  D3D12_SHADER_VISIBILITY_ALL = 0,
  D3D12_SHADER_VISIBILITY_VERTEX = 1,
  D3D12_SHADER_VISIBILITY_HULL = 2,
  D3D12_SHADER_VISIBILITY_DOMAIN = 3,
  D3D12_SHADER_VISIBILITY_GEOMETRY = 4,
  D3D12_SHADER_VISIBILITY_PIXEL = 5,
};
constexpr uint32_t D3D_ROOT_SIGNATURE_VERSION_1_1 = 2;
constexpr uint32_t D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND = 0xFFFFFFFF;
// Vulkan backend: the range's views are buffers (storage buffers in the set layout), not images.
// Direct3D 12 needs no such mark; Vulkan fixes the descriptor type in the layout.
constexpr uint32_t QMT_DESCRIPTOR_RANGE_FLAG_BUFFER_VIEWS = 0x80000000u;

struct D3D12_DESCRIPTOR_RANGE1 {
  D3D12_DESCRIPTOR_RANGE_TYPE RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
  uint32_t NumDescriptors = 0;
  uint32_t BaseShaderRegister = 0;
  uint32_t RegisterSpace = 0;
  uint32_t Flags = 0;
  uint32_t OffsetInDescriptorsFromTableStart = D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND;
};
// The parameter kinds side by side (Direct3D 12 overlays them).
struct D3D12_ROOT_PARAMETER1 {
  D3D12_ROOT_PARAMETER_TYPE ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
  struct {
    uint32_t NumDescriptorRanges = 0;
    const D3D12_DESCRIPTOR_RANGE1* pDescriptorRanges = nullptr;
  } DescriptorTable;
  struct {
    uint32_t ShaderRegister = 0, RegisterSpace = 0, Num32BitValues = 0;
  } Constants;
  struct {
    uint32_t ShaderRegister = 0, RegisterSpace = 0, Flags = 0;
  } Descriptor;
  D3D12_SHADER_VISIBILITY ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
};
struct D3D12_STATIC_SAMPLER_DESC {
  uint32_t Filter = 0;
  uint32_t AddressU = 1, AddressV = 1, AddressW = 1;
  float MipLODBias = 0;
  uint32_t MaxAnisotropy = 0;
  uint32_t ComparisonFunc = 0;
  uint32_t BorderColor = 0;
  float MinLOD = 0, MaxLOD = 0;
  uint32_t ShaderRegister = 0, RegisterSpace = 0;
  D3D12_SHADER_VISIBILITY ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
};
struct D3D12_ROOT_SIGNATURE_DESC1 {
  uint32_t NumParameters = 0;
  const D3D12_ROOT_PARAMETER1* pParameters = nullptr;
  uint32_t NumStaticSamplers = 0;
  const D3D12_STATIC_SAMPLER_DESC* pStaticSamplers = nullptr;
  uint32_t Flags = 0;
};
struct D3D12_VERSIONED_ROOT_SIGNATURE_DESC {
  uint32_t Version = 0;
  D3D12_ROOT_SIGNATURE_DESC1 Desc_1_1;
};

// Stands in for ID3D12RootSignature: owns a pipeline layout and its set layouts.
struct ID3D12RootSignature : TQMT_D3D12_VkObject {
  ID3D12RootSignature(VkDevice Device, VkPipelineLayout Layout, std::vector<VkDescriptorSetLayout> SetLayouts)
      : Device(Device), Layout(Layout), SetLayouts(std::move(SetLayouts)) {}
  const VkDevice Device;
  const VkPipelineLayout Layout;
  const std::vector<VkDescriptorSetLayout> SetLayouts;
  QString Name;

 private:
  ~ID3D12RootSignature() override;
};

struct TQMT_Renderer_DescriptorTypeOffset {
  D3D12_DESCRIPTOR_RANGE_TYPE RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
  uint32_t NumDescriptors = 0;
  uint32_t BaseShaderRegister = 0;
  uint32_t RegisterSpace = 0;
  int32_t Offset = 0;  // position of the parameter's first descriptor in the bound table
};
using TQMT_Renderer_DescriptorTypeOffsetArray = std::vector<TQMT_Renderer_DescriptorTypeOffset>;

struct TQMT_Renderer_D3D12_RootSignature;
// The shader manager's RootSignature_Remove (subsystem 9 installs it); nullptr (the default):
// no shader manager exists.
using TRootSignatureRemoveHook = void (*)(TQMT_Renderer_D3D12_RootSignature* RootSignature);
void SetRootSignatureRemoveHook(TRootSignatureRemoveHook Hook);

// Vulkan backend: RootSignature holds a VkPipelineLayout.
struct TQMT_Renderer_D3D12_RootSignature {
  TQMT_Renderer_D3D12_RootSignature() { Prepare(); }
  ~TQMT_Renderer_D3D12_RootSignature() { Release(); }
  // Holds the one reference of its root signature and is registered by address: no copies.
  TQMT_Renderer_D3D12_RootSignature(const TQMT_Renderer_D3D12_RootSignature&) = delete;
  TQMT_Renderer_D3D12_RootSignature& operator=(const TQMT_Renderer_D3D12_RootSignature&) = delete;

  void Prepare();
  void SetToNil(bool RemoveFromShaderManager);
  void Release() { SetToNil(true); }
  bool IsNil() const { return !RootSignature; }
  bool IsNotNil() const { return !IsNil(); }
  int32_t GetOffset(uint32_t Index) const;

  D3D12_VERSIONED_ROOT_SIGNATURE_DESC RootSignatureDesc;
  ID3D12RootSignature* RootSignature = nullptr;  // one reference held
  QString DebugName;
  TQMT_Renderer_DescriptorTypeOffsetArray Offsets;
};

class TQMT_Renderer_Texture;
class TQMT_Renderer_Surface;
class TQMT_Renderer_DepthStencilSurface;

struct TQMT_D3D_ShaderPass_RTs_DB_Formats {
  DXGI_FORMAT RendertargetFormat[8];
  DXGI_FORMAT DepthbufferFormat;
};

struct TQMT_D3D_ShaderPass_RTs_DB {
  TQMT_D3D_ShaderPass_RTs_DB() { Clear(); }
  void Clear();
  bool operator==(const TQMT_D3D_ShaderPass_RTs_DB& o) const;

  TQMT_Renderer_Texture* RendertargetTexture[8];
  TQMT_Renderer_Surface* RendertargetSurface[8];
  TQMT_Renderer_DepthStencilSurface* Depthbuffer;
  int32_t NumRTs;
  int32_t NumErrors;
  TQMT_D3D_ShaderPass_RTs_DB_Formats Formats;
};

struct TQMT_D3D_ShaderPasses_RTs_DB_Array {
  void Init() { Reset(); }
  void Reset() {
    Passes.clear();
    NumPasses = 0;
    NumErrors = 0;
  }
  uint64_t GetActualSize() const { return uint64_t(Passes.size()) * sizeof(TQMT_D3D_ShaderPass_RTs_DB) + 8; }
  bool operator==(const TQMT_D3D_ShaderPasses_RTs_DB_Array& o) const;
  bool operator!=(const TQMT_D3D_ShaderPasses_RTs_DB_Array& o) const { return !(*this == o); }

  std::vector<TQMT_D3D_ShaderPass_RTs_DB> Passes;
  int32_t NumPasses = 0;
  int32_t NumErrors = 0;
};
