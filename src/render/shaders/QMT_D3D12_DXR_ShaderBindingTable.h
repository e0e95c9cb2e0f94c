#pragma once
// The shader binding table of one ray-tracing pass for one call: ray-generation, miss and
// hit-group sections of 32-byte shader identifiers followed by 8-byte root arguments, one
// hit-group record per entry of the frame (instance i reads record i), and the dispatch
// description that points into the uploaded table.

#include "render/shaders/QMT_D3D12_DXRState.h"
#include "render/shaders/QMT_D3D12_DXR_RASSBT_Manager.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct D3D12_GPU_VIRTUAL_ADDRESS_RANGE {
  uint64_t StartAddress = 0;
  uint64_t SizeInBytes = 0;
};
struct D3D12_GPU_VIRTUAL_ADDRESS_RANGE_AND_STRIDE {
  uint64_t StartAddress = 0;
  uint64_t SizeInBytes = 0;
  uint64_t StrideInBytes = 0;
};
struct D3D12_DISPATCH_RAYS_DESC {
  D3D12_GPU_VIRTUAL_ADDRESS_RANGE RayGenerationShaderRecord;
  D3D12_GPU_VIRTUAL_ADDRESS_RANGE_AND_STRIDE MissShaderTable;
  D3D12_GPU_VIRTUAL_ADDRESS_RANGE_AND_STRIDE HitGroupTable;
  D3D12_GPU_VIRTUAL_ADDRESS_RANGE_AND_STRIDE CallableShaderTable;
  uint32_t Width = 0, Height = 0, Depth = 0;
};

// Puts the finished table into GPU memory (upload heap, copy, barriers) and answers its address;
// set where the device runs ray tracing. Without one the table stays on the CPU side and
// generation fails with "FDXRSBTBuffer not assigned".
using TQMT_D3D12_DXR_SBTUpload = std::function<HRESULT(
    const std::vector<uint8_t>& Table, const QString& Name, TQMT_D3D12_Renderer_CommandManager* CommandManager,
    uint64_t& GPUAddress)>;

class TQMT_D3D12_DXR_ShaderBindingTable {
 public:
  struct TSBTEntry {
    void Init(const QString& EntryPoint, std::span<const uint64_t> InputData);
    QString FEntryPoint;
    std::vector<uint64_t> FInputData;
  };
  using TSBTEntryArray = std::vector<TSBTEntry>;

  TQMT_D3D12_DXR_ShaderBindingTable(const QString& TechniqueName, TQMT_D3D12_DXR_RASSBT_Manager* Manager,
                                    const TQMT_D3D12_Shader_Technique_Pass_Data* PassData, int32_t PassNr,
                                    int32_t CallNr, TQMT_D3D12_DXR_SBTUpload Upload = {});

  void DXRSBT_Reset(bool ReleaseResources);
  void DXRSBT_AddRayGenerationProgram(const QString& EntryPoint, std::span<const uint64_t> InputData);
  void DXRSBT_AddMissProgram(const QString& EntryPoint, std::span<const uint64_t> InputData);
  void DXRSBT_AddHitGroup(const QString& EntryPoint, std::span<const uint64_t> InputData);
  uint32_t DXRSBT_GetEntrySize(const TSBTEntryArray& Entries, uint32_t Used) const;
  uint32_t DXRSBT_ComputeSBTSize();
  // Writes one section's records at Destination; answers the aligned section size. Throws
  // std::range_error for an entry point the pipeline does not know.
  uint32_t DXRSBT_CopyShaderData(IQMT_D3D12_DXRStateObjectProperties* Properties, uint8_t* Destination,
                                 const TSBTEntryArray& Entries, uint32_t Used, uint32_t EntrySize);
  HRESULT DXRSBT_Generate(IQMT_D3D12_DXRStateObjectProperties* Properties,
                          TQMT_D3D12_Renderer_CommandManager* CommandManager);

  const D3D12_DISPATCH_RAYS_DESC* DXR_Dispatch_Rays_Desc() const { return &FDXR_Dispatch_Rays_Desc; }
  const std::vector<uint8_t>& Table() const { return FTable; }
  uint32_t RayGenEntrySize() const { return FDXRSBT_RayGenEntrySize; }
  uint32_t MissEntrySize() const { return FDXRSBT_MissEntrySize; }
  uint32_t HitGroupEntrySize() const { return FDXRSBT_HitGroupEntrySize; }
  uint32_t RayGenSectionSizeAligned() const { return FDXRSBT_RayGenSectionSizeAligned; }
  uint32_t MissSectionSizeAligned() const { return FDXRSBT_MissSectionSizeAligned; }
  uint32_t HitGroupSectionSizeAligned() const { return FDXRSBT_HitGroupSectionSizeAligned; }
  uint32_t ComputedSBTSize() const { return FDXRSBT_ComputedSBTSize; }
  uint32_t LengthUsed_RayGen() const { return FDXRSBT_LengthUsed_RayGen; }
  uint32_t LengthUsed_Miss() const { return FDXRSBT_LengthUsed_Miss; }
  uint32_t LengthUsed_HitGroup() const { return FDXRSBT_LengthUsed_HitGroup; }
  const TSBTEntryArray& HitGroupEntries() const { return FDXRSBT_HitGroup; }

 private:
  static void Add(TSBTEntryArray& Entries, uint32_t& Used, const QString& EntryPoint, std::span<const uint64_t> Data);
  HRESULT LayOut(const QString& Prefix);

  QString FTechniqueName;
  TQMT_D3D12_DXR_RASSBT_Manager* FManager;
  const TQMT_D3D12_Shader_Technique_Pass_Data* FAssigned_Shader_Technique_Pass_Data;
  int32_t FAssigned_Shader_Technique_Pass_Nr;
  int32_t FAssignedCallNr;
  TQMT_D3D12_DXR_SBTUpload FUpload;
  TSBTEntryArray FDXRSBT_RayGen, FDXRSBT_Miss, FDXRSBT_HitGroup;
  uint32_t FDXRSBT_RayGenEntrySize = 0, FDXRSBT_MissEntrySize = 0, FDXRSBT_HitGroupEntrySize = 0;
  uint32_t FDXRSBT_RayGenSectionSize = 0, FDXRSBT_MissSectionSize = 0, FDXRSBT_HitGroupSectionSize = 0;
  uint32_t FDXRSBT_RayGenSectionSizeAligned = 0, FDXRSBT_MissSectionSizeAligned = 0,
           FDXRSBT_HitGroupSectionSizeAligned = 0;
  uint32_t FDXRSBT_ProgIDSize = 0;
  uint32_t FDXRSBT_ComputedSBTSize = 0;  // 0: not laid out yet
  uint32_t FDXRSBT_LengthUsed_RayGen = 0, FDXRSBT_LengthUsed_Miss = 0, FDXRSBT_LengthUsed_HitGroup = 0;
  D3D12_DISPATCH_RAYS_DESC FDXR_Dispatch_Rays_Desc;
  std::vector<uint8_t> FTable;
  uint64_t FGPUAddress = 0;
};
