/*
 * Opens a Vulkan 1.3 device and serves Direct3D 12 style calls on it: resource creation,
 * descriptor writes, format queries and handle sharing. Create has to succeed first, since it
 * picks the queue family and fills the feature flags and memory types the later calls read.
 * CreateCommittedResource hands ordinary resources to D3D12 and builds two-plane textures and
 * shared resources itself. The view calls write into descriptor slots and list each image view in
 * FViews under its resource, where ReleaseViewsOf or the destructor finds it for destruction.
 * Sharing runs through two maps under FShared_CS: memory to description, then file descriptor to
 * description.
 */
#include "render/core/QMT_D3D12_VkDevice.h"

#include "core/ScopeExit.h"

#include "render/foundation/QMT_D3D_Renderer_CreationSteps.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// The format an image of this DXGI format is made in (two-plane formats: their luma format).
VkFormat DXGI_FormatToVulkanFor(DXGI_FORMAT f) {
  return DXGI_IsTwoPlaneFormat(f) ? DXGI_TwoPlaneLumaFormat(f) : DXGI_FormatToVulkan(f);
}

// The view's own format when its texels have the image's size; otherwise (a chroma plane in the
// luma rows, packed video texels) the image's format, which the shader then addresses itself.
bool IsDepthFormat(DXGI_FORMAT f) { return f == 40 || f == 20 || f == 45 || f == 55; }

// A depth image is read through its depth aspect in its own format (the readable colour
// formats of Direct3D 12 have no Vulkan view of a depth image).
VkFormat ViewFormat(const ID3D12Resource* r, DXGI_FORMAT ViewDxgi) {
  // VK_FORMAT_UNDEFINED is not a failure here: NewImageView reads it as "use the image's own
  // format". Two-plane and depth images take that way whatever format the view asks for.
  if (!ViewDxgi || DXGI_IsTwoPlaneFormat(r->Desc.Format) || IsDepthFormat(r->Desc.Format))
    return VK_FORMAT_UNDEFINED;
  // Vulkan lets a view reinterpret an image only between formats of equal texel size. A 16-bit
  // view of a 32-bit image, for example, falls back to the image's format instead of failing in
  // vkCreateImageView.
  if (DXGI_BitsPerPixel(ViewDxgi) != DXGI_BitsPerPixel(r->Desc.Format)) return VK_FORMAT_UNDEFINED;
  return DXGI_FormatToVulkan(ViewDxgi);
}

// The four values tested here are the same four IsDepthFormat knows. A depth format added to one
// and not the other would get a colour aspect, or a depth aspect on an image made as colour.
VkImageAspectFlags AspectOf(DXGI_FORMAT f) {
  if (f == 40 || f == 55) return VK_IMAGE_ASPECT_DEPTH_BIT;
  if (f == 20 || f == 45) return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
  return VK_IMAGE_ASPECT_COLOR_BIT;
}

// Rows of the image: a two-plane format keeps its chroma rows below the luma rows.
uint32_t ImageRows(const D3D12_RESOURCE_DESC& d) {
  // The chroma rows are half the luma rows, rounded up so that an odd height loses none: 1080 rows
  // give 1080 + 540 = 1620, and 1081 give 1081 + 541 = 1622.
  return DXGI_IsTwoPlaneFormat(d.Format) ? d.Height + (d.Height + 1) / 2 : d.Height;
}

// The image of a texture description: copyable and sampled, with storage, colour or depth
// attachment use as its flags allow (storage only where the format offers it).
VkImageCreateInfo ImageCreateInfoFor(VkPhysicalDevice PhysicalDevice, const D3D12_RESOURCE_DESC& d,
                                     VkFormat Format, const void* Next) {
  // The storage bit below is set only if the format supports it with optimal tiling. Asking for an
  // unsupported usage would make vkCreateImage invalid, so the flag is dropped without an error
  // and the image is still made.
  VkFormatProperties fp{};
  vkGetPhysicalDeviceFormatProperties(PhysicalDevice, Format, &fp);
  VkImageCreateInfo ici{};
  ici.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  ici.pNext = Next;
  ici.imageType = VK_IMAGE_TYPE_2D;
  ici.format = Format;
  ici.extent = {uint32_t(d.Width), ImageRows(d), 1};
  // Zero mips or layers count as one, since Vulkan refuses an image with none.
  // CreateCommittedResource writes the same correction into the stored description.
  ici.mipLevels = std::max<uint32_t>(1, d.MipLevels);
  ici.arrayLayers = std::max<uint32_t>(1, d.DepthOrArraySize);
  ici.samples = d.SampleDesc.Count == 4 ? VK_SAMPLE_COUNT_4_BIT : VK_SAMPLE_COUNT_1_BIT;
  ici.tiling = VK_IMAGE_TILING_OPTIMAL;
  ici.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  // Without the mutable flag, a view in a format other than the image's would be invalid, and
  // ViewFormat hands out such formats. Depth images go without it because their views keep the
  // image's format.
  if (!IsDepthFormat(d.Format)) ici.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  if ((d.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) &&
      (fp.optimalTilingFeatures & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT))
    ici.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  if (d.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) ici.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (d.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL)
    ici.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  ici.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // Vulkan accepts no working layout as a start, so the image needs a transition before its first
  // use, whatever state the Direct3D 12 call named.
  ici.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  return ici;
}

}  // namespace

// The test that sends a texture down the two-plane path throughout. A format added here also needs
// its entry in DXGI_TwoPlaneLumaFormat and DXGI_TwoPlaneLumaBytes, which otherwise answer
// undefined and 0 for it.
bool DXGI_IsTwoPlaneFormat(DXGI_FORMAT Format) {
  return Format == QMT_D3D12::kFmt_NV12 || Format == QMT_D3D12::kFmt_P010 || Format == QMT_D3D12::kFmt_P016;
}

// Both planes live in one single-channel image, so the luma texel decides its format: 8 bits for
// NV12, 16 bits for P010 and P016. Other formats give VK_FORMAT_UNDEFINED.
VkFormat DXGI_TwoPlaneLumaFormat(DXGI_FORMAT Format) {
  if (Format == QMT_D3D12::kFmt_NV12) return VK_FORMAT_R8_UNORM;
  if (Format == QMT_D3D12::kFmt_P010 || Format == QMT_D3D12::kFmt_P016) return VK_FORMAT_R16_UNORM;
  return VK_FORMAT_UNDEFINED;
}

// Bytes of one texel in the format DXGI_TwoPlaneLumaFormat gives. A 1920 texel row takes 1920
// bytes in NV12 and 3840 in P010. 0 means the format is not two-plane.
uint32_t DXGI_TwoPlaneLumaBytes(DXGI_FORMAT Format) {
  if (Format == QMT_D3D12::kFmt_NV12) return 1;
  if (Format == QMT_D3D12::kFmt_P010 || Format == QMT_D3D12::kFmt_P016) return 2;
  return 0;
}

// Takes things down in reverse order of their making: the GPU must be idle before a view goes, the
// views must be gone before the device, and the device before the instance. An instance that came
// in through the options is left to its owner.
TQMT_D3D12_VkDevice::~TQMT_D3D12_VkDevice() {
  if (Device) {
    vkDeviceWaitIdle(Device);
    {
      std::scoped_lock lock(FViews_CS);
      for (auto& [resource, views] : FViews)
        for (VkImageView v : views) vkDestroyImageView(Device, v, nullptr);
      FViews.clear();
    }
    vkDestroyDevice(Device, nullptr);
  }
  if (FOwnsInstance) QMT_DestroyVkInstance(Instance, FMessenger);
}

namespace {
// Atomic because Vulkan calls the messenger on whichever thread made the offending call, so
// several threads may count at once. It is shared by every instance made here and is not reset.
std::atomic<int32_t> g_ValidationMessages{0};
VKAPI_ATTR VkBool32 VKAPI_CALL CountingMessenger(VkDebugUtilsMessageSeverityFlagBitsEXT Severity,
                                                 VkDebugUtilsMessageTypeFlagsEXT Types,
                                                 const VkDebugUtilsMessengerCallbackDataEXT* Data,
                                                 void* User) {
  // The severity bits grow with the severity, so one comparison takes in warnings and errors and
  // leaves out verbose and info messages.
  if (Severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
    if (User) ++static_cast<TQMT_D3D12_VkDevice*>(User)->ValidationMessages;
    ++g_ValidationMessages;
  }
  return VulkanDebugLayerMessageCallback(Severity, Types, Data, nullptr);
}
}  // namespace

int32_t TQMT_D3D12_VkDevice::ValidationMessagesOfProcess() { return g_ValidationMessages.load(); }

// Treats validation and surfaces as wishes: if the layer or the extensions are not installed, the
// instance is still made, S_OK comes back, and ValidationEnabled or SurfacesEnabled tells the
// caller what it really got. Only a failing vkCreateInstance gives E_FAIL, with ErrorText set and
// Instance null.
HRESULT QMT_CreateVkInstance(bool Validation, bool SurfaceExtensions, VkInstance& Instance,
                             VkDebugUtilsMessengerEXT& Messenger, bool& ValidationEnabled,
                             bool& SurfacesEnabled, QString& ErrorText) {
  const char* layer = "VK_LAYER_KHRONOS_validation";
  bool haveLayer = false;
  if (Validation) {
    uint32_t n = 0;
    vkEnumerateInstanceLayerProperties(&n, nullptr);
    std::vector<VkLayerProperties> layers(n);
    vkEnumerateInstanceLayerProperties(&n, layers.data());
    for (const auto& l : layers) haveLayer |= std::strcmp(l.layerName, layer) == 0;
  }
  std::vector<const char*> instExt;
  // The validation layer itself brings this extension, so it is asked for only together with the
  // layer. An unknown extension name would make vkCreateInstance fail.
  if (haveLayer) instExt.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  SurfacesEnabled = false;
  if (SurfaceExtensions) {
    uint32_t n = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &n, nullptr);
    std::vector<VkExtensionProperties> ext(n);
    vkEnumerateInstanceExtensionProperties(nullptr, &n, ext.data());
    bool surface = false, xcb = false;
    for (const auto& e : ext) {
      surface |= std::strcmp(e.extensionName, "VK_KHR_surface") == 0;
      xcb |= std::strcmp(e.extensionName, "VK_KHR_xcb_surface") == 0;
    }
    // The xcb extension builds on VK_KHR_surface and neither is of use alone here, so both are
    // enabled or none.
    if (surface && xcb) {
      instExt.push_back("VK_KHR_surface");
      instExt.push_back("VK_KHR_xcb_surface");
      SurfacesEnabled = true;
    }
  }
  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "lumaVISO";
  // The device created later turns on dynamic rendering, synchronization2 and maintenance4 as core
  // 1.3 features, so the instance has to be made for at least that version.
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo ici{};
  ici.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  ici.pApplicationInfo = &app;
  ici.enabledLayerCount = haveLayer ? 1 : 0;
  ici.ppEnabledLayerNames = haveLayer ? &layer : nullptr;
  ici.enabledExtensionCount = uint32_t(instExt.size());
  ici.ppEnabledExtensionNames = instExt.data();
  VkResult r = DXCheckResult(vkCreateInstance(&ici, nullptr, &Instance), false, false,
                             QStringLiteral("TQMT_D3D12_VkDevice.Create.vkCreateInstance"));
  if (r != VK_SUCCESS) {
    ErrorText = QStringLiteral("vkCreateInstance failed");
    Instance = VK_NULL_HANDLE;
    SurfacesEnabled = false;
    return E_FAIL;
  }
  ValidationEnabled = haveLayer;
  Messenger = VK_NULL_HANDLE;
  if (haveLayer) {
    // Extension functions are not sure to be exported by the Vulkan loader, so this one is looked
    // up through the instance. If the lookup gives null, Messenger stays null and the call still
    // succeeds.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(Instance, "vkCreateDebugUtilsMessengerEXT"));
    VkDebugUtilsMessengerCreateInfoEXT mci{};
    mci.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    mci.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    mci.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                      VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                      VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    mci.pfnUserCallback = &CountingMessenger;
    mci.pUserData = nullptr;
    if (create) create(Instance, &mci, nullptr, &Messenger);
  }
  return S_OK;
}

// The messenger belongs to the instance and has to go first. Both handles are cleared, so a second
// call with the same variables does nothing.
void QMT_DestroyVkInstance(VkInstance& Instance, VkDebugUtilsMessengerEXT& Messenger) {
  if (Messenger && Instance) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(Instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(Instance, Messenger, nullptr);
  }
  Messenger = VK_NULL_HANDLE;
  if (Instance) vkDestroyInstance(Instance, nullptr);
  Instance = VK_NULL_HANDLE;
}

// Runs in a fixed order: instance, physical device and queue family, limits, extensions, features,
// logical device, and last the D3D12 object that uses them all. Each step reads what the ones
// before it stored. A call on an object that already has its device changes nothing and returns
// S_FALSE.
HRESULT TQMT_D3D12_VkDevice::Create(const TQMT_D3D12_VkDeviceOptions& Options, QString& ErrorText) {
  if (Device) return S_FALSE;
  VkResult r = VK_SUCCESS;
  if (Options.Instance) {
    Instance = Options.Instance;
    // Keeps the destructor from destroying an instance the caller still owns.
    FOwnsInstance = false;
  } else {
    bool surfaces = false;
    const HRESULT hr = QMT_CreateVkInstance(Options.EnableValidation, false, Instance, FMessenger,
                                            ValidationEnabled, surfaces, ErrorText);
    if (FAILED(hr)) return hr;
    FOwnsInstance = true;
  }

  std::vector<VkPhysicalDevice> devices;
  if (Options.PhysicalDevice) {
    devices.push_back(Options.PhysicalDevice);
  } else {
    uint32_t n = 0;
    vkEnumeratePhysicalDevices(Instance, &n, nullptr);
    devices.resize(n);
    vkEnumeratePhysicalDevices(Instance, &n, devices.data());
  }
  // Takes the first device, in the driver's order, that has a queue family offering graphics and
  // compute together. A device given in the options is the sole candidate but must pass the same
  // test.
  for (VkPhysicalDevice pd : devices) {
    uint32_t qn = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, nullptr);
    std::vector<VkQueueFamilyProperties> q(qn);
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, q.data());
    for (uint32_t i = 0; i < qn; ++i) {
      const VkQueueFlags want = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
      // Both bits must be in one family, because a single queue does all the work. A family with
      // compute alone gives a masked value different from want and is passed over.
      if ((q[i].queueFlags & want) == want) {
        PhysicalDevice = pd;
        QueueFamilyIndex = i;
        break;
      }
    }
    if (PhysicalDevice) break;
  }
  if (!PhysicalDevice) {
    ErrorText = QStringLiteral("no Vulkan device with a graphics and compute queue");
    return E_FAIL;
  }
  vkGetPhysicalDeviceMemoryProperties(PhysicalDevice, &MemoryProperties);
  {
    VkPhysicalDevicePushDescriptorPropertiesKHR pushProps{};
    pushProps.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PUSH_DESCRIPTOR_PROPERTIES_KHR;
    VkPhysicalDeviceProperties2 props{};
    props.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    props.pNext = &pushProps;
    vkGetPhysicalDeviceProperties2(PhysicalDevice, &props);
    MaxPushConstantsSize = props.properties.limits.maxPushConstantsSize;
    // A driver that does not know the structure leaves the value at 0. 32 is the smallest limit
    // Vulkan allows a device with push descriptors to report, so it is a lower bound to go by.
    MaxPushDescriptors = pushProps.maxPushDescriptors ? pushProps.maxPushDescriptors : 32;
  }

  std::vector<const char*> devExt;
  if (Options.ExternalMemory) {
    uint32_t en = 0;
    vkEnumerateDeviceExtensionProperties(PhysicalDevice, nullptr, &en, nullptr);
    std::vector<VkExtensionProperties> ext(en);
    vkEnumerateDeviceExtensionProperties(PhysicalDevice, nullptr, &en, ext.data());
    // ExternalMemoryFd becomes true only when sharing was asked for and the device offers it.
    // Later it decides whether shared heaps and handles are served or refused.
    for (const auto& e : ext)
      if (std::strcmp(e.extensionName, VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME) == 0)
        ExternalMemoryFd = true;
    if (ExternalMemoryFd) devExt.push_back(VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME);
  }
  {
    uint32_t en = 0;
    vkEnumerateDeviceExtensionProperties(PhysicalDevice, nullptr, &en, nullptr);
    std::vector<VkExtensionProperties> ext(en);
    vkEnumerateDeviceExtensionProperties(PhysicalDevice, nullptr, &en, ext.data());
    // Being listed is only the first condition for custom border colours: the flag set here is
    // narrowed below by the device's features, and the extension is added to devExt only after
    // that.
    for (const auto& e : ext) {
      if (std::strcmp(e.extensionName, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME) == 0) PushDescriptors = true;
      if (std::strcmp(e.extensionName, VK_EXT_ROBUSTNESS_2_EXTENSION_NAME) == 0) NullDescriptors = true;
      if (std::strcmp(e.extensionName, VK_EXT_CUSTOM_BORDER_COLOR_EXTENSION_NAME) == 0) CustomBorderColors = true;
      if (Options.Swapchain && std::strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0)
        SwapchainExtension = true;
    }
    if (SwapchainExtension) devExt.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    // There is no fallback for push descriptors, so a device without them is refused before the
    // logical device is made.
    if (!PushDescriptors) {
      ErrorText = QStringLiteral("the device offers no push descriptors (VK_KHR_push_descriptor)");
      return E_FAIL;
    }
    devExt.push_back(VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME);
    if (NullDescriptors) devExt.push_back(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME);
  }
  const float priorities[2] = {1.0f, 1.0f};
  VkDeviceQueueCreateInfo qci{};
  qci.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  qci.queueFamilyIndex = QueueFamilyIndex;
  qci.queueCount = 1;
  qci.pQueuePriorities = priorities;
  VkPhysicalDeviceRobustness2FeaturesEXT robust{};
  robust.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT;
  robust.nullDescriptor = VK_TRUE;
  VkPhysicalDeviceVulkan13Features f13{};
  f13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
  // A feature structure may be chained only if its extension is enabled too, so this follows the
  // same flag that put the extension into devExt.
  f13.pNext = NullDescriptors ? &robust : nullptr;
  // These three, and the two 1.2 features below, are requested without a query. On a device that
  // lacks one, vkCreateDevice fails and Create returns E_FAIL.
  f13.dynamicRendering = VK_TRUE;
  f13.synchronization2 = VK_TRUE;
  f13.maintenance4 = VK_TRUE;
  VkPhysicalDeviceVulkan12Features f12{};
  f12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
  f12.pNext = &f13;
  f12.timelineSemaphore = VK_TRUE;
  f12.bufferDeviceAddress = VK_TRUE;
  VkPhysicalDeviceFeatures2 f2{};
  f2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
  f2.pNext = &f12;
  VkPhysicalDeviceCustomBorderColorFeaturesEXT haveBorder{};
  haveBorder.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_CUSTOM_BORDER_COLOR_FEATURES_EXT;
  VkPhysicalDeviceVulkan12Features have12{};
  have12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
  have12.pNext = CustomBorderColors ? &haveBorder : nullptr;
  VkPhysicalDeviceFeatures2 have{};
  have.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
  have.pNext = &have12;
  // Fills the "have" chain with what the device can do. The features below are then copied from
  // it, because requesting one the device lacks would make vkCreateDevice fail. Those the renderer
  // must know about are also kept in members.
  vkGetPhysicalDeviceFeatures2(PhysicalDevice, &have);
  FillModeNonSolid = f2.features.fillModeNonSolid = have.features.fillModeNonSolid;
  LogicOp = f2.features.logicOp = have.features.logicOp;
  SamplerMinMax = f12.samplerFilterMinmax = have12.samplerFilterMinmax;
  MirrorClampToEdge = f12.samplerMirrorClampToEdge = have12.samplerMirrorClampToEdge;
  // Colours are given without a format (the samplers are shared between textures of any format).
  CustomBorderColors = CustomBorderColors && haveBorder.customBorderColors && haveBorder.customBorderColorWithoutFormat;
  VkPhysicalDeviceCustomBorderColorFeaturesEXT border{};
  border.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_CUSTOM_BORDER_COLOR_FEATURES_EXT;
  border.customBorderColors = border.customBorderColorWithoutFormat = VK_TRUE;
  // Puts the structure between the 1.3 features and whatever followed them, so the robustness
  // structure is not lost. With both present the chain is f2, f12, f13, border, robust.
  if (CustomBorderColors) {
    devExt.push_back(VK_EXT_CUSTOM_BORDER_COLOR_EXTENSION_NAME);
    border.pNext = f13.pNext;
    f13.pNext = &border;
  }
  f2.features.shaderStorageImageWriteWithoutFormat = have.features.shaderStorageImageWriteWithoutFormat;
  f2.features.shaderStorageImageArrayDynamicIndexing = have.features.shaderStorageImageArrayDynamicIndexing;
  f2.features.shaderSampledImageArrayDynamicIndexing = have.features.shaderSampledImageArrayDynamicIndexing;
  f2.features.samplerAnisotropy = have.features.samplerAnisotropy;
  // Direct3D 12 always has independent blending (a motion-vector target adds while the picture
  // blends); a device without it gets target 0's blending on every target.
  f2.features.independentBlend = have.features.independentBlend;
  IndependentBlend = have.features.independentBlend == VK_TRUE;
  VkDeviceCreateInfo dci{};
  dci.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  // The core features travel in f2 at the head of the chain. Vulkan then wants pEnabledFeatures
  // left null, as the empty initialiser leaves it.
  dci.pNext = &f2;
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  dci.enabledExtensionCount = uint32_t(devExt.size());
  dci.ppEnabledExtensionNames = devExt.data();
  r = DXCheckResult(vkCreateDevice(PhysicalDevice, &dci, nullptr, &Device), false, false,
                    QStringLiteral("TQMT_D3D12_VkDevice.Create.vkCreateDevice"));
  if (r != VK_SUCCESS) {
    Device = VK_NULL_HANDLE;
    ErrorText = QStringLiteral("vkCreateDevice failed");
    return E_FAIL;
  }
  if (!D3D12.Assign(Instance, PhysicalDevice, Device, true)) {
    ErrorText = QStringLiteral("no graphics queue family");
    return E_FAIL;
  }
  return S_OK;
}

// Returns the lowest memory type whose bit is set in TypeBits and which has all Wanted properties,
// or -1. With TypeBits 6 (types 1 and 2), where only type 2 is host-visible, a wish for
// host-visible memory gives 2. Wanted 0 accepts the first allowed type.
int32_t TQMT_D3D12_VkDevice::FindMemoryType(uint32_t TypeBits, VkMemoryPropertyFlags Wanted) const {
  for (uint32_t i = 0; i < MemoryProperties.memoryTypeCount; ++i)
    if ((TypeBits & (1u << i)) && (MemoryProperties.memoryTypes[i].propertyFlags & Wanted) == Wanted)
      return int32_t(i);
  return -1;
}

// Ordinary resources go straight to D3D12. What is left, two-plane textures and shared resources,
// is built here in the order Vulkan needs: object, memory requirements, allocation, binding,
// device address. InitialState and ClearValue have no effect on this second path.
HRESULT TQMT_D3D12_VkDevice::CreateCommittedResource(
    const D3D12_HEAP_PROPERTIES& HeapProperties, D3D12_HEAP_FLAGS HeapFlags, const D3D12_RESOURCE_DESC& Desc,
    D3D12_RESOURCE_STATES InitialState, const D3D12_CLEAR_VALUE* ClearValue, ID3D12Resource** Resource) {
  if (!Resource) return E_POINTER;
  *Resource = nullptr;
  if (!Device) return E_NOINTERFACE;
  const bool twoPlane =
      Desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D && DXGI_IsTwoPlaneFormat(Desc.Format);
  if (!twoPlane && !(HeapFlags & QMT_D3D12::kHeapFlag_Shared))
    return D3D12.CreateCommittedResource(&HeapProperties, HeapFlags, &Desc, InitialState, ClearValue,
                                         Resource);
  const bool hostHeap =
      HeapProperties.Type == D3D12_HEAP_TYPE_UPLOAD || HeapProperties.Type == D3D12_HEAP_TYPE_READBACK;
  const bool isBuffer = Desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
  if (!isBuffer && Desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D) return E_INVALIDARG;
  if (Desc.Width == 0 || (!isBuffer && Desc.Height == 0)) return E_INVALIDARG;
  if (!isBuffer && hostHeap) return E_INVALIDARG;  // upload and readback heaps hold buffers only
  const bool shared = (HeapFlags & QMT_D3D12::kHeapFlag_Shared) && ExternalMemoryFd;
  // Reports that sharing is not available rather than making a resource that could never be handed
  // on.
  if ((HeapFlags & QMT_D3D12::kHeapFlag_Shared) && !ExternalMemoryFd) return E_NOTIMPL;

  VkExternalMemoryImageCreateInfo extImage{};
  extImage.sType = VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO;
  extImage.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  VkExternalMemoryBufferCreateInfo extBuffer{};
  extBuffer.sType = VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO;
  extBuffer.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;

  // From here on every handle lives in the record: a failure drops it and returns.
  auto res = TQMT_ComPtr<ID3D12Resource>::Adopt(new ID3D12Resource(Device));
  VkMemoryRequirements req{};
  if (isBuffer) {
    VkBufferCreateInfo bci{};
    bci.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bci.pNext = shared ? &extBuffer : nullptr;
    bci.size = Desc.Width;
    bci.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    bci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkResult r = DXCheckResult(
        QMT_CreationStep([&] { return vkCreateBuffer(Device, &bci, nullptr, &res->Buffer); }), false, false,
        QStringLiteral("TQMT_D3D12_VkDevice.CreateCommittedResource.vkCreateBuffer"));
    // Running out of memory is told apart from other failures, so the caller can react to it.
    if (r != VK_SUCCESS)
      return r == VK_ERROR_OUT_OF_HOST_MEMORY || r == VK_ERROR_OUT_OF_DEVICE_MEMORY ? E_OUTOFMEMORY : E_FAIL;
    vkGetBufferMemoryRequirements(Device, res->Buffer, &req);
  } else {
    const VkFormat format =
        twoPlane ? DXGI_TwoPlaneLumaFormat(Desc.Format) : DXGI_FormatToVulkan(Desc.Format);
    // The format has no Vulkan counterpart in the conversion table, so no image can be made of it.
    if (format == VK_FORMAT_UNDEFINED) return E_INVALIDARG;
    const VkImageCreateInfo ici = ImageCreateInfoFor(PhysicalDevice, Desc, format,
                                                     shared ? static_cast<const void*>(&extImage) : nullptr);
    VkResult r = DXCheckResult(
        QMT_CreationStep([&] { return vkCreateImage(Device, &ici, nullptr, &res->Image); }), false, false,
        QStringLiteral("TQMT_D3D12_VkDevice.CreateCommittedResource.vkCreateImage"));
    if (r != VK_SUCCESS) return E_INVALIDARG;
    vkGetImageMemoryRequirements(Device, res->Image, &req);
  }

  // Buffers ask for host-visible, coherent memory whatever their heap type, so the CPU can write
  // them without flushing. Images ask for device-local memory.
  VkMemoryPropertyFlags wanted =
      hostHeap || isBuffer ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                           : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  int32_t type = FindMemoryType(req.memoryTypeBits, wanted);
  // An image works from any memory type its requirements allow, merely slower. Buffers get no such
  // fallback, because their host access depends on the properties asked for.
  if (type < 0 && !hostHeap && !isBuffer) type = FindMemoryType(req.memoryTypeBits, 0);
  if (type < 0) return E_OUTOFMEMORY;
  VkMemoryAllocateFlagsInfo flags{};
  flags.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO;
  // Vulkan demands this flag on memory bound to a buffer that has the device address usage, which
  // every buffer made here has.
  flags.flags = isBuffer ? VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT : 0;
  VkExportMemoryAllocateInfo exportInfo{};
  exportInfo.sType = VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO;
  exportInfo.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  exportInfo.pNext = &flags;
  VkMemoryAllocateInfo mai{};
  mai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  // Shared memory must be declared exportable when it is allocated. That structure goes in front
  // and links on to the flags, so neither is lost.
  mai.pNext = shared ? static_cast<void*>(&exportInfo) : static_cast<void*>(&flags);
  mai.allocationSize = req.size;
  mai.memoryTypeIndex = uint32_t(type);
  VkResult r = DXCheckResult(
      QMT_CreationStep([&] { return vkAllocateMemory(Device, &mai, nullptr, &res->Memory); }), false, false,
      QStringLiteral("TQMT_D3D12_VkDevice.CreateCommittedResource.vkAllocateMemory"));
  if (r == VK_SUCCESS)
    r = DXCheckResult(QMT_CreationStep([&] {
                        return isBuffer ? vkBindBufferMemory(Device, res->Buffer, res->Memory, 0)
                                        : vkBindImageMemory(Device, res->Image, res->Memory, 0);
                      }),
                      false, false,
                      QStringLiteral("TQMT_D3D12_VkDevice.CreateCommittedResource.vkBind*Memory"));
  if (r != VK_SUCCESS) return E_OUTOFMEMORY;
  const bool hostVisible =
      (MemoryProperties.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
  // An image that happened to land in host-visible memory is not marked, since its optimal tiling
  // has no layout the CPU could address.
  res->HostVisible = hostVisible && (hostHeap || isBuffer);
  res->Desc = Desc;
  res->HeapProperties = HeapProperties;
  res->HeapFlags = HeapFlags;
  res->ImageFormat = isBuffer ? VK_FORMAT_UNDEFINED : DXGI_FormatToVulkanFor(Desc.Format);
  res->MemorySize = req.size;
  // The address may be asked for only once the memory is bound, so this has to stay after the
  // binding step.
  if (isBuffer && D3D12.BufferDeviceAddress) {
    VkBufferDeviceAddressInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO;
    info.buffer = res->Buffer;
    res->GPUVirtualAddress = vkGetBufferDeviceAddress(Device, &info);
  }
  // Stores the counts the image was really made with, so that later clamping of mips against Desc
  // works on true values: a description with 0 mips has one here.
  if (!isBuffer && res->Desc.MipLevels == 0) res->Desc.MipLevels = 1;
  if (res->Desc.DepthOrArraySize == 0) res->Desc.DepthOrArraySize = 1;
  if (res->Desc.SampleDesc.Count == 0) res->Desc.SampleDesc.Count = 1;
  // Remembers description and allocation size under the memory handle. CreateSharedHandle refuses
  // any memory without such an entry, and the opening side rebuilds an equal resource from it.
  if (shared) {
    std::scoped_lock lock(FShared_CS);
    FExportable[res->Memory] = {res->Desc, req.size};
  }
  *Resource = res.get();
  res->AddRef();  // the caller's reference; the record's own goes with res
  return S_OK;
}

// Asks only for the total of the footprints, laid out from offset 0. This is the size an upload
// buffer needs for these subresources, row padding included.
uint64_t TQMT_D3D12_VkDevice::GetRequiredIntermediateSize(const D3D12_RESOURCE_DESC& Desc,
                                                          uint32_t FirstSubresource,
                                                          uint32_t NumSubresources) const {
  uint64_t total = 0;
  D3D12.GetCopyableFootprints(&Desc, FirstSubresource, NumSubresources, 0, nullptr, nullptr, nullptr, &total);
  return total;
}

// Makes a 2D view of the first array layer and lists it under the resource. VK_FORMAT_UNDEFINED
// selects the image's own format. On failure it returns a null handle and lists nothing.
VkImageView TQMT_D3D12_VkDevice::NewImageView(ID3D12Resource* Resource, VkFormat Format, uint32_t BaseMip,
                                              uint32_t MipCount) {
  VkImageViewCreateInfo vci{};
  vci.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  vci.image = Resource->Image;
  vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vci.format = Format != VK_FORMAT_UNDEFINED ? Format : DXGI_FormatToVulkanFor(Resource->Desc.Format);
  const uint32_t mips = std::max<uint32_t>(1, Resource->Desc.MipLevels);
  // Keeps the range inside the image, where Vulkan would reject one that overruns. With 5 mips,
  // base 3 and count 4 reach 7, so the count becomes 2; base 9 becomes 4. A count of 0 means all
  // mips from the base on.
  BaseMip = std::min(BaseMip, mips - 1);
  if (MipCount == 0 || BaseMip + MipCount > mips) MipCount = mips - BaseMip;
  vci.subresourceRange = {AspectOf(Resource->Desc.Format), BaseMip, MipCount, 0, 1};
  if (vci.subresourceRange.aspectMask == (VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT))
    vci.subresourceRange.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;  // views see one aspect
  VkImageView view = VK_NULL_HANDLE;
  if (DXCheckResult(vkCreateImageView(Device, &vci, nullptr, &view), false, false,
                    QStringLiteral("TQMT_D3D12_VkDevice.vkCreateImageView(") + Resource->Name +
                        QLatin1Char(')')) != VK_SUCCESS)
    return VK_NULL_HANDLE;
  // From here FViews owns the view and the descriptor slots merely name it. Overwriting a slot
  // therefore destroys nothing, and copies of a slot can share the view.
  std::scoped_lock lock(FViews_CS);
  FViews[Resource].push_back(view);
  return view;
}

// Clears the slot first, so a null resource leaves an empty descriptor rather than the previous
// one. A buffer becomes a storage buffer range, a texture a sampled image.
void TQMT_D3D12_VkDevice::CreateShaderResourceView(ID3D12Resource* Resource,
                                                   const D3D12_SHADER_RESOURCE_VIEW_DESC* Desc,
                                                   D3D12_CPU_DESCRIPTOR_HANDLE Dest) {
  TQMT_D3D12_Descriptor* slot = DescriptorFromHandle(Dest);
  if (!slot) return;
  *slot = {};
  if (!Resource) return;  // acceleration structures and null views carry no resource here
  if (Resource->Buffer) {
    slot->Type = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    slot->Buffer = Resource->Buffer;
    // Elements are turned into bytes, with 4 bytes each when no structure size is given. First
    // element 10 and 4 elements of 16 bytes give offset 160 and range 64; an element count of 0
    // reaches to the end of the buffer.
    uint64_t stride = 4;
    if (Desc && Desc->StructureByteStride) stride = Desc->StructureByteStride;
    slot->Offset = Desc ? Desc->FirstElement * stride : 0;
    slot->Range = Desc && Desc->NumElements ? uint64_t(Desc->NumElements) * stride : VK_WHOLE_SIZE;
    return;
  }
  const VkFormat f = Desc ? ViewFormat(Resource, Desc->Format) : VK_FORMAT_UNDEFINED;
  // The all-ones count means "all remaining mips" and is passed on as 0. Left as it is, base 1
  // plus the count would wrap round to 0 in 32 bits and slip past the range check in NewImageView.
  const uint32_t mips = Desc && Desc->MipLevels != 0xFFFFFFFFu ? Desc->MipLevels : 0;
  slot->Type = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  slot->ImageView = NewImageView(Resource, f, Desc ? Desc->MostDetailedMip : 0, mips);
  slot->ImageLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  slot->Image = Resource->Image;
  // Clamped the same way as in NewImageView, so the number kept in the slot is the mip the view
  // really starts at.
  slot->FirstMip = Desc ? std::min(Desc->MostDetailedMip, std::max<uint32_t>(1, Resource->Desc.MipLevels) - 1) : 0;
}

// Follows the shader resource version, with two differences for textures: the view covers exactly
// one mip, and the layout is GENERAL, which shader writes to an image require.
void TQMT_D3D12_VkDevice::CreateUnorderedAccessView(ID3D12Resource* Resource,
                                                    const D3D12_UNORDERED_ACCESS_VIEW_DESC* Desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE Dest) {
  TQMT_D3D12_Descriptor* slot = DescriptorFromHandle(Dest);
  if (!slot) return;
  *slot = {};
  if (!Resource) return;
  if (Resource->Buffer) {
    slot->Type = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    slot->Buffer = Resource->Buffer;
    uint64_t stride = Desc && Desc->StructureByteStride ? Desc->StructureByteStride : 4;
    slot->Offset = Desc ? Desc->FirstElement * stride : 0;
    slot->Range = Desc && Desc->NumElements ? uint64_t(Desc->NumElements) * stride : VK_WHOLE_SIZE;
    return;
  }
  const VkFormat f = Desc ? ViewFormat(Resource, Desc->Format) : VK_FORMAT_UNDEFINED;
  slot->Type = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
  slot->ImageView = NewImageView(Resource, f, Desc ? Desc->MipSlice : 0, 1);
  slot->ImageLayout = VK_IMAGE_LAYOUT_GENERAL;
}

// Views mip 0 in the image's own format. A buffer or a null resource leaves the slot cleared.
void TQMT_D3D12_VkDevice::CreateRenderTargetView(ID3D12Resource* Resource, D3D12_CPU_DESCRIPTOR_HANDLE Dest) {
  TQMT_D3D12_Descriptor* slot = DescriptorFromHandle(Dest);
  if (!slot) return;
  *slot = {};
  if (!Resource || !Resource->Image) return;
  slot->Type = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
  slot->ImageView = NewImageView(Resource, VK_FORMAT_UNDEFINED, 0, 1);
  slot->ImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
}

// Does not go through NewImageView, because that cuts a combined format down to its depth aspect.
// An attachment view has to keep depth and stencil, so the view is made and listed here.
void TQMT_D3D12_VkDevice::CreateDepthStencilView(ID3D12Resource* Resource, D3D12_CPU_DESCRIPTOR_HANDLE Dest) {
  TQMT_D3D12_Descriptor* slot = DescriptorFromHandle(Dest);
  if (!slot) return;
  *slot = {};
  if (!Resource || !Resource->Image) return;
  VkImageViewCreateInfo vci{};
  vci.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  vci.image = Resource->Image;
  vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vci.format = DXGI_FormatToVulkanFor(Resource->Desc.Format);
  vci.subresourceRange = {AspectOf(Resource->Desc.Format), 0, 1, 0, 1};
  if (DXCheckResult(vkCreateImageView(Device, &vci, nullptr, &slot->ImageView), false, false,
                    QStringLiteral("TQMT_D3D12_VkDevice.CreateDepthStencilView(") + Resource->Name +
                        QLatin1Char(')')) != VK_SUCCESS) {
    slot->ImageView = VK_NULL_HANDLE;
    return;
  }
  slot->ImageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  std::scoped_lock lock(FViews_CS);
  FViews[Resource].push_back(slot->ImageView);
}

// Answers 1 when the device can make a render target or depth image of this format with that many
// samples, otherwise 0; there are no finer levels.
uint32_t TQMT_D3D12_VkDevice::MultisampleQualityLevels(DXGI_FORMAT Format, uint32_t SampleCount) const {
  const VkFormat f = DXGI_FormatToVulkanFor(Format);
  // A power of two has no bit in common with the number below it: 4 & 3 is 0 and passes, 6 & 5 is
  // 4 and is refused.
  if (!PhysicalDevice || f == VK_FORMAT_UNDEFINED || SampleCount == 0 || (SampleCount & (SampleCount - 1)))
    return 0;
  VkImageFormatProperties props{};
  const VkImageUsageFlags usage = IsDepthFormat(Format) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                                                        : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (vkGetPhysicalDeviceImageFormatProperties(PhysicalDevice, f, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL,
                                               usage, 0, &props) != VK_SUCCESS)
    return 0;
  // Vulkan's sample count bits have the value of the count itself (the bit for 4 samples is 4), so
  // SampleCount serves as the mask directly.
  return (props.sampleCounts & SampleCount) ? 1 : 0;
}

// The copy names the same view as its source and owns nothing. A source handle that leads to no
// slot clears the destination.
void TQMT_D3D12_VkDevice::CopyDescriptorsSimple(D3D12_CPU_DESCRIPTOR_HANDLE Dest,
                                                D3D12_CPU_DESCRIPTOR_HANDLE Src) {
  TQMT_D3D12_Descriptor* d = DescriptorFromHandle(Dest);
  const TQMT_D3D12_Descriptor* s = DescriptorFromHandle(Src);
  if (d) *d = s ? *s : TQMT_D3D12_Descriptor{};
}

// Has to run while the resource is being let go and the GPU no longer uses its views. FViews is
// keyed by address, so a later resource at the same address would otherwise inherit the old list.
// Slots that still name these views must not be used afterwards.
void TQMT_D3D12_VkDevice::ReleaseViewsOf(const ID3D12Resource* Resource) {
  if (!Resource || !Device) return;
  std::vector<VkImageView> views;
  {
    std::scoped_lock lock(FViews_CS);
    auto it = FViews.find(Resource);
    if (it == FViews.end()) return;
    // The list is moved out under the lock and destroyed after it, so other threads making views
    // do not wait for the driver.
    views.swap(it->second);
    FViews.erase(it);
  }
  for (VkImageView v : views) vkDestroyImageView(Device, v, nullptr);
}

size_t TQMT_D3D12_VkDevice::ViewCount() {
  std::scoped_lock lock(FViews_CS);
  size_t n = 0;
  for (auto& [resource, views] : FViews) n += views.size();
  return n;
}

// Exports the memory of a resource created with the shared heap flag as a file descriptor. Handle
// holds -1 until all steps have succeeded.
HRESULT TQMT_D3D12_VkDevice::CreateSharedHandle(ID3D12Resource* Resource, int* Handle) {
  if (!Handle) return E_POINTER;
  *Handle = -1;
  if (!Resource || !Device || !ExternalMemoryFd) return E_NOTIMPL;
  TSharedInfo info;
  {
    std::scoped_lock lock(FShared_CS);
    auto it = FExportable.find(Resource->Memory);
    if (it == FExportable.end()) return E_INVALIDARG;  // not created shareable
    // Copied out so that the lock is not held during the driver call below.
    info = it->second;
  }
  auto getFd = reinterpret_cast<PFN_vkGetMemoryFdKHR>(vkGetDeviceProcAddr(Device, "vkGetMemoryFdKHR"));
  if (!getFd) return E_NOTIMPL;
  VkMemoryGetFdInfoKHR gi{};
  gi.sType = VK_STRUCTURE_TYPE_MEMORY_GET_FD_INFO_KHR;
  gi.memory = Resource->Memory;
  gi.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  int fd = -1;
  if (DXCheckResult(getFd(Device, &gi, &fd), false, false,
                    QStringLiteral("TQMT_D3D12_VkDevice.vkGetMemoryFdKHR")) != VK_SUCCESS)
    return E_FAIL;
  std::scoped_lock lock(FShared_CS);
  // Ties the description to the number handed out, which is how OpenSharedHandle learns what to
  // build: the descriptor itself carries neither format nor size. Each export yields a new
  // descriptor, and closing it is up to the caller.
  FSharedInfos[fd] = info;
  *Handle = fd;
  return S_OK;
}

// Builds a second resource over the same memory from the description stored in FSharedInfos. A
// number that is not registered there gives E_INVALIDARG, so the handle must come from
// CreateSharedHandle of this same object.
HRESULT TQMT_D3D12_VkDevice::OpenSharedHandle(int Handle, ID3D12Resource** Resource) {
  if (!Resource) return E_POINTER;
  *Resource = nullptr;
  if (!Device || !ExternalMemoryFd || Handle < 0) return E_INVALIDARG;
  TSharedInfo info;
  {
    std::scoped_lock lock(FShared_CS);
    auto it = FSharedInfos.find(Handle);
    if (it == FSharedInfos.end()) return E_INVALIDARG;
    info = it->second;
  }
  const D3D12_RESOURCE_DESC& d = info.Desc;
  const bool isBuffer = d.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
  // From here on every handle lives in the record: a failure drops it and returns.
  auto res = TQMT_ComPtr<ID3D12Resource>::Adopt(new ID3D12Resource(Device));
  VkMemoryRequirements req{};
  if (isBuffer) {
    VkExternalMemoryBufferCreateInfo ext{};
    ext.sType = VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO;
    ext.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
    VkBufferCreateInfo bci{};
    bci.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bci.pNext = &ext;
    bci.size = d.Width;
    bci.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (QMT_CreationStep([&] { return vkCreateBuffer(Device, &bci, nullptr, &res->Buffer); }) != VK_SUCCESS)
      return E_FAIL;
    vkGetBufferMemoryRequirements(Device, res->Buffer, &req);
  } else {
    VkExternalMemoryImageCreateInfo ext{};
    ext.sType = VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO;
    ext.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
    // Goes through the same function as the exporting side, so both images agree in size, format,
    // usage and flags. Vulkan requires that for images sharing one external memory.
    const VkImageCreateInfo ici =
        ImageCreateInfoFor(PhysicalDevice, d, DXGI_FormatToVulkanFor(d.Format), &ext);
    if (QMT_CreationStep([&] { return vkCreateImage(Device, &ici, nullptr, &res->Image); }) != VK_SUCCESS)
      return E_FAIL;
    vkGetImageMemoryRequirements(Device, res->Image, &req);
  }
  // The import takes the descriptor over once it succeeds; until then it is ours to close. The
  // creator keeps its own handle.
  const int fd = dup(Handle);
  TScopeExit closeFd([fd] {
    if (fd >= 0) close(fd);
  });
  VkImportMemoryFdInfoKHR imp{};
  imp.sType = VK_STRUCTURE_TYPE_IMPORT_MEMORY_FD_INFO_KHR;
  imp.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  imp.fd = fd;
  VkMemoryAllocateInfo mai{};
  mai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  mai.pNext = &imp;
  // The import has to cover the whole exported allocation, which may be larger than the new object
  // needs: with 64 KiB required and 128 KiB exported, 128 KiB is asked for.
  mai.allocationSize = std::max(req.size, info.Size);
  const int32_t type = FindMemoryType(req.memoryTypeBits, 0);
  mai.memoryTypeIndex = uint32_t(std::max(type, 0));
  // If duplicating the descriptor failed there is nothing to import. The error value then takes
  // the common way out below, which ends in E_FAIL.
  VkResult r = fd >= 0
                   ? QMT_CreationStep([&] { return vkAllocateMemory(Device, &mai, nullptr, &res->Memory); })
                   : VK_ERROR_INVALID_EXTERNAL_HANDLE;
  if (r == VK_SUCCESS) {
    // Must come before the binding step: the driver owns the descriptor now, and if binding
    // failed, closing it here would be a second close that could hit an unrelated file.
    closeFd.Dismiss();
    r = QMT_CreationStep([&] {
      return isBuffer ? vkBindBufferMemory(Device, res->Buffer, res->Memory, 0)
                      : vkBindImageMemory(Device, res->Image, res->Memory, 0);
    });
  }
  if (DXCheckResult(r, false, false, QStringLiteral("TQMT_D3D12_VkDevice.OpenSharedHandle")) != VK_SUCCESS)
    return E_FAIL;
  res->Desc = d;
  *Resource = res.get();
  res->AddRef();  // the caller's reference; the record's own goes with res
  return S_OK;
}
