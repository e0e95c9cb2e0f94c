#pragma once
// Per technique user: one record per drawable entry (an image object's ID, "-" + ID for its
// second geometry) with its acceleration-structure generators and binding-table arguments, and
// once per render frame the top-level structure of the entries touched in that frame, numbered
// in ID order so that instance i finds hit-group record i.

#include "render/foundation/QMT_D3D_Renderer_DXR.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class TQMT_D3D12_Renderer_CommandManager;
class TQMT_Renderer_D3D12_DescriptorHeapSlave;

struct TQMT_D3D12_DXR_SBT_Data {
  uint64_t DXR_GPUAddress_DescriptorHeap_Object_GPU_CBV_SRV_UAV = 0;
  uint64_t DXR_GPUAddress_DescriptorHeap_Object_GPU_SAMPLER = 0;
  uint64_t DXR_GPUAddress_CB_inRootSig = 0;
  uint64_t DXR_GPUAddress_CB_Matrixes = 0;
  uint64_t DXR_GPUAddress_CB_Enhanced = 0;
  uint64_t DXR_GPUAddress_CB_Lights = 0;
};

struct TQMT_D3D12_DXR_RASSBT {
  QString ID;
  int32_t EntryNr = -1;  // position in the last generated frame, -1 when not part of it
  uint64_t RenderFrameNr_SBT = 0;
  uint64_t RenderFrameNr_RAS = 0;
  TQMT_Renderer_DXR_BLAS_Generator RAS_Generator_BLAS;
  TQMT_Renderer_DXR_TLAS_Generator RAS_Generator_TLAS;
  TQMT_D3D12_DXR_SBT_Data SBT_Data;
};

// What the manager needs of the technique user that owns it.
struct TQMT_D3D12_DXR_RASSBT_Owner {
  QString TechniqueName;
  std::function<uint64_t()> RenderFrameNr;        // the renderer's current render frame
  std::function<void(bool Release)> SBTs_Reset;   // the owner's binding tables
  ID3D12Device* Device = nullptr;
  // Creates the instance, scratch and result buffers and records the top-level build; set where
  // the device builds acceleration structures (none here: sizes come back 0 before this is asked).
  std::function<bool(TQMT_Renderer_DXR_TLAS_Generator& Generator, TQMT_D3D12_Renderer_CommandManager* CommandManager,
                     TQMT_Renderer_D3D12_DescriptorHeapSlave* Heap, uint64_t ScratchSize, uint64_t ResultSize,
                     uint64_t InstanceDescsSize)>
      BuildTLAS;
};

class TQMT_D3D12_DXR_RASSBT_Manager {
 public:
  explicit TQMT_D3D12_DXR_RASSBT_Manager(TQMT_D3D12_DXR_RASSBT_Owner Owner);
  ~TQMT_D3D12_DXR_RASSBT_Manager();
  TQMT_D3D12_DXR_RASSBT_Manager(const TQMT_D3D12_DXR_RASSBT_Manager&) = delete;
  TQMT_D3D12_DXR_RASSBT_Manager& operator=(const TQMT_D3D12_DXR_RASSBT_Manager&) = delete;

  // Record stays owned by the manager; used by the caller on the render thread after the lock.
  // CalledForGetOrUpdateTLAS: an unknown ID is added, a known one has its instances cleared.
  bool Get_RASSBT(TQMT_D3D12_DXR_RASSBT*& Record, const QString& ID, bool CalledForGetOrUpdateTLAS);
  TQMT_D3D12_DXR_RASSBT* GetRASSBTNr(int32_t Index);
  int32_t Count();
  bool Remove_RASSBT(const QString& ID);
  void Reset(bool ReleaseResources);
  void Reset_RASSBT();
  // Once per render frame; true when this frame's structure exists or was recorded.
  bool Generate_RAS(TQMT_D3D12_Renderer_CommandManager* CommandManager, TQMT_Renderer_D3D12_DescriptorHeapSlave* Heap);
  int32_t Generate_SBT(TQMT_D3D12_Renderer_CommandManager*) { return 0; }

  const TQMT_Renderer_DXR_TLAS_Generator& Generator_TLAS() const { return FGenerator_TLAS; }
  uint64_t RenderFrameNr_GenerateRAS() const { return FRenderFrameNr_GenerateRAS; }

 private:
  struct TCaseLess {
    bool operator()(const QString& A, const QString& B) const { return A.compare(B, Qt::CaseInsensitive) < 0; }
  };
  void FreeAllRecords();  // lock held

  TQMT_D3D12_DXR_RASSBT_Owner FOwner;
  std::map<QString, std::unique_ptr<TQMT_D3D12_DXR_RASSBT>, TCaseLess> FRASSBTs;
  std::recursive_mutex FLock;
  TQMT_Renderer_DXR_BLAS_Generator FGenerator_BLAS;
  TQMT_Renderer_DXR_TLAS_Generator FGenerator_TLAS;
  uint64_t FRenderFrameNr_GenerateRAS = ~uint64_t(0);
  uint64_t FRAYTRACING_TLAS_Scratch_DataSizeInBytes = 0;
  uint64_t FRAYTRACING_TLAS_Result_DataMaxSizeInBytes = 0;
};
