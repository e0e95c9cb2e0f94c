#pragma once
// A window's swap chain on this backend (the renderer's FDXGI_SwapChain).

#include "render/core/QMT_D3D_Renderer_VkOwners.h"
#include "render/foundation/QMT_D3D_Renderer_Device.h"

#include <vulkan/vulkan_core.h>

#include <vector>

class TQMT_D3D12_Renderer_CommandManager;

struct TQMT_D3D_Renderer_SwapChain {
  VkDevice Device = VK_NULL_HANDLE;
  TVkSwapchainObject Swapchain;
  VkSurfaceKHR Surface = VK_NULL_HANDLE;  // belongs to the window
  VkFormat Format = VK_FORMAT_UNDEFINED;
  DXGI_FORMAT DXGIFormat = 0;
  VkExtent2D Extent{0, 0};
  VkPresentModeKHR PresentMode = VK_PRESENT_MODE_FIFO_KHR;
  std::vector<VkImage> Images;
  // The frame begin acquires with this fence and waits on it: the frame's recordings wait on the
  // CPU for their completion, so the present needs no semaphore.
  TVkFenceObject AcquireFence;
  bool ImageAcquired = false;  // an image is held since the last present
  // Acquired, its fence not yet signalled after a bounded wait: the next frame begin waits again.
  bool AcquireWaiting = false;
  uint32_t AcquiredIndex = 0;
};

// A window swap chain's creation record: colour-target images (copies allowed where offered),
// opaque when the surface can, the surface's transform.
VkSwapchainCreateInfoKHR QMT_SwapchainCreateInfo(VkSurfaceKHR Surface, const VkSurfaceCapabilitiesKHR& Caps,
                                                 const VkSurfaceFormatKHR& Format, VkExtent2D Extent,
                                                 uint32_t MinImageCount, VkPresentModeKHR PresentMode);
// Records the move of a swap-chain image into the layout the presentation engine reads; the
// tracked state (PRESENT, the general layout here) stays as the toolbox knows it.
void QMT_SwapchainImageToPresentLayout(TQMT_D3D12_Renderer_CommandManager* M, VkImage Image);
