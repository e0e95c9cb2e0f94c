#pragma once
// A swap chain of its own on the renderer's device for an editor's preview panel. One paint is
// Prepare (made or resized for the panel's size, back buffer bound and cleared, the Rendering
// lock taken), the caller's drawing on CommandManager, then Present (which always ends the paint
// and leaves the lock). Main thread only.

#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "render/core/QMT_D3D_Renderer_VkOwners.h"
#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_SurfaceDesc.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"

#include <QPointer>
#include <QWindow>

#include <vulkan/vulkan_core.h>

#include <vector>

class TQMT_D3D_Renderer;

// No ready device (the renderer is not initialised or re-initialises).
constexpr HRESULT QMT_E_EXTRASWAPCHAIN_NODEVICE = int32_t(0x80040402);

class TQMT_ExtraWindowedSwapChain final {
 public:
  TQMT_ExtraWindowedSwapChain(TQMT_D3D_Renderer* Assigned_Renderer, QWindow* AssignedRenderWindow);
  ~TQMT_ExtraWindowedSwapChain();
  TQMT_ExtraWindowedSwapChain(const TQMT_ExtraWindowedSwapChain&) = delete;
  TQMT_ExtraWindowedSwapChain& operator=(const TQMT_ExtraWindowedSwapChain&) = delete;

  // >= 0: the caller holds the renderer's Rendering lock and must call Present once.
  HRESULT Prepare(bool Clear);
  HRESULT Present();
  // Waits for the queue, drops the back-buffer records; FullRelease also the swap chain.
  void ReleaseSwapChain(bool FullRelease);
  // Every instance on Renderer lets go of its device objects (the renderer's device goes next).
  static void ReleaseAllOf(TQMT_D3D_Renderer* Renderer);
  // The panel made a Vulkan window on the renderer's Qt instance; false without surfaces.
  bool EnsureWindowSurface();

  QWindow* RenderWindow() const { return FRenderWindow.data(); }
  TQMT_D3D12_Renderer_CommandManager* CommandManager() const { return FCommandManager; }
  TQMT_Renderer_Surface* CurrentBackbuffer() const { return FCurrentBackbufferPtr; }
  const TQMT_Renderer_Viewport& ViewPort() const { return FViewPort; }
  bool Prepared() const { return FPrepared; }
  bool HasSwapChain() const { return bool(FSwapChain); }
  int32_t BufferCount() const { return int32_t(FSwapChainRenderTargets.size()); }
  // The back buffers' format (RGBA or BGRA, as the surface offers).
  DXGI_FORMAT Format() const { return FFormat; }
  // Swap chains made so far: a resize or a new device makes a new one.
  int32_t Generation() const { return FGeneration; }

 private:
  HRESULT CreateSwapChain(uint32_t Width, uint32_t Height);
  HRESULT WrapImages();
  void DestroyVkSwapChain();
  void DestroySwapChain();
  QSize ClientSize() const;

  TQMT_D3D_Renderer* FRenderer = nullptr;
  QPointer<QWindow> FRenderWindow;
  TVkSwapchainObject FSwapChain;  // with the device it was made on
  VkFormat FVkFormat = VK_FORMAT_UNDEFINED;
  DXGI_FORMAT FFormat = 28;
  VkExtent2D FExtent{0, 0};
  std::vector<VkImage> FImages;
  TVkFenceObject FAcquireFence;
  uint32_t FImageIndex = 0;
  std::vector<TQMT_Renderer_Surface> FSwapChainRenderTargets;
  TQMT_Renderer_Surface* FCurrentBackbufferPtr = nullptr;
  TQMT_D3D12_Renderer_CommandManager* FCommandManager = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FDescriptorHeap_CPU_RTV_Backbuffers = nullptr;
  TQMT_Renderer_Viewport FViewPort{};
  bool FPrepared = false;
  // Taken by Prepare, given back by Present (or a failed Prepare, or the destructor).
  TRenderingLock FRendering;
  bool FWindowWasVisible = false;
  int32_t FGeneration = 0;
};
