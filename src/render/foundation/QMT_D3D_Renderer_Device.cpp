/*
 * Implements the D3D12 device calls on Vulkan: it picks queue families, turns DXGI formats and
 * resource descriptions into Vulkan buffers and images with their own memory, and computes copy
 * layouts for textures. Assign has to run first, because the memory search and resource creation
 * read the handles, memory properties and address flag it stores. CreateCommittedResource then
 * goes from description to limits check, object, memory, binding and finally the filled-in record,
 * and turns Vulkan errors into HRESULTs on the way. Resources are reference counted, and a
 * replaceable hook decides whether a deferred release happens at once or is handed on.
 */
#include "render/foundation/QMT_D3D_Renderer_Device.h"
#include "platform/HookSlot.h"

#include "render/foundation/QMT_D3D_Renderer_CreationSteps.h"
#include "render/foundation/QMT_D3D_Renderer_DXR.h"
#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"

#include <algorithm>
#include <vector>

namespace {

// Shared by the setter and QMT_DeferredRelease below; while no hook is installed, deferred
// releases turn into immediate ones.
THookSlot<TDeferredReleaseObjectHook> g_DeferredReleaseObject{"DeferredReleaseObjectHook"};

// Rounds v up to a multiple of a, which must not be 0 but need not be a power of two. For example,
// 1920 with a = 256 gives (1920 + 255) / 256 = 8, times 256 = 2048; a value already aligned is
// unchanged.
constexpr uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// Image creation uses this to add depth-stencil usage by format, even when the description does
// not carry the depth-stencil flag.
bool IsDepthFormat(DXGI_FORMAT f) {
  return f == DXGI_FORMAT_D32_FLOAT || f == DXGI_FORMAT_D16_UNORM || f == DXGI_FORMAT_D24_UNORM_S8_UINT ||
         f == DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
}

// Bytes per element of one plane (a block for block-compressed formats).
uint32_t PlaneElementBytes(DXGI_FORMAT f, uint32_t Plane) {
  switch (f) {
    case DXGI_FORMAT_NV12:
      // Plane 0 holds one luma byte per pixel, plane 1 an interleaved pair of chroma bytes per 2x2
      // block of pixels.
      return Plane == 0 ? 1 : 2;
    case DXGI_FORMAT_P010:
    case DXGI_FORMAT_P016:
      // Both formats store each sample in 16 bits, so luma takes 2 bytes and a chroma pair 4.
      return Plane == 0 ? 2 : 4;
    default:
      break;
  }
  return DXGI_BitsPerPixel(f) / 8;
}

}  // namespace

// Drops one reference and deletes the object when the last one goes. The count is kept in a local
// because FRefCount no longer exists after the delete.
uint32_t TQMT_D3D12_VkObject::Release() {
  const uint32_t n = --FRefCount;
  if (n == 0) delete this;
  return n;
}

void SetDeferredReleaseObjectHook(TDeferredReleaseObjectHook Hook) { g_DeferredReleaseObject.Set(Hook); }

// Gives up the caller's reference: with a hook installed the object is passed to it and not
// released here, otherwise Release runs immediately. Null is ignored.
void QMT_DeferredRelease(TQMT_D3D12_VkObject* Object) {
  if (!Object) return;
  // The hook is read once into a local, so the test and the call use the same pointer even if
  // another hook is set in between.
  if (TDeferredReleaseObjectHook hook = g_DeferredReleaseObject.Installed())
    hook(Object);
  else
    Object->Release();
}

// Vulkan errors are negative, while positive results are status codes. The ones a caller must tell
// apart are listed; the default maps other negatives to E_FAIL and other positives, such as
// VK_SUBOPTIMAL_KHR, to S_OK.
HRESULT VkResultToHRESULT(VkResult Result) {
  switch (Result) {
    case VK_SUCCESS:
      return S_OK;
    case VK_NOT_READY:
    case VK_INCOMPLETE:
      // S_FALSE still passes a SUCCEEDED test, so callers that care about unfinished work have to
      // compare against S_OK.
      return S_FALSE;
    case VK_TIMEOUT:
      // VK_TIMEOUT is positive in Vulkan but becomes a failure code here, so a SUCCEEDED test does
      // not take a timed-out wait for a finished one.
      return VFW_E_TIMEOUT;
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
      return E_OUTOFMEMORY;
    case VK_ERROR_DEVICE_LOST:
      return DXGI_ERROR_DEVICE_REMOVED;
    case VK_ERROR_FEATURE_NOT_PRESENT:
    case VK_ERROR_FORMAT_NOT_SUPPORTED:
    case VK_ERROR_EXTENSION_NOT_PRESENT:
      return DXGI_ERROR_UNSUPPORTED;
    case VK_ERROR_MEMORY_MAP_FAILED:
      return E_FAIL;
    default:
      return Result < 0 ? E_FAIL : S_OK;
  }
}

// A format without an entry yields VK_FORMAT_UNDEFINED, which CreateCommittedResource rejects with
// E_INVALIDARG. A format must therefore be added here before textures can be created with it.
VkFormat DXGI_FormatToVulkan(DXGI_FORMAT Format) {
  switch (Format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
      return VK_FORMAT_R32G32B32A32_SFLOAT;
    case DXGI_FORMAT_R32G32B32_FLOAT:
      return VK_FORMAT_R32G32B32_SFLOAT;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
      return VK_FORMAT_R16G16B16A16_SFLOAT;
    case DXGI_FORMAT_R16G16B16A16_UNORM:
      return VK_FORMAT_R16G16B16A16_UNORM;
    case DXGI_FORMAT_R32G32_FLOAT:
      return VK_FORMAT_R32G32_SFLOAT;
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
      return VK_FORMAT_D32_SFLOAT_S8_UINT;
    case DXGI_FORMAT_R10G10B10A2_UNORM:
      // The names run in opposite directions but the bits agree: DXGI lists components from the
      // lowest bit up, Vulkan's packed formats from the highest bit down, so red is in the low ten
      // bits in both.
      return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
      return VK_FORMAT_R8G8B8A8_UNORM;
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
      return VK_FORMAT_R8G8B8A8_SRGB;
    case DXGI_FORMAT_R16G16_FLOAT:
      return VK_FORMAT_R16G16_SFLOAT;
    case DXGI_FORMAT_R16G16_UNORM:
      return VK_FORMAT_R16G16_UNORM;
    case DXGI_FORMAT_D32_FLOAT:
      return VK_FORMAT_D32_SFLOAT;
    case DXGI_FORMAT_R32_FLOAT:
      return VK_FORMAT_R32_SFLOAT;
    case DXGI_FORMAT_R32_UINT:
      return VK_FORMAT_R32_UINT;
    case DXGI_FORMAT_R32_SINT:  // the objects' per-vertex material index
      return VK_FORMAT_R32_SINT;
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
      return VK_FORMAT_D24_UNORM_S8_UINT;
    case DXGI_FORMAT_R8G8_UNORM:
      return VK_FORMAT_R8G8_UNORM;
    case DXGI_FORMAT_R16_FLOAT:
      return VK_FORMAT_R16_SFLOAT;
    case DXGI_FORMAT_D16_UNORM:
      return VK_FORMAT_D16_UNORM;
    case DXGI_FORMAT_R16_UNORM:
      return VK_FORMAT_R16_UNORM;
    case DXGI_FORMAT_R16_UINT:
      return VK_FORMAT_R16_UINT;
    case DXGI_FORMAT_R8_UNORM:
      return VK_FORMAT_R8_UNORM;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
      return VK_FORMAT_B8G8R8A8_UNORM;
    case DXGI_FORMAT_B8G8R8X8_UNORM:
      // Core Vulkan has no format with an unused fourth byte, so that byte is exposed as alpha; a
      // view that needs opaque pixels has to override alpha.
      return VK_FORMAT_B8G8R8A8_UNORM;
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
      return VK_FORMAT_B8G8R8A8_SRGB;
    case DXGI_FORMAT_NV12:
      return VK_FORMAT_G8_B8R8_2PLANE_420_UNORM;
    case DXGI_FORMAT_P010:
      // Ten significant bits sit at the top of each 16-bit word with six unused bits below, the
      // same placement as in P010.
      return VK_FORMAT_G10X6_B10X6R10X6_2PLANE_420_UNORM_3PACK16;
    case DXGI_FORMAT_P016:
      return VK_FORMAT_G16_B16R16_2PLANE_420_UNORM;
    default:
      return VK_FORMAT_UNDEFINED;
  }
}

// Only the 4:2:0 video formats are split into planes; combined depth-stencil formats count as one
// plane. Image creation and the footprint computation both depend on this number.
uint32_t DXGI_PlaneCount(DXGI_FORMAT Format) {
  return (Format == DXGI_FORMAT_NV12 || Format == DXGI_FORMAT_P010 || Format == DXGI_FORMAT_P016) ? 2 : 1;
}

// ---------------------------------------------------------------- device

bool ID3D12Device::Assign(VkInstance _Instance, VkPhysicalDevice _PhysicalDevice, VkDevice _Device,
                          bool _BufferDeviceAddress) {
  // The handles are stored before any check, so they are set even when the function returns false.
  Instance = _Instance;
  PhysicalDevice = _PhysicalDevice;
  Device = _Device;
  BufferDeviceAddress = _BufferDeviceAddress;
  RayTracing = false;
  // UINT32_MAX marks a family as not found; the loop relies on it to keep the first match for each
  // role.
  QueueFamily_Direct = QueueFamily_Compute = QueueFamily_Copy = UINT32_MAX;
  if (!PhysicalDevice) return false;
  vkGetPhysicalDeviceProperties(PhysicalDevice, &Properties);
  vkGetPhysicalDeviceMemoryProperties(PhysicalDevice, &MemoryProperties);
  uint32_t n = 0;
  // The usual two-call pattern: the first call fetches the count, the second fills the array sized
  // from it.
  vkGetPhysicalDeviceQueueFamilyProperties(PhysicalDevice, &n, nullptr);
  std::vector<VkQueueFamilyProperties> families(n);
  vkGetPhysicalDeviceQueueFamilyProperties(PhysicalDevice, &n, families.data());
  for (uint32_t i = 0; i < n; ++i) {
    const VkQueueFlags f = families[i].queueFlags;
    if ((f & VK_QUEUE_GRAPHICS_BIT) && QueueFamily_Direct == UINT32_MAX) QueueFamily_Direct = i;
    // Compute and copy prefer families without graphics, and copy also without compute, so that
    // their work can run beside the direct queue. With family 0 = graphics + compute + transfer, 1
    // = transfer and 2 = compute + transfer, the result is direct 0, copy 1, compute 2.
    if ((f & VK_QUEUE_COMPUTE_BIT) && !(f & VK_QUEUE_GRAPHICS_BIT) && QueueFamily_Compute == UINT32_MAX)
      QueueFamily_Compute = i;
    if ((f & VK_QUEUE_TRANSFER_BIT) && !(f & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) &&
        QueueFamily_Copy == UINT32_MAX)
      QueueFamily_Copy = i;
  }
  // Without a dedicated family the role shares the direct one, so when the function returns true
  // all three indices are usable.
  if (QueueFamily_Compute == UINT32_MAX) QueueFamily_Compute = QueueFamily_Direct;
  if (QueueFamily_Copy == UINT32_MAX) QueueFamily_Copy = QueueFamily_Direct;
  return QueueFamily_Direct != UINT32_MAX;
}

// Returns the lowest memory type that is allowed by TypeBits and has every Required flag, or -1.
// Vulkan lists better-suited types first, so the first match is the one to take. With TypeBits
// 0b0110, type 0 is skipped even if its flags fit. Required = 0 accepts any allowed type.
int32_t ID3D12Device::FindMemoryType(uint32_t TypeBits, VkMemoryPropertyFlags Required) const {
  for (uint32_t i = 0; i < MemoryProperties.memoryTypeCount; ++i)
    if ((TypeBits & (1u << i)) && (MemoryProperties.memoryTypes[i].propertyFlags & Required) == Required)
      return int32_t(i);
  return -1;
}

// Creates a buffer or 2D texture with a memory allocation of its own. The initial state and clear
// value are ignored. On success the caller owns one reference through ppResource; on failure that
// pointer stays null.
HRESULT ID3D12Device::CreateCommittedResource(const D3D12_HEAP_PROPERTIES* pHeapProperties,
                                              uint32_t HeapFlags, const D3D12_RESOURCE_DESC* pDesc, uint32_t,
                                              const D3D12_CLEAR_VALUE*, ID3D12Resource** ppResource) {
  if (!ppResource) return E_POINTER;
  *ppResource = nullptr;
  if (!Device || !pHeapProperties || !pDesc) return E_INVALIDARG;
  const bool hostVisible =
      pHeapProperties->Type == D3D12_HEAP_TYPE_UPLOAD || pHeapProperties->Type == D3D12_HEAP_TYPE_READBACK;
  // Upload and readback heaps ask for coherent memory, so mapped writes and reads need no explicit
  // flush or invalidate. Other heap types ask for device-local memory.
  const VkMemoryPropertyFlags want =
      hostVisible
          ? VkMemoryPropertyFlags(VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT)
          : VkMemoryPropertyFlags(VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  const bool isBuffer = pDesc->Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
  if (!isBuffer && pDesc->Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D) return E_NOTIMPL;
  VkFormat vkFormat = VK_FORMAT_UNDEFINED;
  VkBufferCreateInfo bci{};
  VkImageCreateInfo ici{};
  if (isBuffer) {
    if (pDesc->Width == 0) return E_INVALIDARG;
    bci.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bci.size = pDesc->Width;
    // Vulkan fixes a buffer's uses at creation, while a D3D12 buffer description does not list
    // them, so the general uses are all enabled.
    bci.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    if (BufferDeviceAddress) bci.usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    bci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  } else {
    vkFormat = DXGI_FormatToVulkan(pDesc->Format);
    if (vkFormat == VK_FORMAT_UNDEFINED || pDesc->Width == 0 || pDesc->Height == 0) return E_INVALIDARG;
    VkImageCreateInfo& ci = ici;
    ci.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    ci.imageType = VK_IMAGE_TYPE_2D;
    ci.format = vkFormat;
    ci.extent = {uint32_t(pDesc->Width), pDesc->Height, 1};
    // Zero mips, layers or samples are raised to 1, the smallest count Vulkan accepts.
    ci.mipLevels = std::max<uint32_t>(pDesc->MipLevels, 1);
    ci.arrayLayers = std::max<uint32_t>(pDesc->DepthOrArraySize, 1);
    // Vulkan's sample flags have the value of their count (4 samples is bit value 4), so the cast
    // is valid for power-of-two counts.
    ci.samples = VkSampleCountFlagBits(std::max<uint32_t>(pDesc->SampleDesc.Count, 1));
    ci.tiling =
        pDesc->Layout == D3D12_TEXTURE_LAYOUT_ROW_MAJOR ? VK_IMAGE_TILING_LINEAR : VK_IMAGE_TILING_OPTIMAL;
    ci.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (!(pDesc->Flags & D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE)) ci.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (pDesc->Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET)
      ci.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (pDesc->Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL || IsDepthFormat(pDesc->Format))
      ci.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (pDesc->Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) ci.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    // Lets views read single planes in a format of their own, such as R8 for the luma of an NV12
    // image.
    if (DXGI_PlaneCount(pDesc->Format) > 1) ci.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // A format, size or use the device does not offer must fail here, not inside the driver.
    VkImageFormatProperties limits{};
    VkResult fr = vkGetPhysicalDeviceImageFormatProperties(PhysicalDevice, ci.format, ci.imageType, ci.tiling,
                                                           ci.usage, ci.flags, &limits);
    // The query can succeed and still report limits below the request. A 32768-wide image against
    // a maxExtent of 16384 is turned into an unsupported format here and leaves as
    // DXGI_ERROR_UNSUPPORTED.
    if (fr == VK_SUCCESS &&
        (ci.extent.width > limits.maxExtent.width || ci.extent.height > limits.maxExtent.height ||
         ci.mipLevels > limits.maxMipLevels || ci.arrayLayers > limits.maxArrayLayers ||
         !(limits.sampleCounts & ci.samples)))
      fr = VK_ERROR_FORMAT_NOT_SUPPORTED;
    if (DXCheckResult(fr, false, false,
                      QStringLiteral("ID3D12Device.CreateCommittedResource(%1 %2x%3, format %4)")
                          .arg(DXGI_FormatToName(pDesc->Format, true))
                          .arg(pDesc->Width)
                          .arg(pDesc->Height)
                          .arg(pDesc->Format)) != VK_SUCCESS)
      return VkResultToHRESULT(fr);
  }

  // From here on every handle lives in the record: a failure drops it and returns.
  auto res = TQMT_ComPtr<ID3D12Resource>::Adopt(new ID3D12Resource(Device));
  VkMemoryRequirements req{};
  if (isBuffer) {
    const VkResult r =
        DXCheckResult(QMT_CreationStep([&] { return vkCreateBuffer(Device, &bci, nullptr, &res->Buffer); }),
                      false, false, QStringLiteral("ID3D12Device.CreateCommittedResource.vkCreateBuffer"));
    if (r != VK_SUCCESS) return VkResultToHRESULT(r);
    vkGetBufferMemoryRequirements(Device, res->Buffer, &req);
  } else {
    const VkResult r =
        DXCheckResult(QMT_CreationStep([&] { return vkCreateImage(Device, &ici, nullptr, &res->Image); }),
                      false, false, QStringLiteral("ID3D12Device.CreateCommittedResource.vkCreateImage"));
    if (r != VK_SUCCESS) return VkResultToHRESULT(r);
    vkGetImageMemoryRequirements(Device, res->Image, &req);
  }
  int32_t type = FindMemoryType(req.memoryTypeBits, want);
  // Device-local memory is a preference, so any type the resource allows will do. Host-visible
  // heaps get no such fallback, because memory that cannot be mapped would be useless for them.
  if (type < 0 && !hostVisible) type = FindMemoryType(req.memoryTypeBits, 0);
  if (type < 0)
    return VkResultToHRESULT(
        DXCheckResult(VK_ERROR_OUT_OF_DEVICE_MEMORY, false, false,
                      QStringLiteral("ID3D12Device.CreateCommittedResource: no memory type")));
  VkMemoryAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  // The size comes from the requirements, since padding and tiling can make it larger than the
  // data itself.
  ai.allocationSize = req.size;
  ai.memoryTypeIndex = uint32_t(type);
  VkMemoryAllocateFlagsInfo flagsInfo{};
  flagsInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO;
  // Memory behind a buffer with device-address usage must be allocated with the matching flag;
  // this condition has to stay the same as the one that adds the usage bit.
  if (isBuffer && BufferDeviceAddress) {
    flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
    ai.pNext = &flagsInfo;
  }
  VkResult r =
      DXCheckResult(QMT_CreationStep([&] { return vkAllocateMemory(Device, &ai, nullptr, &res->Memory); }),
                    false, false, QStringLiteral("ID3D12Device.CreateCommittedResource.vkAllocateMemory"));
  if (r != VK_SUCCESS) return VkResultToHRESULT(r);
  // The allocation belongs to this resource alone, so it is bound at offset 0, which meets any
  // alignment.
  r = QMT_CreationStep([&] {
    return isBuffer ? vkBindBufferMemory(Device, res->Buffer, res->Memory, 0)
                    : vkBindImageMemory(Device, res->Image, res->Memory, 0);
  });
  if (DXCheckResult(r, false, false, QStringLiteral("ID3D12Device.CreateCommittedResource.vkBind*Memory")) !=
      VK_SUCCESS)
    return VkResultToHRESULT(r);
  // Taken from the memory type actually chosen, not from the heap type: on an integrated GPU a
  // default-heap resource may be host visible too.
  res->HostVisible =
      (MemoryProperties.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
  res->Desc = *pDesc;
  res->HeapProperties = *pHeapProperties;
  res->HeapFlags = HeapFlags;
  res->ImageFormat = vkFormat;
  res->MemorySize = req.size;
  // Images start in VK_IMAGE_LAYOUT_UNDEFINED, and the flag records that no transition has
  // happened yet; buffers have no layout.
  res->InitialLayoutUndefined = !isBuffer;
  // The address may only be queried once the buffer is bound to memory, hence its place after the
  // bind.
  if (isBuffer && BufferDeviceAddress) {
    VkBufferDeviceAddressInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO;
    bi.buffer = res->Buffer;
    res->GPUVirtualAddress = vkGetBufferDeviceAddress(Device, &bi);
  }
  *ppResource = res.get();
  res->AddRef();  // the caller's reference; the record's own goes with res
  return S_OK;
}

// Computes where each subresource lies in a linear copy buffer. Each output pointer may be null;
// the arrays need NumSubresources entries. Offsets include BaseOffset, the total does not.
void ID3D12Device::GetCopyableFootprints(const D3D12_RESOURCE_DESC* pDesc, uint32_t FirstSubresource,
                                         uint32_t NumSubresources, uint64_t BaseOffset,
                                         D3D12_PLACED_SUBRESOURCE_FOOTPRINT* pLayouts, uint32_t* pNumRows,
                                         uint64_t* pRowSizeInBytes, uint64_t* pTotalBytes) const {
  if (pTotalBytes) *pTotalBytes = 0;
  if (!pDesc) return;
  // A buffer is a single row, so only entry 0 is written whatever NumSubresources says.
  if (pDesc->Dimension == D3D12_RESOURCE_DIMENSION_BUFFER) {
    if (pLayouts && NumSubresources > 0) {
      pLayouts[0] = {};
      pLayouts[0].Offset = BaseOffset;
      pLayouts[0].Footprint = {DXGI_FORMAT_UNKNOWN, uint32_t(pDesc->Width), 1, 1,
                               uint32_t(AlignUp(pDesc->Width, D3D12_TEXTURE_DATA_PITCH_ALIGNMENT))};
    }
    if (pNumRows && NumSubresources > 0) pNumRows[0] = 1;
    if (pRowSizeInBytes && NumSubresources > 0) pRowSizeInBytes[0] = pDesc->Width;
    if (pTotalBytes) *pTotalBytes = pDesc->Width;
    return;
  }
  const uint32_t mips = std::max<uint32_t>(pDesc->MipLevels, 1);
  const uint32_t arraySize = std::max<uint32_t>(pDesc->DepthOrArraySize, 1);
  const uint32_t planes = DXGI_PlaneCount(pDesc->Format);
  const bool planar = planes > 1;
  uint64_t offset = BaseOffset;
  uint64_t total = 0;
  for (uint32_t k = 0; k < NumSubresources; ++k) {
    const uint32_t sub = FirstSubresource + k;
    const uint32_t mip = sub % mips;
    // Subresources are numbered by mip, then array slice, then plane. For an NV12 texture with one
    // mip and one slice, index 0 is luma and index 1 is chroma.
    const uint32_t plane = sub / (mips * arraySize);
    uint32_t w = std::max<uint32_t>(uint32_t(pDesc->Width >> mip), 1);
    uint32_t h = std::max<uint32_t>(pDesc->Height >> mip, 1);
    if (planar && plane > 0) {  // 4:2:0 chroma
      // Rounding up keeps the last chroma sample of an odd size: a width of 5 gives 3.
      w = (w + 1) / 2;
      h = (h + 1) / 2;
    }
    const uint64_t rowSize = uint64_t(w) * PlaneElementBytes(pDesc->Format, plane);
    const uint64_t rowPitch = AlignUp(rowSize, D3D12_TEXTURE_DATA_PITCH_ALIGNMENT);
    offset = AlignUp(offset, D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT);
    if (pLayouts) {
      pLayouts[k].Offset = offset;
      DXGI_FORMAT planeFormat = pDesc->Format;
      if (pDesc->Format == DXGI_FORMAT_NV12)
        planeFormat = plane == 0 ? DXGI_FORMAT_R8_UNORM : DXGI_FORMAT_R8G8_UNORM;
      pLayouts[k].Footprint = {planeFormat, w, h, 1, uint32_t(rowPitch)};
    }
    if (pNumRows) pNumRows[k] = h;
    if (pRowSizeInBytes) pRowSizeInBytes[k] = rowSize;
    // The last row is counted without pitch padding. For 1920x1080 NV12 from offset 0, luma has
    // pitch 2048 and takes 2048 * 1079 + 1920 = 2211712 bytes. Chroma starts at the next multiple
    // of 512, 2211840, and takes 2048 * 539 + 1920 = 1105792, for a total of 3317632.
    const uint64_t size = rowPitch * (h - 1) + rowSize;
    // Overwritten on each pass, so it ends as the distance from BaseOffset to the end of the last
    // subresource, alignment gaps included.
    total = offset + size - BaseOffset;
    offset += size;
  }
  if (pTotalBytes) *pTotalBytes = total;
}

// The inputs are not read, so the answer is the same for every request; a null pInfo is ignored.
void ID3D12Device::GetRaytracingAccelerationStructurePrebuildInfo(
    const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS*,
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO* pInfo) {
  // The build path exists only with the acceleration-structure extensions; without them (and
  // until it is written for them) every size is 0, so callers take the no-ray-tracing path.
  if (pInfo) *pInfo = {};
}
