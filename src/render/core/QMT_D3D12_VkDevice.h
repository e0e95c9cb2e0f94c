#pragma once
// Stands in for ID3D12Device: one Vulkan instance, physical device, logical device and queue
// family, with the committed-resource, view and shared-handle calls the renderer makes.
// Vulkan backend (1.3: dynamic rendering, synchronization2, timeline semaphores).

#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_Device.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"

#include <QString>

#include <vulkan/vulkan_core.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// Constants of the Direct3D 12 calls the renderer makes (own names: the foundation may grow the
// system's own spellings of some of them).
namespace QMT_D3D12 {
constexpr uint32_t kHeapFlag_Shared = 0x1;
constexpr uint32_t kSRV_Buffer = 1, kSRV_Texture2D = 4, kSRV_RayTracingAS = 11;
constexpr uint32_t kUAV_Buffer = 1, kUAV_Texture2D = 4;
constexpr uint32_t kBufferView_Raw = 1;
constexpr uint32_t kDefaultComponentMapping = 0x1688;
constexpr DXGI_FORMAT kFmt_Unknown = 0, kFmt_RGBA8 = 28, kFmt_BGRA8 = 87, kFmt_R8 = 61, kFmt_R8G8 = 49,
                      kFmt_R16 = 56, kFmt_R16G16 = 35, kFmt_R32_Typeless = 39, kFmt_R32_UInt = 42,
                      kFmt_R10G10B10A2 = 24, kFmt_RGBA16_UNorm = 11, kFmt_AYUV = 100, kFmt_Y410 = 101,
                      kFmt_Y416 = 102, kFmt_NV12 = 103, kFmt_P010 = 104, kFmt_P016 = 105, kFmt_YUY2 = 107,
                      kFmt_Y210 = 108, kFmt_Y216 = 109, kFmt_P8 = 113;
}  // namespace QMT_D3D12

// NV12, P010 and P016: two planes.
bool DXGI_IsTwoPlaneFormat(DXGI_FORMAT Format);
// Two-plane formats are held as one image of their luma format (R8 or R16) whose rows run on
// into the chroma plane (the CPU driver offers no multi-planar images): plane 1 lies in rows
// Height .. Height + Height/2, a chroma texel being two luma-format texels.
VkFormat DXGI_TwoPlaneLumaFormat(DXGI_FORMAT Format);
uint32_t DXGI_TwoPlaneLumaBytes(DXGI_FORMAT Format);

struct TQMT_D3D12_VkDeviceOptions {
  bool EnableValidation = false;  // only when the layer is installed
  bool ExternalMemory = true;     // VK_KHR_external_memory_fd when offered
  // A chosen adapter of an instance the caller keeps (the renderer's factory); without one the
  // device makes its own instance and takes the first device with a graphics+compute queue.
  VkInstance Instance = VK_NULL_HANDLE;
  VkPhysicalDevice PhysicalDevice = VK_NULL_HANDLE;
  bool Swapchain = false;  // the instance has the surface extensions: enable VK_KHR_swapchain
};

// An instance of the program's settings: validation when asked and installed, the window
// surface extensions when offered. Messenger counts warnings and errors.
HRESULT QMT_CreateVkInstance(bool Validation, bool SurfaceExtensions, VkInstance& Instance,
                             VkDebugUtilsMessengerEXT& Messenger, bool& ValidationEnabled,
                             bool& SurfacesEnabled, QString& ErrorText);
void QMT_DestroyVkInstance(VkInstance& Instance, VkDebugUtilsMessengerEXT& Messenger);

class TQMT_D3D12_VkDevice {
 public:
  TQMT_D3D12_VkDevice() = default;
  ~TQMT_D3D12_VkDevice();
  TQMT_D3D12_VkDevice(const TQMT_D3D12_VkDevice&) = delete;
  TQMT_D3D12_VkDevice& operator=(const TQMT_D3D12_VkDevice&) = delete;

  // Instance, first device with a graphics+compute queue, and the 1.3 features above.
  HRESULT Create(const TQMT_D3D12_VkDeviceOptions& Options, QString& ErrorText);
  explicit operator bool() const { return Device != VK_NULL_HANDLE; }

  // CreateCommittedResource: through the device view, except shared resources and two-plane
  // textures (see above), which are made here.
  HRESULT CreateCommittedResource(const D3D12_HEAP_PROPERTIES& HeapProperties, D3D12_HEAP_FLAGS HeapFlags,
                                  const D3D12_RESOURCE_DESC& Desc, D3D12_RESOURCE_STATES InitialState,
                                  const D3D12_CLEAR_VALUE* ClearValue, ID3D12Resource** Resource);
  // GetRequiredIntermediateSize of d3dx12.
  uint64_t GetRequiredIntermediateSize(const D3D12_RESOURCE_DESC& Desc, uint32_t FirstSubresource,
                                       uint32_t NumSubresources) const;

  // Views: each writes one slot; image views are owned here until their image is released.
  void CreateShaderResourceView(ID3D12Resource* Resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* Desc,
                                D3D12_CPU_DESCRIPTOR_HANDLE Dest);
  void CreateUnorderedAccessView(ID3D12Resource* Resource, const D3D12_UNORDERED_ACCESS_VIEW_DESC* Desc,
                                 D3D12_CPU_DESCRIPTOR_HANDLE Dest);
  void CreateRenderTargetView(ID3D12Resource* Resource, D3D12_CPU_DESCRIPTOR_HANDLE Dest);
  void CreateDepthStencilView(ID3D12Resource* Resource, D3D12_CPU_DESCRIPTOR_HANDLE Dest);
  // Direct3D 12's multisample quality levels of a format: 1 where Vulkan offers the count as an
  // attachment (it has no quality levels), else 0.
  uint32_t MultisampleQualityLevels(DXGI_FORMAT Format, uint32_t SampleCount) const;
  void CopyDescriptorsSimple(D3D12_CPU_DESCRIPTOR_HANDLE Dest, D3D12_CPU_DESCRIPTOR_HANDLE Src);
  // Destroys the views made through this resource record (before its image goes). Views belong
  // to the record, not the image: a swap chain's image gets a new record at each re-initialisation,
  // and the old record's late release must not take the new record's views along.
  void ReleaseViewsOf(const ID3D12Resource* Resource);
  size_t ViewCount();

  // Shared handles: an exportable resource gives an fd that another device opens.
  HRESULT CreateSharedHandle(ID3D12Resource* Resource, int* Handle);
  HRESULT OpenSharedHandle(int Handle, ID3D12Resource** Resource);

  // The Direct3D 12 view of this device that every record creates through.
  ID3D12Device D3D12;
  VkInstance Instance = VK_NULL_HANDLE;
  VkPhysicalDevice PhysicalDevice = VK_NULL_HANDLE;
  VkDevice Device = VK_NULL_HANDLE;
  uint32_t QueueFamilyIndex = 0;
  VkPhysicalDeviceMemoryProperties MemoryProperties{};
  bool ExternalMemoryFd = false;
  bool PushDescriptors = false;  // descriptor tables are pushed at bind time
  bool NullDescriptors = false;  // empty slots may be bound (null views)
  bool ValidationEnabled = false;
  bool SwapchainExtension = false;  // VK_KHR_swapchain enabled
  bool IndependentBlend = false;    // each colour target may blend on its own
  // Enabled when offered: wireframe fill, logic operations, exact border colours, min/max
  // reduction and mirror-once addressing.
  bool FillModeNonSolid = false, LogicOp = false;
  bool CustomBorderColors = false, SamplerMinMax = false, MirrorClampToEdge = false;
  uint32_t MaxPushConstantsSize = 128, MaxPushDescriptors = 32;
  // Validation messages of severity warning or error since creation.
  std::atomic<int32_t> ValidationMessages{0};
  // The same for every device of the process, also those raised while a device is destroyed
  // (objects left alive are reported then).
  static int32_t ValidationMessagesOfProcess();

 private:
  int32_t FindMemoryType(uint32_t TypeBits, VkMemoryPropertyFlags Wanted) const;
  VkImageView NewImageView(ID3D12Resource* Resource, VkFormat Format, uint32_t BaseMip, uint32_t MipCount);
  VkDebugUtilsMessengerEXT FMessenger = VK_NULL_HANDLE;
  bool FOwnsInstance = false;
  std::mutex FViews_CS;
  std::map<const ID3D12Resource*, std::vector<VkImageView>> FViews;
  // Export info kept beside a shared resource: its memory size and whether it is an image.
  struct TSharedInfo {
    D3D12_RESOURCE_DESC Desc;
    VkDeviceSize Size = 0;
  };
  std::mutex FShared_CS;
  std::map<VkDeviceMemory, TSharedInfo> FExportable;  // by memory of a live shareable resource
  std::map<int, TSharedInfo> FSharedInfos;            // by handle given out
};
