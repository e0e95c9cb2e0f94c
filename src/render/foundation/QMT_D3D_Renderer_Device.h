#pragma once
// The device-level stand-ins every GPU record builds on: the intrusive reference count of the
// stand-in objects, their deferred release, the device itself and the format mapping.
// Vulkan backend: ID3D12Device is a view of the renderer's VkInstance, VkPhysicalDevice and
// VkDevice (it owns none of them); committed resources are a VkBuffer or VkImage with their own
// memory.

#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QString>

#include <vulkan/vulkan_core.h>

#include <atomic>
#include <cstdint>
#include <mutex>

// Stands in for IUnknown: starts with one reference (the creator's); the last Release destroys.
class TQMT_D3D12_VkObject {
 public:
  TQMT_D3D12_VkObject() = default;
  TQMT_D3D12_VkObject(const TQMT_D3D12_VkObject&) = delete;
  TQMT_D3D12_VkObject& operator=(const TQMT_D3D12_VkObject&) = delete;
  uint32_t AddRef() { return ++FRefCount; }
  uint32_t Release();

 protected:
  virtual ~TQMT_D3D12_VkObject() = default;

 private:
  std::atomic<uint32_t> FRefCount{1};
};

// A counted reference to a stand-in object (nullptr when nil).
template <class T>
class TQMT_ComPtr {
 public:
  TQMT_ComPtr() = default;
  TQMT_ComPtr(T* AddRefFrom) : p(AddRefFrom) {  // NOLINT: takes a reference of its own
    if (p) p->AddRef();
  }
  TQMT_ComPtr(const TQMT_ComPtr& o) : TQMT_ComPtr(o.p) {}
  TQMT_ComPtr(TQMT_ComPtr&& o) noexcept : p(o.p) { o.p = nullptr; }
  TQMT_ComPtr& operator=(TQMT_ComPtr o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  ~TQMT_ComPtr() { reset(); }
  // Takes over the caller's reference.
  static TQMT_ComPtr Adopt(T* Ref) {
    TQMT_ComPtr r;
    r.p = Ref;
    return r;
  }
  void reset() {
    if (T* q = p) {
      p = nullptr;
      q->Release();
    }
  }
  T* get() const { return p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
  bool operator==(const TQMT_ComPtr& o) const { return p == o.p; }

 private:
  T* p = nullptr;
};

// The renderer's deferred release for every stand-in object (resources have their own hook, see
// SetDeferredReleaseHook): takes over one reference and drops it once the GPU has passed the
// current frame. Default (none installed): released at once.
using TDeferredReleaseObjectHook = void (*)(TQMT_D3D12_VkObject* Object);
void SetDeferredReleaseObjectHook(TDeferredReleaseObjectHook Hook);
// Hands over the caller's reference; nullptr is ignored.
void QMT_DeferredRelease(TQMT_D3D12_VkObject* Object);

// A Vulkan result in the HRESULT convention (VK_ERROR_DEVICE_LOST is DXGI_ERROR_DEVICE_REMOVED).
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = int32_t(0x887A0005);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = int32_t(0x887A0004);
HRESULT VkResultToHRESULT(VkResult Result);

// DXGI format -> Vulkan format; VK_FORMAT_UNDEFINED for formats this backend cannot create.
VkFormat DXGI_FormatToVulkan(DXGI_FORMAT Format);
// Planes of a format (2 for NV12, P010, P016; 1 otherwise).
uint32_t DXGI_PlaneCount(DXGI_FORMAT Format);

enum D3D12_RESOURCE_DIMENSION : uint32_t {
  D3D12_RESOURCE_DIMENSION_UNKNOWN = 0,
  D3D12_RESOURCE_DIMENSION_BUFFER = 1,
  D3D12_RESOURCE_DIMENSION_TEXTURE1D = 2,
  D3D12_RESOURCE_DIMENSION_TEXTURE2D = 3,
  D3D12_RESOURCE_DIMENSION_TEXTURE3D = 4,
};
enum D3D12_RESOURCE_FLAGS : uint32_t {
  D3D12_RESOURCE_FLAG_NONE = 0,
  D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET = 0x1,
  D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL = 0x2,
  D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS = 0x4,
  D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE = 0x8,
  D3D12_RESOURCE_FLAG_ALLOW_SIMULTANEOUS_ACCESS = 0x20,
  D3D12_RESOURCE_FLAG_RAYTRACING_ACCELERATION_STRUCTURE = 0x1000,
};
enum D3D12_TEXTURE_LAYOUT : uint32_t {
  D3D12_TEXTURE_LAYOUT_UNKNOWN = 0,
  D3D12_TEXTURE_LAYOUT_ROW_MAJOR = 1,
};
constexpr uint32_t D3D12_TEXTURE_DATA_PITCH_ALIGNMENT = 256;
constexpr uint32_t D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT = 512;
constexpr uint32_t D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT = 256;
constexpr uint32_t D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BYTE_ALIGNMENT = 256;

struct D3D12_HEAP_PROPERTIES;
struct D3D12_RESOURCE_DESC;
struct D3D12_PLACED_SUBRESOURCE_FOOTPRINT;
struct D3D12_CLEAR_VALUE;
struct ID3D12Resource;
struct D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS;
struct D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO;

// Stands in for ID3D12Device. The renderer fills it from its own Vulkan device and keeps it alive
// longer than every object created through it.
struct ID3D12Device {
  ID3D12Device() = default;
  virtual ~ID3D12Device() = default;
  ID3D12Device(const ID3D12Device&) = delete;
  ID3D12Device& operator=(const ID3D12Device&) = delete;

  // Reads the properties and picks the queue families (direct: graphics; compute: a compute
  // family without graphics when there is one; copy: a transfer-only family when there is one;
  // each falls back to the direct family). False without a graphics family.
  bool Assign(VkInstance Instance, VkPhysicalDevice PhysicalDevice, VkDevice Device,
              bool BufferDeviceAddress);

  // A memory type index with TypeBits and Required flags, -1 when none.
  int32_t FindMemoryType(uint32_t TypeBits, VkMemoryPropertyFlags Required) const;

  // A buffer or a 2D texture with its own memory: DEFAULT heaps in device-local memory, UPLOAD
  // and READBACK heaps host-visible and coherent. A texture is optimally tiled unless its layout
  // is ROW_MAJOR. The new resource's Desc, HeapProperties and HeapFlags are the arguments; a
  // buffer's GPU virtual address is its device address when that feature is on. States and
  // clear values have no meaning for Vulkan creation: the tracked state lives in the wrapper.
  HRESULT CreateCommittedResource(const D3D12_HEAP_PROPERTIES* pHeapProperties, uint32_t HeapFlags,
                                  const D3D12_RESOURCE_DESC* pDesc, uint32_t InitialResourceState,
                                  const D3D12_CLEAR_VALUE* pOptimizedClearValue, ID3D12Resource** ppResource);

  // Layout of sub-resources in a buffer the way Direct3D 12 lays them out: rows aligned to 256
  // bytes, each sub-resource (mip, array slice, plane) at a 512-byte boundary. Sub-resource index
  // = mip + array slice * mips + plane * mips * array size. Any output may be nullptr.
  void GetCopyableFootprints(const D3D12_RESOURCE_DESC* pDesc, uint32_t FirstSubresource,
                             uint32_t NumSubresources, uint64_t BaseOffset,
                             D3D12_PLACED_SUBRESOURCE_FOOTPRINT* pLayouts, uint32_t* pNumRows,
                             uint64_t* pRowSizeInBytes, uint64_t* pTotalBytes) const;

  // Sizes of an acceleration-structure build. Without ray tracing every size is 0 (the
  // renderer's "no ray-tracing tier" path).
  virtual void GetRaytracingAccelerationStructurePrebuildInfo(
      const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS* pDesc,
      D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO* pInfo);

  VkInstance Instance = VK_NULL_HANDLE;
  VkPhysicalDevice PhysicalDevice = VK_NULL_HANDLE;
  VkDevice Device = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties Properties{};
  VkPhysicalDeviceMemoryProperties MemoryProperties{};
  uint32_t QueueFamily_Direct = UINT32_MAX;
  uint32_t QueueFamily_Compute = UINT32_MAX;
  uint32_t QueueFamily_Copy = UINT32_MAX;
  bool BufferDeviceAddress = false;  // the device was created with bufferDeviceAddress on
  bool RayTracing = false;           // acceleration-structure extensions enabled (never on lavapipe)
  // Vulkan queues need outside synchronisation and several command managers may share one
  // VkQueue: every submission on any queue of this device holds this lock, for the call only.
  std::mutex QueueSubmitLock;
};
