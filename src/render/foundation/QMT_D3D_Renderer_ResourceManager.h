#pragma once
// The reference-counted wrapper of one GPU resource with its upload heap, description,
// sub-resource layout and tracked state.
// Vulkan backend: a resource is a VkBuffer or VkImage with its memory; a tracked state maps
// onto an image layout, access mask and pipeline stage.

#include "render/foundation/QMT_D3D_Renderer_Device.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QString>

#include <vulkan/vulkan_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

enum D3D12_HEAP_TYPE : int32_t {
  D3D12_HEAP_TYPE_DEFAULT = 1,
  D3D12_HEAP_TYPE_UPLOAD = 2,
  D3D12_HEAP_TYPE_READBACK = 3,
  D3D12_HEAP_TYPE_CUSTOM = 4,
};
using D3D12_HEAP_FLAGS = uint32_t;
using D3D12_RESOURCE_STATES = uint32_t;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_COMMON = 0;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER = 0x1;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_INDEX_BUFFER = 0x2;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_RENDER_TARGET = 0x4;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_UNORDERED_ACCESS = 0x8;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_DEPTH_WRITE = 0x10;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_DEPTH_READ = 0x20;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE = 0x40;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE = 0x80;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT = 0x200;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_COPY_DEST = 0x400;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_COPY_SOURCE = 0x800;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_RESOLVE_DEST = 0x1000;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_RESOLVE_SOURCE = 0x2000;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_GENERIC_READ = 0xAC3;
constexpr D3D12_RESOURCE_STATES D3D12_RESOURCE_STATE_PRESENT = 0;

struct D3D12_HEAP_PROPERTIES {
  D3D12_HEAP_TYPE Type = D3D12_HEAP_TYPE(0);
  uint32_t CPUPageProperty = 0, MemoryPoolPreference = 0, CreationNodeMask = 0, VisibleNodeMask = 0;
};
struct D3D12_RESOURCE_DESC {
  uint32_t Dimension = 0;
  uint64_t Alignment = 0;
  uint64_t Width = 0;
  uint32_t Height = 0;
  uint16_t DepthOrArraySize = 0;
  uint16_t MipLevels = 0;
  DXGI_FORMAT Format = 0;
  DXGI_SAMPLE_DESC SampleDesc;
  uint32_t Layout = 0;
  uint32_t Flags = 0;
};
// A row-major buffer of Width bytes.
inline D3D12_RESOURCE_DESC D3D12_BufferResourceDesc(uint64_t Width, uint32_t Flags = 0) {
  D3D12_RESOURCE_DESC d;
  d.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
  d.Width = Width;
  d.Height = 1;
  d.DepthOrArraySize = 1;
  d.MipLevels = 1;
  d.SampleDesc = {1, 0};
  d.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
  d.Flags = Flags;
  return d;
}
// A 2D texture of one layer.
inline D3D12_RESOURCE_DESC D3D12_Texture2DResourceDesc(uint64_t Width, uint32_t Height, DXGI_FORMAT Format,
                                                       uint16_t MipLevels = 1, uint32_t Flags = 0,
                                                       DXGI_SAMPLE_DESC SampleDesc = {1, 0}) {
  D3D12_RESOURCE_DESC d;
  d.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  d.Width = Width;
  d.Height = Height;
  d.DepthOrArraySize = 1;
  d.MipLevels = MipLevels;
  d.Format = Format;
  d.SampleDesc = SampleDesc;
  d.Flags = Flags;
  return d;
}
// A heap of that type on the single adapter.
inline D3D12_HEAP_PROPERTIES D3D12_HeapProperties(D3D12_HEAP_TYPE Type) {
  D3D12_HEAP_PROPERTIES h;
  h.Type = Type;
  h.CreationNodeMask = h.VisibleNodeMask = 1;
  return h;
}
struct D3D12_SUBRESOURCE_DATA {
  void* pData = nullptr;
  int64_t RowPitch = 0, SlicePitch = 0;
};
struct D3D12_SUBRESOURCE_FOOTPRINT {
  DXGI_FORMAT Format = 0;
  uint32_t Width = 0, Height = 0, Depth = 0, RowPitch = 0;
};
struct D3D12_PLACED_SUBRESOURCE_FOOTPRINT {
  uint64_t Offset = 0;
  D3D12_SUBRESOURCE_FOOTPRINT Footprint;
};
struct _D3DLOCKED_RECT {
  int32_t Pitch = 0, TotalSize = 0, TotalRows = 0;
  void* pBits = nullptr;
};

// Stands in for ID3D12Resource: owns a buffer or image and its memory. Starts with one
// reference (the creator's); the handles are destroyed at the last Release.
struct ID3D12Resource : TQMT_D3D12_VkObject {
  ID3D12Resource(VkDevice Device, VkBuffer Buffer, VkImage Image, VkDeviceMemory Memory, bool HostVisible);
  // An empty record a creation starts with: each handle goes in as it is made, so a failed step
  // drops the record and with it whatever was made before.
  explicit ID3D12Resource(VkDevice Device)
      : ID3D12Resource(Device, VK_NULL_HANDLE, VK_NULL_HANDLE, VK_NULL_HANDLE, false) {}
  // Maps the whole memory (every sub-resource lies in it at its footprint's offset).
  VkResult Map(uint32_t Subresource, void** ppData);
  void Unmap(uint32_t Subresource);
  D3D12_RESOURCE_DESC GetDesc() const { return Desc; }
  void GetHeapProperties(D3D12_HEAP_PROPERTIES* pHeapProperties, D3D12_HEAP_FLAGS* pHeapFlags) const;
  // The buffer's device address (0 for images and without the device-address feature).
  uint64_t GetGPUVirtualAddress() const { return GPUVirtualAddress; }

  const VkDevice Device;
  // Set by the creation only.
  VkBuffer Buffer;
  VkImage Image;
  VkDeviceMemory Memory;
  bool HostVisible;
  D3D12_RESOURCE_DESC Desc;
  D3D12_HEAP_PROPERTIES HeapProperties;
  D3D12_HEAP_FLAGS HeapFlags = 0;
  VkFormat ImageFormat = VK_FORMAT_UNDEFINED;
  // A new image has no layout yet: its first transition starts from UNDEFINED.
  bool InitialLayoutUndefined = false;
  VkDeviceSize MemorySize = 0;
  uint64_t GPUVirtualAddress = 0;
  QString Name;
  // False for an image that belongs to someone else (a swap chain's): it is only viewed.
  bool OwnsHandles = true;

 private:
  ~ID3D12Resource() override;
  int32_t FMapCount = 0;
  void* FMapped = nullptr;
};
using TQMT_D3D12_VkResource = ID3D12Resource;

// The renderer's deferred release (subsystem 8): takes over one reference and drops it once the
// GPU has passed the current frame. Default (none installed): no frame is in flight, released at once.
using TDeferredReleaseHook = void (*)(ID3D12Resource* Resource);
void SetDeferredReleaseHook(TDeferredReleaseHook Hook);

// What a tracked state means for a Vulkan barrier; false for a state that cannot be one.
struct TQMT_VulkanResourceState {
  VkImageLayout Layout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkAccessFlags2 Access = 0;
  VkPipelineStageFlags2 Stages = 0;
};
bool D3D12_ResourceStateToVulkan(D3D12_RESOURCE_STATES State, TQMT_VulkanResourceState& Out);

struct TQMT_D3D12_Renderer_CommandList;
class TQMT_Renderer_D3D12_Resource;

struct IQMT_Renderer_D3D12_Resource {
  virtual TQMT_Renderer_D3D12_Resource* AsObject() = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  virtual ~IQMT_Renderer_D3D12_Resource() = default;
};

// An interface variable: holds one reference, nullptr when nil.
class IQMT_Renderer_D3D12_ResourcePtr {
 public:
  IQMT_Renderer_D3D12_ResourcePtr() = default;
  explicit IQMT_Renderer_D3D12_ResourcePtr(IQMT_Renderer_D3D12_Resource* Adopt) : p(Adopt) {}
  IQMT_Renderer_D3D12_ResourcePtr(const IQMT_Renderer_D3D12_ResourcePtr& o) : p(o.p) {
    if (p) p->_AddRef();
  }
  IQMT_Renderer_D3D12_ResourcePtr(IQMT_Renderer_D3D12_ResourcePtr&& o) noexcept : p(o.p) { o.p = nullptr; }
  IQMT_Renderer_D3D12_ResourcePtr& operator=(IQMT_Renderer_D3D12_ResourcePtr o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  ~IQMT_Renderer_D3D12_ResourcePtr() { reset(); }
  void reset() {
    if (auto* q = p) {
      p = nullptr;
      q->_Release();
    }
  }
  IQMT_Renderer_D3D12_Resource* operator->() const { return p; }
  IQMT_Renderer_D3D12_Resource* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }

 private:
  IQMT_Renderer_D3D12_Resource* p = nullptr;
};

// Live wrappers of the process.
extern std::atomic<int32_t> QMT_Renderer_D3D12_Resource_COUNTER;

class TQMT_Renderer_D3D12_Resource final : public IQMT_Renderer_D3D12_Resource {
 public:
  TQMT_Renderer_D3D12_Resource();
  TQMT_Renderer_D3D12_Resource(const TQMT_Renderer_D3D12_Resource&) = delete;
  TQMT_Renderer_D3D12_Resource& operator=(const TQMT_Renderer_D3D12_Resource&) = delete;

  TQMT_Renderer_D3D12_Resource* AsObject() override { return this; }
  int32_t _AddRef() override { return ++FRefCount; }
  int32_t _Release() override;

  QString DebugName() const { return DebugName_GPU.isEmpty() ? DebugName_CPU : DebugName_GPU; }
  void SetToNil(bool DirectRelease);
  bool IsNil() const { return !GPUResource && !UploadHeap; }
  bool IsNotNil() const { return !IsNil(); }
  D3D12_RESOURCE_DESC GPUResource_GetDesc();
  HRESULT LockRect(_D3DLOCKED_RECT* pLockedRect, int32_t SubResourceIndex);
  HRESULT LockRect(_D3DLOCKED_RECT* pLockedRect, const RECT* pRect, uint32_t Flags);
  HRESULT UnlockRect(int32_t SubResourceIndex);
  // Records a move of GPUResource to NewState: fills the barrier from the tracked state and
  // tracks the new one. A request that cannot be carried out is logged and returns false.
  bool TransitionTo(D3D12_RESOURCE_STATES NewState, TQMT_D3D12_Renderer_CommandList* CommandList,
                    VkImageMemoryBarrier2* ImageBarrier, VkBufferMemoryBarrier2* BufferBarrier);

  QString DebugName_GPU;
  QString DebugName_CPU;
  ID3D12Resource* GPUResource = nullptr;  // one reference held
  D3D12_RESOURCE_DESC GPUResource_Desc;
  D3D12_HEAP_PROPERTIES GPUResource_HeapProperties;
  D3D12_HEAP_FLAGS GPUResource_HeapFlags = 0;
  int32_t GPUResource_Size = 0;
  int32_t GPUResource_Stride = 0;
  D3D12_SUBRESOURCE_DATA GPUResource_Data;
  D3D12_RESOURCE_STATES GPUResource_State = D3D12_RESOURCE_STATE_COMMON;
  TQMT_D3D12_Renderer_CommandList* GPUResource_State_Commandlist = nullptr;
  int32_t GPUResource_NumSubresources = 0;
  std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> GPUResource_PlacedSubResourceFootprints;
  D3D12_HEAP_TYPE UploadHeapType = D3D12_HEAP_TYPE_UPLOAD;
  ID3D12Resource* UploadHeap = nullptr;  // one reference held
  uint64_t RenderFrameNr_SetAsRT = 0;
  uint64_t RenderFrameNr_Cleared = 0;
  TD3DColorValue ColorValue_Cleared;
  TD3DColorValue ColorValue_ToClearWith;
  bool ClearingDisabled = false;

 private:
  ~TQMT_Renderer_D3D12_Resource() override;
  ID3D12Resource* LockableResource() const;
  std::atomic<int32_t> FRefCount{0};
};

// Creates a wrapper into a nil variable; always true.
bool CheckInit_D3D12_Resource(IQMT_Renderer_D3D12_ResourcePtr& Resource);
bool ResourceDesc_Equal(const D3D12_RESOURCE_DESC& A, const D3D12_RESOURCE_DESC& B, bool StrictAlignment);
