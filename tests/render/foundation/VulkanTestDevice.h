/*
 * Opens a Vulkan instance, walks the physical devices and wraps the first one that works in an
 * ID3D12Device, so tests can use the renderer's D3D12-style interface without a window. Create
 * returns either a fully opened object or nullptr, and the destructor also cleans up after a
 * partly failed Open. The object owns instance, device and wrapper, so resources made through
 * TestBuffer and TestTexture should be released before it goes.
 */
#pragma once
// A Vulkan 1.3 instance and device made directly (no window) for the GPU record tests: the
// first device that offers timeline semaphores, synchronization2 and dynamic rendering, with
// one queue of each family. Tests skip when the machine has no Vulkan device at all.

#include "render/foundation/QMT_D3D_Renderer_Device.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"

#include <vulkan/vulkan_core.h>

#include <memory>
#include <vector>

class TVulkanTestDevice {
 public:
  // nullptr when no usable device exists.
  static std::unique_ptr<TVulkanTestDevice> Create() {
    auto d = std::unique_ptr<TVulkanTestDevice>(new TVulkanTestDevice);
    // When Open fails, d is destroyed here, and its destructor frees an instance that was already
    // created.
    return d->Open() ? std::move(d) : nullptr;
  }
  ~TVulkanTestDevice() {
    // The wrapper was assigned these Vulkan handles, so it goes while they are still valid; device
    // and then instance follow.
    D3D12.reset();
    if (FDevice) {
      // Vulkan forbids destroying a device with work still pending on its queues.
      vkDeviceWaitIdle(FDevice);
      vkDestroyDevice(FDevice, nullptr);
    }
    if (FInstance) vkDestroyInstance(FInstance, nullptr);
  }
  // Borrowed pointer: it is valid only as long as this object lives.
  ID3D12Device* Device() const { return D3D12.get(); }
  std::unique_ptr<ID3D12Device> D3D12;

 private:
  TVulkanTestDevice() = default;
  bool Open() {
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "lumaVISO tests";
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo ici{};
    ici.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    ici.pApplicationInfo = &app;
    if (vkCreateInstance(&ici, nullptr, &FInstance) != VK_SUCCESS) return false;
    uint32_t n = 0;
    vkEnumeratePhysicalDevices(FInstance, &n, nullptr);
    std::vector<VkPhysicalDevice> devices(n);
    vkEnumeratePhysicalDevices(FInstance, &n, devices.data());
    for (VkPhysicalDevice pd : devices) {
      VkPhysicalDeviceProperties props{};
      vkGetPhysicalDeviceProperties(pd, &props);
      // A 1.3 instance can still list older devices, and the 1.3 feature structure below needs a
      // 1.3 device.
      if (props.apiVersion < VK_API_VERSION_1_3) continue;
      uint32_t qn = 0;
      vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, nullptr);
      // One priority is enough because each family asks for a single queue; all the create infos
      // point at it, so it must live until vkCreateDevice returns.
      std::vector<float> priorities(1, 1.0f);
      std::vector<VkDeviceQueueCreateInfo> queues(qn);
      for (uint32_t i = 0; i < qn; ++i) {
        queues[i] = {};
        queues[i].sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queues[i].queueFamilyIndex = i;
        queues[i].queueCount = 1;
        queues[i].pQueuePriorities = priorities.data();
      }
      VkPhysicalDeviceVulkan13Features f13{};
      f13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
      f13.synchronization2 = VK_TRUE;
      f13.dynamicRendering = VK_TRUE;
      VkPhysicalDeviceVulkan12Features f12{};
      f12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
      // The chain runs dci, f12, f13. Features are not queried first: vkCreateDevice fails if one
      // is unsupported, and the loop moves on to the next device.
      f12.pNext = &f13;
      f12.timelineSemaphore = VK_TRUE;
      f12.bufferDeviceAddress = VK_TRUE;
      VkDeviceCreateInfo dci{};
      dci.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
      dci.pNext = &f12;
      dci.queueCreateInfoCount = qn;
      dci.pQueueCreateInfos = queues.data();
      if (vkCreateDevice(pd, &dci, nullptr, &FDevice) != VK_SUCCESS) continue;
      D3D12 = std::make_unique<ID3D12Device>();
      if (D3D12->Assign(FInstance, pd, FDevice, true)) return true;
      // Undo this candidate, wrapper before device. The null handle keeps the destructor from
      // destroying the device a second time if no later candidate succeeds.
      D3D12.reset();
      vkDestroyDevice(FDevice, nullptr);
      FDevice = VK_NULL_HANDLE;
    }
    return false;
  }

  VkInstance FInstance = VK_NULL_HANDLE;
  // Non-null only while a created device awaits destruction; the destructor relies on this.
  VkDevice FDevice = VK_NULL_HANDLE;
};

// A committed buffer (one reference for the caller); nullptr on failure.
inline ID3D12Resource* TestBuffer(ID3D12Device* Device, D3D12_HEAP_TYPE Heap, uint64_t Size) {
  const D3D12_HEAP_PROPERTIES h = D3D12_HeapProperties(Heap);
  const D3D12_RESOURCE_DESC d = D3D12_BufferResourceDesc(Size);
  // The call's result is not checked, so the null start is what marks a creation that delivered
  // nothing.
  ID3D12Resource* r = nullptr;
  Device->CreateCommittedResource(&h, 0, &d, 0, nullptr, &r);
  return r;
}

// A 2D texture in a DEFAULT heap (one reference for the caller); nullptr on failure.
inline ID3D12Resource* TestTexture(ID3D12Device* Device, uint32_t Width, uint32_t Height, DXGI_FORMAT Format,
                                   uint32_t Flags) {
  D3D12_HEAP_PROPERTIES h;
  h.Type = D3D12_HEAP_TYPE_DEFAULT;
  const D3D12_RESOURCE_DESC d = D3D12_Texture2DResourceDesc(Width, Height, Format, 1, Flags);
  ID3D12Resource* r = nullptr;
  Device->CreateCommittedResource(&h, 0, &d, 0, nullptr, &r);
  return r;
}
