/*
 * Gives the D3D12 ray-tracing names their shapes for this backend and declares the generators that
 * fill them. GPU memory is passed around as plain 64-bit addresses in which 0 stands for absent,
 * so the description structs own nothing; TInstance and the buffer record hold pointers to
 * resources. A generator is named with Init, filled, sized with ComputeASBufferSizes and then run
 * with Generate, and Reset empties it for the next use.
 */
#pragma once
// Ray-tracing acceleration structures: a bottom-level generator over triangle geometries, a
// top-level generator over instances (it writes the instance descriptors), and the buffer record
// of one structure.
// Vulkan backend: sizes come from the device; a device without the acceleration-structure
// extensions (lavapipe) reports sizes of 0 and refuses builds ("not supported").

#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_Device.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QString>

#include <cstdint>
#include <vector>

// The values are those of both D3D12 and VkAccelerationStructureTypeKHR.
enum D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE : uint32_t {
  D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL = 0,
  D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL = 1,
};
using D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS = uint32_t;
constexpr uint32_t D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_NONE = 0;
// Has to be chosen when the sizes are computed for a later update to be accepted; Generate checks
// the stored flags for it.
constexpr uint32_t D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_UPDATE = 0x1;
// D3D12 asks for an update with this bit, whereas Vulkan uses the build mode, so the value has no
// direct counterpart among the Vulkan build flags.
constexpr uint32_t D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PERFORM_UPDATE = 0x20;
constexpr uint32_t D3D12_ELEMENTS_LAYOUT_ARRAY = 0;
constexpr uint32_t D3D12_RAYTRACING_GEOMETRY_TYPE_TRIANGLES = 0;
constexpr uint32_t D3D12_RAYTRACING_GEOMETRY_FLAG_NONE = 0;
constexpr uint32_t D3D12_RAYTRACING_GEOMETRY_FLAG_OPAQUE = 0x1;
constexpr uint32_t D3D12_RAYTRACING_INSTANCE_FLAG_TRIANGLE_CULL_DISABLE = 0x1;

struct D3D12_GPU_VIRTUAL_ADDRESS_AND_STRIDE {
  uint64_t StartAddress = 0;
  uint64_t StrideInBytes = 0;
};
// Zero addresses mark what is absent: no index buffer with IndexBuffer 0, no transform with
// Transform3x4 0.
struct D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC {
  uint64_t Transform3x4 = 0;
  DXGI_FORMAT IndexFormat = DXGI_FORMAT_UNKNOWN;
  DXGI_FORMAT VertexFormat = DXGI_FORMAT_UNKNOWN;
  uint32_t IndexCount = 0;
  uint32_t VertexCount = 0;
  uint64_t IndexBuffer = 0;
  D3D12_GPU_VIRTUAL_ADDRESS_AND_STRIDE VertexBuffer;
};
struct D3D12_RAYTRACING_GEOMETRY_DESC {
  uint32_t Type = D3D12_RAYTRACING_GEOMETRY_TYPE_TRIANGLES;
  uint32_t Flags = D3D12_RAYTRACING_GEOMETRY_FLAG_NONE;
  D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC Triangles;
};
// 64 bytes, laid out as VkAccelerationStructureInstanceKHR.
struct D3D12_RAYTRACING_INSTANCE_DESC {
  // Three rows of four, with the translation in the last column.
  float Transform[3][4];
  // Shares one 32-bit word with the mask; an ID above 16777215 loses its upper bits.
  uint32_t InstanceID : 24;
  uint32_t InstanceMask : 8;
  uint32_t InstanceContributionToHitGroupIndex : 24;
  uint32_t Flags : 8;
  uint64_t AccelerationStructure;
};
// 48 bytes of matrix, two 32-bit words of bit-fields and one 64-bit address: 48 + 4 + 4 + 8 = 64.
// The array is read with this stride, so a changed size would shift every instance after the
// first.
static_assert(sizeof(D3D12_RAYTRACING_INSTANCE_DESC) == 64);

// Type decides which source counts: InstanceDescs is a GPU address, while pGeometryDescs is a CPU
// pointer to an array that the caller owns and must keep until the call returns.
struct D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS {
  D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL;
  D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS Flags = 0;
  uint32_t NumDescs = 0;
  uint32_t DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
  uint64_t InstanceDescs = 0;                                      // top level
  const D3D12_RAYTRACING_GEOMETRY_DESC* pGeometryDescs = nullptr;  // bottom level
};
// The zero defaults matter: when the query fills in nothing, the generators store sizes of 0.
struct D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO {
  uint64_t ResultDataMaxSizeInBytes = 0;
  uint64_t ScratchDataSizeInBytes = 0;
  uint64_t UpdateScratchDataSizeInBytes = 0;
};
// SourceAccelerationStructureData names the earlier structure for an update and is 0 when there is
// none.
struct D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC {
  uint64_t DestAccelerationStructureData = 0;
  D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS Inputs;
  uint64_t SourceAccelerationStructureData = 0;
  uint64_t ScratchAccelerationStructureData = 0;
};

// Records a build and the unordered-access barrier on its result; false (with a line) when the
// device cannot build acceleration structures.
bool QMT_BuildRaytracingAccelerationStructure(ID3D12GraphicsCommandList* CommandList,
                                              const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC& Desc,
                                              ID3D12Resource* Result, const QString& DebugName);

// Vulkan backend: a bottom-level acceleration structure (VK_KHR_acceleration_structure).
struct TQMT_Renderer_DXR_BLAS_Generator {
  // Sets only the name used in log lines: Scene becomes Scene.BLAS_Generator. Stored geometries
  // stay until Reset.
  void Init(const QString& aDebugName) { DebugName = aDebugName + QStringLiteral(".BLAS_Generator"); }
  void Reset();
  int32_t AddVertexBuffer(ID3D12Resource* vertexBuffer, uint64_t vertexOffsetInBytes, uint32_t vertexCount,
                          uint32_t vertexSizeInBytes, ID3D12Resource* indexBuffer,
                          uint64_t indexOffsetInBytes, uint32_t indexCount, ID3D12Resource* transformBuffer,
                          uint64_t transformOffsetInBytes, bool isOpaque);
  void ComputeASBufferSizes(ID3D12Device* device, bool allowUpdate, uint64_t& scratchSizeInBytes,
                            uint64_t& resultSizeInBytes);
  bool Generate(ID3D12GraphicsCommandList* commandList, ID3D12Resource* scratchBuffer,
                ID3D12Resource* resultBuffer, bool updateOnly = false,
                ID3D12Resource* previousResult = nullptr);

  // AddVertexBuffer returns positions in this list. Its storage is handed on by pointer, so it
  // must not change while a build description refers to it.
  std::vector<D3D12_RAYTRACING_GEOMETRY_DESC> m_vertexBuffers;
  // A 0 here or in m_resultSizeInBytes makes Generate refuse.
  uint64_t m_scratchSizeInBytes = 0;
  uint64_t m_resultSizeInBytes = 0;
  D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS m_flags =
      D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_NONE;
  QString DebugName;
};

// Vulkan backend: a top-level acceleration structure; its descriptors are VkAccelerationStructureInstanceKHR.
struct TQMT_Renderer_DXR_TLAS_Generator {
  struct TInstance {
    TInstance() = default;
    TInstance(ID3D12Resource* blAS, const TD3DXMatrix& tr, uint32_t iID, uint32_t hgId)
        : bottomLevelAS(blAS), transform(tr), instanceID(iID), hitGroupIndex(hgId) {}
    static TInstance Instance(ID3D12Resource* blAS, const TD3DXMatrix& tr, uint32_t iID, uint32_t hgId) {
      return TInstance(blAS, tr, iID, hgId);
    }
    // Holds the bottom-level buffer through a smart pointer, since Generate asks for its address
    // only later.
    TQMT_ComPtr<ID3D12Resource> bottomLevelAS;
    TD3DXMatrix transform;
    uint32_t instanceID = 0;
    uint32_t hitGroupIndex = 0;
  };

  void Init(const QString& aDebugName) { DebugName = aDebugName + QStringLiteral(".TLAS_Generator"); }
  void Reset();
  void AddInstance(ID3D12Resource* bottomLevelAS, const TD3DXMatrix& transform, uint32_t instanceID,
                   uint32_t hitGroupIndex);
  void AddInstancesFrom(const TQMT_Renderer_DXR_TLAS_Generator& SourceGenerator);
  void ComputeASBufferSizes(ID3D12Device* device, bool allowUpdate, uint64_t& scratchSizeInBytes,
                            uint64_t& resultSizeInBytes, uint64_t& descriptorsSizeInBytes);
  // descriptorsBuffer lies in an upload heap.
  bool Generate(ID3D12GraphicsCommandList* commandList, ID3D12Resource* scratchBuffer,
                ID3D12Resource* resultBuffer, ID3D12Resource* descriptorsBuffer, bool updateOnly = false,
                ID3D12Resource* previousResult = nullptr);

  D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS m_flags =
      D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_NONE;
  std::vector<TInstance> m_instances;
  uint64_t m_scratchSizeInBytes = 0;
  // Bytes the descriptor buffer needs, rounded up to 256; Generate clears this many in a full
  // build.
  uint64_t m_instanceDescsSizeInBytes = 0;
  uint64_t m_resultSizeInBytes = 0;
  QString DebugName;
};

// Vulkan backend: RASBuffer12 wraps the VkBuffer of a structure.
struct TQMT_Renderer_RASBuffer {
  IQMT_Renderer_D3D12_ResourcePtr RASBuffer12;
  QString DebugName;
  uint64_t BufferLocationGPU = 0;
  uint32_t SizeInBytes = 0;
  uint32_t StrideInBytes = 0;
  TQMT_Renderer_SRV_Data SRVData;
  TQMT_Renderer_UAV_Data UAVData;

  void Prepare();
  void SetToNil();
  void Release() { SetToNil(); }
  bool IsNil() const;
  bool IsNotNil() const { return !IsNil(); }
  // Lends the wrapped resource without passing on ownership; null when the record has no buffer.
  TQMT_Renderer_D3D12_Resource* Resource() const { return RASBuffer12 ? RASBuffer12->AsObject() : nullptr; }
};

// Rounds up to the 256-byte alignment of acceleration structures.
constexpr uint64_t QMT_AlignAS(uint64_t Size) { return (Size + 255) & ~uint64_t(255); }
