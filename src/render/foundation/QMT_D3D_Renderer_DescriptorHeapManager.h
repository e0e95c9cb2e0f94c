#pragma once
// Descriptor heaps: masters own a table of descriptor slots, slaves hold contiguous ranges of
// them, and the SRV/UAV records remember the slot their view was placed in.
// Vulkan backend: a "heap" is our own CPU-side slot table; its ranges are written into
// descriptor sets at bind time, so no GPU call happens here.

#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QString>

#include <vulkan/vulkan_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

enum D3D12_DESCRIPTOR_HEAP_TYPE : int32_t {
  D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV = 0,
  D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER = 1,
  D3D12_DESCRIPTOR_HEAP_TYPE_RTV = 2,
  D3D12_DESCRIPTOR_HEAP_TYPE_DSV = 3,
};
enum D3D12_DESCRIPTOR_HEAP_FLAGS : uint32_t {
  D3D12_DESCRIPTOR_HEAP_FLAG_NONE = 0,
  D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE = 1,
};
struct D3D12_DESCRIPTOR_HEAP_DESC {
  D3D12_DESCRIPTOR_HEAP_TYPE Type = D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
  uint32_t NumDescriptors = 0;
  uint32_t Flags = 0;
  uint32_t NodeMask = 0;
};
struct D3D12_CPU_DESCRIPTOR_HANDLE {
  size_t ptr = 0;
};
struct D3D12_GPU_DESCRIPTOR_HANDLE {
  uint64_t ptr = 0;
};
struct D3D12_CLEAR_VALUE {
  DXGI_FORMAT Format = 0;
  float Color[4] = {0, 0, 0, 0};
  float Depth = 0;
  uint8_t Stencil = 0;
};
// View descriptions, flattened over the view dimensions.
struct D3D12_SHADER_RESOURCE_VIEW_DESC {
  DXGI_FORMAT Format = 0;
  uint32_t ViewDimension = 0;
  uint32_t Shader4ComponentMapping = 0;
  uint32_t MostDetailedMip = 0, MipLevels = 0, FirstArraySlice = 0, ArraySize = 0, PlaneSlice = 0;
  uint64_t FirstElement = 0;
  uint32_t NumElements = 0, StructureByteStride = 0, Flags = 0;
  float ResourceMinLODClamp = 0;
};
struct D3D12_UNORDERED_ACCESS_VIEW_DESC {
  DXGI_FORMAT Format = 0;
  uint32_t ViewDimension = 0;
  uint32_t MipSlice = 0, FirstArraySlice = 0, ArraySize = 0, PlaneSlice = 0;
  uint64_t FirstElement = 0;
  uint32_t NumElements = 0, StructureByteStride = 0, CounterOffsetInBytes = 0, Flags = 0;
};

// One slot: what a vkUpdateDescriptorSets write needs for it.
struct TQMT_D3D12_Descriptor {
  VkDescriptorType Type = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  VkImageView ImageView = VK_NULL_HANDLE;
  VkImageLayout ImageLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkSampler Sampler = VK_NULL_HANDLE;
  VkBuffer Buffer = VK_NULL_HANDLE;
  VkDeviceSize Offset = 0, Range = 0;
  VkBufferView TexelBufferView = VK_NULL_HANDLE;
  // The image a view shows and its first level: a draw must not sample what it renders into.
  VkImage Image = VK_NULL_HANDLE;
  uint32_t FirstMip = 0;
};

// Stands in for ID3D12DescriptorHeap: the slot table (handles are slot addresses).
class TQMT_D3D12_DescriptorSlotTable {
 public:
  TQMT_D3D12_DescriptorSlotTable(const D3D12_DESCRIPTOR_HEAP_DESC& Desc) : Desc(Desc), Slots(Desc.NumDescriptors) {}
  D3D12_DESCRIPTOR_HEAP_DESC Desc;
  std::vector<TQMT_D3D12_Descriptor> Slots;
  QString Name;
  D3D12_CPU_DESCRIPTOR_HANDLE GetCPUDescriptorHandleForHeapStart() const { return {size_t(Slots.data())}; }
  D3D12_GPU_DESCRIPTOR_HANDLE GetGPUDescriptorHandleForHeapStart() const { return {uint64_t(size_t(Slots.data()))}; }
};
using ID3D12DescriptorHeap = TQMT_D3D12_DescriptorSlotTable;

// The slot behind a CPU handle of any master (nullptr for 0); for the bind-time writers.
inline TQMT_D3D12_Descriptor* DescriptorFromHandle(D3D12_CPU_DESCRIPTOR_HANDLE Handle) {
  return reinterpret_cast<TQMT_D3D12_Descriptor*>(Handle.ptr);
}

// The renderer's null texture-2D SRV descriptor (subsystem 8 installs it); default: none (0).
using TNullSRVDescriptorHook = D3D12_CPU_DESCRIPTOR_HANDLE (*)();
void SetNullSRVDescriptorHook(TNullSRVDescriptorHook Hook);

// The process-wide heap unique-ID counter (only ever raised by atomic adds of 1).
int32_t QMT_NextHeapUniqueID();

class TQMT_Renderer_D3D12_DescriptorHeapMaster;
class TQMT_Renderer_D3D12_DescriptorHeapSlave;

struct TQMT_HeapSlavesListItem {
  TQMT_Renderer_D3D12_DescriptorHeapSlave* HeapSlave = nullptr;
  ID3D12DescriptorHeap* HeapPtr = nullptr;
  int32_t HeapUniqueID = -1;
  QString Index_Str;
  uint32_t Index_Start = 0;
  uint32_t Index_End = 0;
  uint32_t NumDescriptors = 0;
};
using PQMT_HeapSlavesListItem = TQMT_HeapSlavesListItem*;

// The list is its own lock; entries stay sorted by Index_Str, i.e. by first slot.
class TQMT_HeapSlavesList : public std::recursive_mutex {
 public:
  explicit TQMT_HeapSlavesList(TQMT_Renderer_D3D12_DescriptorHeapMaster* Owner);
  ~TQMT_HeapSlavesList();
  TQMT_HeapSlavesList(const TQMT_HeapSlavesList&) = delete;
  TQMT_HeapSlavesList& operator=(const TQMT_HeapSlavesList&) = delete;

  // Takes ownership; throws std::runtime_error on a duplicate first slot.
  void Add(PQMT_HeapSlavesListItem Item);
  bool RemoveAndNil(PQMT_HeapSlavesListItem& Item);
  PQMT_HeapSlavesListItem GetItem(int32_t Index);
  int32_t Count();
  void Clear();

  TQMT_Renderer_D3D12_DescriptorHeapMaster* FOwner = nullptr;

 private:
  std::vector<PQMT_HeapSlavesListItem> FList;
};

class TQMT_Renderer_D3D12_DescriptorHeapMaster {
 public:
  explicit TQMT_Renderer_D3D12_DescriptorHeapMaster(const QString& _DebugName);
  ~TQMT_Renderer_D3D12_DescriptorHeapMaster();
  TQMT_Renderer_D3D12_DescriptorHeapMaster(const TQMT_Renderer_D3D12_DescriptorHeapMaster&) = delete;
  TQMT_Renderer_D3D12_DescriptorHeapMaster& operator=(const TQMT_Renderer_D3D12_DescriptorHeapMaster&) = delete;

  // NullDescriptor is accepted and not used.
  HRESULT Init(VkDevice Device, D3D12_DESCRIPTOR_HEAP_TYPE _Type, uint32_t NumDescriptors, uint32_t Flags,
               uint32_t NodeMask, const D3D12_CPU_DESCRIPTOR_HANDLE* NullDescriptor = nullptr);
  void Reset();
  bool IsNil() const { return !FHeap; }
  HRESULT AllocateSpaceForHeapSlave(TQMT_Renderer_D3D12_DescriptorHeapSlave* Slave, uint32_t Count);
  bool CopyDescriptorHandle(TQMT_Renderer_D3D12_DescriptorHeapSlave* Slave, uint32_t Index,
                            const D3D12_CPU_DESCRIPTOR_HANDLE* SrcDescriptor);
  bool CopyDescriptorHandle(uint32_t HeapIndex, const D3D12_CPU_DESCRIPTOR_HANDLE* SrcDescriptor);

  const QString& DebugName() const { return FDebugName; }
  const D3D12_DESCRIPTOR_HEAP_DESC& Heap_Desc() const { return FHeap_Desc; }

  QString FDebugName;
  std::unique_ptr<ID3D12DescriptorHeap> FHeap;
  D3D12_DESCRIPTOR_HEAP_DESC FHeap_Desc;
  int32_t FHeap_DescriptorSize = 0;
  D3D12_CPU_DESCRIPTOR_HANDLE FHeap_BaseDescriptorHandle_CPU;
  D3D12_GPU_DESCRIPTOR_HANDLE FHeap_BaseDescriptorHandle_GPU;
  VkDevice FHeap_D3D12DevicePtr = VK_NULL_HANDLE;
  int32_t FHeapUniqueID = -1;
  std::unique_ptr<TQMT_HeapSlavesList> FHeapSlavesList_InUse;
};

struct TQMT_Renderer_SRV_Data {
  bool IsSet = false;
  D3D12_SHADER_RESOURCE_VIEW_DESC SRViewDesc12;
  void* SRVDescriptorHeapPtr = nullptr;
  int32_t SRVDescriptorHeapUniqueID = 0;
  D3D12_CPU_DESCRIPTOR_HANDLE SRVDescriptorHandle12;
  int32_t SRVDescriptorHeapIndex = -1;
  int32_t SRVTexIndexCB = -1;
  int32_t SRVDescriptorHeapIndexGPU = -1;

  void Init() { *this = TQMT_Renderer_SRV_Data(); }
  void Reset(bool FullReset);
};

struct TQMT_Renderer_UAV_Data {
  bool IsSet = false;
  D3D12_UNORDERED_ACCESS_VIEW_DESC UAViewDesc12;
  void* UAVDescriptorHeapPtr = nullptr;
  int32_t UAVDescriptorHeapUniqueID = 0;
  D3D12_CPU_DESCRIPTOR_HANDLE UAVDescriptorHandle12;
  int32_t UAVDescriptorHeapIndex = -1;

  void Init() { *this = TQMT_Renderer_UAV_Data(); }
  void Reset(bool FullReset);
};

// One UAV per mip level of a texture.
struct TQMT_Renderer_UAV_Data_Array {
  std::vector<TQMT_Renderer_UAV_Data> UAVs;
  void Init() { UAVs.clear(); }
  int32_t Count() const { return int32_t(UAVs.size()); }
  void SetLength(int32_t NewLength) { UAVs.resize(size_t(NewLength < 0 ? 0 : NewLength)); }
  void Reset(bool FullReset);
};

// Bound to one master for life. Users serialise access to its counter and handles.
class TQMT_Renderer_D3D12_DescriptorHeapSlave {
 public:
  TQMT_Renderer_D3D12_DescriptorHeapSlave(const QString& DebugName,
                                          TQMT_Renderer_D3D12_DescriptorHeapMaster* AssignedMaster);
  ~TQMT_Renderer_D3D12_DescriptorHeapSlave();
  TQMT_Renderer_D3D12_DescriptorHeapSlave(const TQMT_Renderer_D3D12_DescriptorHeapSlave&) = delete;
  TQMT_Renderer_D3D12_DescriptorHeapSlave& operator=(const TQMT_Renderer_D3D12_DescriptorHeapSlave&) = delete;

  HRESULT Init(uint32_t NumDescriptors, int32_t First_Next_Descriptor_BaseIndex,
               const D3D12_CPU_DESCRIPTOR_HANDLE* NullDescriptor = nullptr);
  bool SetToNil();
  bool IsNil() const;
  D3D12_CPU_DESCRIPTOR_HANDLE DescriptorHandle(int32_t Index) const;
  D3D12_GPU_DESCRIPTOR_HANDLE DescriptorHandleGPU(int32_t Index) const;
  D3D12_CPU_DESCRIPTOR_HANDLE DescriptorHandle_First();
  D3D12_CPU_DESCRIPTOR_HANDLE* DescriptorHandle_First_Ptr();
  D3D12_CPU_DESCRIPTOR_HANDLE DescriptorHandle_Next(int32_t* pIndex = nullptr);
  bool CopyDescriptorHandle(uint32_t RangeStart_Index, const D3D12_CPU_DESCRIPTOR_HANDLE* SrcDescriptor,
                            bool ForcedCopy = false);
  bool SetDescriptorHandle_SRV(TQMT_Renderer_SRV_Data& SRVData);
  bool CheckSetDescriptorHandle_SRV(TQMT_Renderer_SRV_Data& SRV_Data, bool UseExistingIndex);
  bool CheckSetDescriptorHandle_UAV(TQMT_Renderer_UAV_Data& UAV_Data, bool UseExistingIndex);

  const QString& DebugName() const { return FDebugName; }
  uint32_t NumDescriptors() const { return FHeapSlavesListItemPtr ? FHeapSlavesListItemPtr->NumDescriptors : 0; }
  ID3D12DescriptorHeap* Heap() const { return FAssignedMaster ? FAssignedMaster->FHeap.get() : nullptr; }
  std::unique_ptr<ID3D12DescriptorHeap>* HeapPtr() const { return FAssignedMaster ? &FAssignedMaster->FHeap : nullptr; }
  int32_t HeapUniqueID() const { return FAssignedMaster ? FAssignedMaster->FHeapUniqueID : 0; }

  TQMT_Renderer_D3D12_DescriptorHeapMaster* const FAssignedMaster;
  PQMT_HeapSlavesListItem FHeapSlavesListItemPtr = nullptr;
  int32_t FHeap_First_Next_Descriptor_BaseIndex = 0;
  D3D12_CPU_DESCRIPTOR_HANDLE FHeap_BaseDescriptorHandle_CPU;
  D3D12_GPU_DESCRIPTOR_HANDLE FHeap_BaseDescriptorHandle_GPU;
  VkDevice FHeap_D3D12DevicePtr = VK_NULL_HANDLE;
  int32_t FHeapUniqueID = -1;
  QString FDebugName;
  D3D12_CLEAR_VALUE OptimizedClearValue;
  int32_t NumDescriptorsInHeapBy_DescriptorHandle_Next = 0;

 private:
  // Picks the CPU slot of a view record (shared by the SRV and UAV forms).
  bool CheckSetSlot(void*& HeapRef, int32_t& HeapID, D3D12_CPU_DESCRIPTOR_HANDLE& Handle, int32_t& Index,
                    bool UseExistingIndex);
};
