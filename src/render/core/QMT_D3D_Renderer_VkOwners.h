#pragma once
// Owners of one Vulkan device object each: adopted with the device it was made on, destroyed
// with that device in Reset or the destructor. Copy deleted, a move hands the object on;
// explicit operator bool for "made".

#include <vulkan/vulkan_core.h>

#include <utility>

template <class THandle, void (*Destroy)(VkDevice, THandle, const VkAllocationCallbacks*)>
class TVkDeviceObject {
 public:
  TVkDeviceObject() = default;
  ~TVkDeviceObject() { Reset(); }
  TVkDeviceObject(const TVkDeviceObject&) = delete;
  TVkDeviceObject& operator=(const TVkDeviceObject&) = delete;
  TVkDeviceObject(TVkDeviceObject&& Other) noexcept
      : FDevice(std::exchange(Other.FDevice, VK_NULL_HANDLE)), FHandle(std::exchange(Other.FHandle, VK_NULL_HANDLE)) {}
  TVkDeviceObject& operator=(TVkDeviceObject&& Other) noexcept {
    if (this != &Other) {
      Reset();
      FDevice = std::exchange(Other.FDevice, VK_NULL_HANDLE);
      FHandle = std::exchange(Other.FHandle, VK_NULL_HANDLE);
    }
    return *this;
  }

  // Takes Handle, made on Device; the object held before is destroyed first.
  void Adopt(VkDevice Device, THandle Handle) {
    Reset();
    FDevice = Device;
    FHandle = Handle;
  }
  void Reset() {
    if (FHandle != VK_NULL_HANDLE) Destroy(FDevice, FHandle, nullptr);
    FHandle = VK_NULL_HANDLE;
    FDevice = VK_NULL_HANDLE;
  }
  THandle Get() const { return FHandle; }
  // For the calls that take an array of one.
  const THandle* Address() const { return &FHandle; }
  // The device it was made on (VK_NULL_HANDLE when empty).
  VkDevice Device() const { return FDevice; }
  explicit operator bool() const { return FHandle != VK_NULL_HANDLE; }

 private:
  VkDevice FDevice = VK_NULL_HANDLE;
  THandle FHandle = VK_NULL_HANDLE;
};

using TVkSwapchainObject = TVkDeviceObject<VkSwapchainKHR, &vkDestroySwapchainKHR>;
using TVkFenceObject = TVkDeviceObject<VkFence, &vkDestroyFence>;
