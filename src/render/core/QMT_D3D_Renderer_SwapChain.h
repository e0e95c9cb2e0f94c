#pragma once
// A window's swap chain on this backend (the renderer's FDXGI_SwapChain).

#include "render/foundation/QMT_D3D_Renderer_Device.h"

#include <vulkan/vulkan_core.h>

#include <vector>

struct TQMT_D3D_Renderer_SwapChain {
  VkDevice Device = VK_NULL_HANDLE;
  VkSwapchainKHR Swapchain = VK_NULL_HANDLE;
  VkSurfaceKHR Surface = VK_NULL_HANDLE;  // belongs to the window
  VkFormat Format = VK_FORMAT_UNDEFINED;
  DXGI_FORMAT DXGIFormat = 0;
  VkExtent2D Extent{0, 0};
  VkPresentModeKHR PresentMode = VK_PRESENT_MODE_FIFO_KHR;
  std::vector<VkImage> Images;
  // The frame begin acquires with this fence and waits on it: the frame's recordings wait on the
  // CPU for their completion, so the present needs no semaphore.
  VkFence AcquireFence = VK_NULL_HANDLE;
  bool ImageAcquired = false;  // an image is held since the last present
};
