// The presentation target: a window's swap chain or, without a window, a ring of offscreen
// images; leaving full screen; and the first forms of the set-up steps that the head layout and
// frame composition fill in.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "render/core/QMT_D3D_Renderer_SwapChain.h"

#include "core/Globale_Definitionen_Clock.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <QVulkanInstance>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

// Builds and tears down the images that finished frames go to, using Vulkan behind Direct3D-style
// names. D3D12_SwapChain_Setup places and measures the window, then
// D3D12_SwapChain_CreateForWindow makes the swap chain; D3D12_SwapChain_WrapImages or
// D3D12_SwapChain_CreateOffscreenRing fills FD3D12_SwapChainRenderTargets under its lock. Teardown
// has to run the other way round: render-target records, swap chain, window surface, then the
// factory with its instance. FRenderWindow, FWindowSurfaceUnavailable and FDXGI_SwapChain together
// tell which kind of target is in use. The remaining methods keep a sorted list of object
// references and match the antialiasing modes with the device.
std::atomic<bool> QMT_PresentationWatchdog_LastBringToFrontOK{true};

// The size is at least 1 x 1 with a window, because a minimised window can report 0 and Vulkan
// accepts no image of zero width or height. Without a window the current display mode gives the
// size of the offscreen images.
void TQMT_D3D_Renderer::D3D12_UpdateRenderWindowClientSize() {
  if (FRenderWindow) {
    FRenderWindowClientWidth = std::max(1, FRenderWindow.PixelWidth());
    FRenderWindowClientHeight = std::max(1, FRenderWindow.PixelHeight());
  } else {
    FRenderWindowClientWidth = FCurrent_DisplayMode_Width;
    FRenderWindowClientHeight = FCurrent_DisplayMode_Height;
  }
}

// False in one case: a window is set, its platform can give it a surface, and no swap chain has
// been made yet. Both offscreen cases count as a target.
bool TQMT_D3D_Renderer::HasPresentationTarget() const {
  return !FRenderWindow || FWindowSurfaceUnavailable || FDXGI_SwapChain != nullptr;
}

HRESULT TQMT_D3D_Renderer::D3D12_SwapChain_Setup() {
  // Without a window the offscreen ring of D3D12_SwapChainRenderTargets_Create stands in.
  if (!FRenderWindow) return S_OK;
  // The window takes its place first, so the swap chain is made at its final size.
  const QSize before = FRenderWindow->size();
  Renderer_PlaceOutputWindow();
  // D3D12_SwapChain_CreateForWindow keeps an existing swap chain and returns S_FALSE, so one made
  // for the former size has to go before it is called.
  if (FDXGI_SwapChain && FRenderWindow->size() != before) ReleaseSwapChain();
  D3D12_UpdateRenderWindowClientSize();
  // Cleared before each attempt, so a window that once had to use the ring gets a new chance at a
  // real surface.
  FWindowSurfaceUnavailable = false;
  const HRESULT hr = D3D12_SwapChain_CreateForWindow();
  // E_NOTIMPL is the one failure turned into success here; E_FAIL, as for a closed window, goes
  // back to the caller.
  if (hr == E_NOTIMPL) {
    // A platform without window surfaces (offscreen, servers) still renders: into the ring.
    RendererLog(QStringLiteral("Renderer_Initialize: no window surface on this platform, offscreen images stand in"));
    FWindowSurfaceUnavailable = true;
    return S_OK;
  }
  return hr;
}

// Moves the top-level window to the selected borderless rectangle, or puts it back where it stood
// before. The first placement saves geometry and flags, FBorderlessPlaced marks that they are
// held, and the way back uses them once.
void TQMT_D3D_Renderer::Renderer_PlaceOutputWindow() {
  if (!FRenderWindow) return;
  // An embedded render window is placed through the window that holds it.
  QWindow* w = FRenderWindow.data();
  while (w->parent() != nullptr) w = w->parent();
  TQMT_D3D_Renderer_FullscreenModeListItem* item = nullptr;
  // Nothing chosen yet (no stored mode): full screen takes the list's first, the default.
  if (FFullscreen && !GetFullscreenModes_Selected(item) && !FFullscreenModeList.empty()) FFullscreenMode_Index = 0;
  if (FFullscreen && GetFullscreenModes_Selected(item)) {
    if (item->IsExclusiveFullscreen()) {
      // No output is listed on this backend: exclusive full screen falls back to windowed.
      RendererLogMessage(QStringLiteral("Renderer_Initialize: Fullscreen mode [") + item->FDescription +
                             QStringLiteral("] not available: No output on used device! Falling back to windowed mode"),
                         true, false, QString());
      FFullscreen = false;
      // The engine and the user interface follow: the output is windowed now.
      if (IQMT_RendererVisualEngine* engine = FVisualEngine.load()) engine->FullScreenFellBackToWindowed();
    } else {
      const D3D12_RECT r = item->GetRect(*this);
      // Kept with the mode so that the way back can compare the window's geometry with the place
      // it was given.
      item->FBorderlessFullscreen_Rect = r;
      // Saved on the first placement only. A second one, such as a change from one borderless mode
      // to another, would otherwise store the borderless geometry as the windowed one.
      if (!FBorderlessPlaced) {
        FWindowedGeometry = w->geometry();
        FWindowedFlags = w->flags();
      }
      FBorderlessPlaced = true;
      w->setFlags(w->flags() | Qt::FramelessWindowHint);
      w->setWindowStates(Qt::WindowNoState);
      // QRect takes a width and a height, the mode's rectangle holds edges: left 1920, right 3840
      // becomes x 1920, width 1920.
      w->setGeometry(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
      w->raise();
      return;
    }
  }
  // Reached when full screen is off, when no mode is selected, and after the fallback from an
  // exclusive mode, so a window placed earlier is given back in these cases too.
  if (FBorderlessPlaced) {
    FBorderlessPlaced = false;
    // Only a window still standing where it was put goes back; one its owner has restored
    // already (maximised, or moved back) keeps that state.
    bool placedStill = !(w->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    if (placedStill && GetFullscreenModes_Selected(item)) {
      const D3D12_RECT& r = item->FBorderlessFullscreen_Rect;
      // By its place alone: the form sets its own flags again from its widget's, which never
      // had the borderless one.
      placedStill = w->geometry() == QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (placedStill) {
      w->setFlags(FWindowedFlags);
      w->setGeometry(FWindowedGeometry);
    }
  }
}

HRESULT TQMT_D3D_Renderer::CheckDisableFullscreenState() {
  // Exclusive full screen has no counterpart on this backend: a swap chain is never in it.
  return FDXGI_SwapChain ? S_OK : S_FALSE;
}

// S_FALSE tells that no swap chain existed; the render-target records are released in either case,
// since the offscreen ring uses the same list.
HRESULT TQMT_D3D_Renderer::ReleaseSwapChain() {
  CheckDisableFullscreenState();
  // The records view images that belong to the swap chain, so they go first.
  D3D12_SwapChainRenderTargets_Release();
  if (!FDXGI_SwapChain) return S_FALSE;
  D3D12_SwapChain_Destroy();
  return S_OK;
}

// A null window, or one that is not the current output window, changes nothing, so a window that
// has already been replaced can be detached late without harm to its successor.
void TQMT_D3D_Renderer::DetachRenderWindow(QWindow* Window) {
  if (!Window || FRenderWindow.data() != Window) return;
  // Let go between two frames.
  {
    const TRenderingLock rendering(this, INFINITE);
    FRenderWindow = nullptr;
  }
  // The swap chain stays until the next initialisation, which presents into the window that
  // comes next (a re-initialisation asked for here could release it while a present is queued).
}

// Makes FDXGI_BackbufferCount ordinary render targets of the client size, so that later steps find
// the same list they would get from a swap chain. The first failure ends the loop and leaves the
// images made before it in the list.
HRESULT TQMT_D3D_Renderer::D3D12_SwapChain_CreateOffscreenRing() {
  // The index is clamped into the list: with three formats, 7 picks the last and -1 the first. An
  // empty list has no valid index and takes the fixed format.
  const DXGI_FORMAT format =
      FDXGI_SwapchainFormatList.empty() ? DXGI_FORMAT(28)
                                        : FDXGI_SwapchainFormatList[size_t(std::clamp<int32_t>(
                                              FDXGI_SwapchainFormatUsed_Index, 0, int32_t(FDXGI_SwapchainFormatList.size()) - 1))];
  std::scoped_lock lock(FD3D12_SwapChainRenderTargets_CS);
  // A negative count becomes 0 before the cast; as size_t it would turn into a huge size.
  FD3D12_SwapChainRenderTargets.resize(size_t(std::max(FDXGI_BackbufferCount, 0)));
  for (int32_t i = 0; i < FDXGI_BackbufferCount; ++i) {
    TQMT_Renderer_Surface& s = FD3D12_SwapChainRenderTargets[size_t(i)];
    const HRESULT hr = CreateNewRenderTarget(QStringLiteral("FD3D12_SwapChainRenderTargets[%1]").arg(i),
                                             uint32_t(FRenderWindowClientWidth), uint32_t(FRenderWindowClientHeight),
                                             format, FDXGI_SampleDesc_NoMSAA, s, nullptr,
                                             FD3D12_DescriptorHeap_CPU_RTV_Backbuffers);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

namespace {

// FIFO is the one mode Vulkan requires every presentable surface to offer, so it needs no search
// and also serves as the last resort. Without VSync, a surface offering FIFO and MAILBOX gets
// MAILBOX, one that also has IMMEDIATE gets IMMEDIATE.
VkPresentModeKHR ChoosePresentMode(bool VSync, const std::vector<VkPresentModeKHR>& Offered) {
  if (VSync) return VK_PRESENT_MODE_FIFO_KHR;
  for (VkPresentModeKHR m : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR})
    if (std::find(Offered.begin(), Offered.end(), m) != Offered.end()) return m;
  return VK_PRESENT_MODE_FIFO_KHR;
}

}  // namespace

VkSwapchainCreateInfoKHR QMT_SwapchainCreateInfo(VkSurfaceKHR Surface, const VkSurfaceCapabilitiesKHR& Caps,
                                                 const VkSurfaceFormatKHR& Format, VkExtent2D Extent,
                                                 uint32_t MinImageCount, VkPresentModeKHR PresentMode) {
  VkSwapchainCreateInfoKHR ci{};
  ci.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
  ci.surface = Surface;
  ci.minImageCount = MinImageCount;
  ci.imageFormat = Format.format;
  ci.imageColorSpace = Format.colorSpace;
  ci.imageExtent = Extent;
  ci.imageArrayLayers = 1;
  // Rendering needs the colour attachment use, which Vulkan guarantees for surfaces. The copy uses
  // are masked with what the surface supports, because asking for an unsupported one makes the
  // creation invalid.
  ci.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                  (Caps.supportedUsageFlags & (VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT));
  ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  ci.preTransform = Caps.currentTransform;
  // Without opaque support the lowest supported bit is taken, since exactly one may be set: x & -x
  // keeps the lowest one, so a mask of binary 1010 gives 0010.
  ci.compositeAlpha = (Caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                          ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                          : VkCompositeAlphaFlagBitsKHR(Caps.supportedCompositeAlpha & -Caps.supportedCompositeAlpha);
  ci.presentMode = PresentMode;
  ci.clipped = VK_TRUE;
  return ci;
}

// Has to be recorded after the last drawing or copy into the image, which must be in the general
// layout at that point, and before its present.
void QMT_SwapchainImageToPresentLayout(TQMT_D3D12_Renderer_CommandManager* M, VkImage Image) {
  VkImageMemoryBarrier2 b{};
  b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
  // Waits for all earlier work and makes its writes available. The destination access mask stays
  // 0, because the present itself makes the image visible to the presentation engine.
  b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.oldLayout = VK_IMAGE_LAYOUT_GENERAL;
  b.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = Image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  M->CommandList()->ResourceBarrier(&b, nullptr);
}

// The surface's limits win over the wish, and a maximum of 0 means no upper limit in Vulkan.
// Wanted 2 with a minimum of 3 gives 3; wanted 3 with a maximum of 2 gives 2; wanted 3 with limits
// 2 and 0 stays 3.
uint32_t TQMT_D3D_Renderer::SwapChainImageCount(uint32_t Wanted, uint32_t SurfaceMin, uint32_t SurfaceMax) {
  uint32_t n = std::max(Wanted, SurfaceMin);
  if (SurfaceMax > 0) n = std::min(n, SurfaceMax);
  return n;
}

// Returns S_FALSE when a swap chain exists already, E_NOTIMPL when the platform has no window
// surfaces, which sends D3D12_SwapChain_Setup to the ring, and E_FAIL when this window or its
// surface cannot be used. FDXGI_SwapChain is set at the very end, so a failed attempt leaves it
// null.
HRESULT TQMT_D3D_Renderer::D3D12_SwapChain_CreateForWindow() {
  if (FDXGI_SwapChain) return S_FALSE;
  const QString check = QStringLiteral("Renderer_Initialize: CreateSwapChainForHwnd()");
  if (!FDXGI_Factory || !FDXGI_Factory->SurfaceExtensions || !FD3D12_Device->SwapchainExtension) {
    RendererLog(check + QStringLiteral(": no window surfaces on this platform"));
    return E_NOTIMPL;
  }
  if (!FQtVulkanInstance) {
    auto q = std::make_unique<QVulkanInstance>();
    // Qt wraps the factory's existing instance instead of making its own, because surface, device
    // and swap chain have to come from the same VkInstance.
    q->setVkInstance(FDXGI_Factory->Instance);
    if (!q->create()) {
      RendererLog(check + QStringLiteral(": QVulkanInstance.create failed"));
      return E_NOTIMPL;
    }
    FQtVulkanInstance = std::move(q);
  }
  QWindow* w = FRenderWindow.data();
  if (!w) {
    // The output window was closed while a frame was on its way.
    RendererLog(check + QStringLiteral(": the window is gone"));
    return E_FAIL;
  }
  // Qt applies surface type and Vulkan instance when it creates the native window, so a window
  // made for something else has to be destroyed and created again. One that already fits keeps its
  // native window and surface.
  if (w->vulkanInstance() != FQtVulkanInstance.get() || w->surfaceType() != QSurface::VulkanSurface) {
    // Read before destroy(), which hides the window. The flag carries the same knowledge over from
    // DXGI_ReleaseFactory, where the window was hidden earlier, and is used up here.
    const bool visible = w->isVisible() || FRenderWindowHiddenByFactoryRelease;
    FRenderWindowHiddenByFactoryRelease = false;
    if (w->handle()) w->destroy();
    w->setSurfaceType(QSurface::VulkanSurface);
    w->setVulkanInstance(FQtVulkanInstance.get());
    w->create();
    if (visible) w->show();
  }
  if (!w->handle()) w->create();
  const VkSurfaceKHR surface = QVulkanInstance::surfaceForWindow(w);
  if (!surface) {
    RendererLog(check + QStringLiteral(": the window has no surface"));
    return E_FAIL;
  }
  const VkPhysicalDevice pd = FD3D12_Device->PhysicalDevice;
  VkBool32 present = VK_FALSE;
  // Presenting is a property of queue family and surface together, so a queue that can draw may
  // still be unable to present to this window.
  vkGetPhysicalDeviceSurfaceSupportKHR(pd, FD3D12_Device->QueueFamilyIndex, surface, &present);
  if (!present) {
    RendererLog(check + QStringLiteral(": the queue cannot present to the window"));
    return E_FAIL;
  }
  VkSurfaceCapabilitiesKHR caps{};
  DXCheckResult(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(pd, surface, &caps), false, true,
                QStringLiteral("Renderer_Initialize: DXGI_SwapChain.GetDesc()"));
  // The lists are read in two calls, the first for the count and the second for the entries. The
  // same n serves formats, present modes and later the images, so each vector is sized before the
  // next query overwrites it.
  uint32_t n = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(pd, surface, &n, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(n);
  vkGetPhysicalDeviceSurfaceFormatsKHR(pd, surface, &n, formats.data());
  vkGetPhysicalDeviceSurfacePresentModesKHR(pd, surface, &n, nullptr);
  std::vector<VkPresentModeKHR> modes(n);
  vkGetPhysicalDeviceSurfacePresentModesKHR(pd, surface, &n, modes.data());
  if (formats.empty()) {
    RendererLog(check + QStringLiteral(": the surface offers no format"));
    return E_FAIL;
  }
  // Held by a unique_ptr until the end, so each early return frees the half-filled record.
  auto sc = std::make_unique<TQMT_D3D_Renderer_SwapChain>();
  sc->Device = FD3D12_Device->Device;
  sc->Surface = surface;
  // The wanted swap-chain format when the surface offers it, else the surface's first one.
  const DXGI_FORMAT wanted =
      FDXGI_SwapchainFormatList.empty() ? DXGI_FORMAT(28)
                                        : FDXGI_SwapchainFormatList[size_t(std::clamp<int32_t>(
                                              FDXGI_SwapchainFormatUsed_Index, 0, int32_t(FDXGI_SwapchainFormatList.size()) - 1))];
  // The wanted format, else the first of the usual back-buffer formats the surface offers.
  VkSurfaceFormatKHR chosen{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
  // The outer loop runs over the renderer's preferences, so their order decides and not the
  // surface's. If 24 is wanted and the surface offers the counterparts of 28 and 87 only, 87 is
  // taken. The DXGI and Vulkan names of the format are stored together, since the render-target
  // records need both.
  for (DXGI_FORMAT candidate : {wanted, DXGI_FORMAT(87), DXGI_FORMAT(28), DXGI_FORMAT(24), DXGI_FORMAT(91),
                                DXGI_FORMAT(29)}) {
    for (const VkSurfaceFormatKHR& f : formats)
      if (f.format == DXGI_FormatToVulkan(candidate)) {
        chosen = f;
        sc->DXGIFormat = candidate;
        break;
      }
    if (chosen.format != VK_FORMAT_UNDEFINED) break;
  }
  if (chosen.format == VK_FORMAT_UNDEFINED) {
    RendererLog(check + QStringLiteral(": the surface offers no back-buffer format of the renderer"));
    return E_FAIL;
  }
  sc->Format = chosen.format;
  // A width of 0xFFFFFFFF means that the swap chain decides the size, so the client size is used
  // within the surface's limits: 5000 with a maximum of 4096 becomes 4096. Otherwise the surface's
  // own size applies.
  sc->Extent = caps.currentExtent.width != 0xFFFFFFFFu
                   ? caps.currentExtent
                   : VkExtent2D{std::clamp(uint32_t(FRenderWindowClientWidth), caps.minImageExtent.width, caps.maxImageExtent.width),
                                std::clamp(uint32_t(FRenderWindowClientHeight), caps.minImageExtent.height,
                                           caps.maxImageExtent.height)};
  sc->PresentMode = ChoosePresentMode(FVSync, modes);
  VkSwapchainCreateInfoKHR ci =
      QMT_SwapchainCreateInfo(surface, caps, chosen, sc->Extent,
                              SwapChainImageCount(uint32_t(FTriplebuffering ? 3 : 2), caps.minImageCount, caps.maxImageCount),
                              sc->PresentMode);
  VkSwapchainKHR made = VK_NULL_HANDLE;
  DXCheckResult(vkCreateSwapchainKHR(sc->Device, &ci, nullptr, &made), false, true, check, true);
  sc->Swapchain.Adopt(sc->Device, made);
  // The count asked for is a minimum and the driver may make more, for instance 3 for 2, so the
  // real number is read back and replaces FDXGI_BackbufferCount.
  vkGetSwapchainImagesKHR(sc->Device, made, &n, nullptr);
  sc->Images.resize(n);
  vkGetSwapchainImagesKHR(sc->Device, made, &n, sc->Images.data());
  FDXGI_BackbufferCount = int32_t(n);
  // The real extent replaces the measured client size, so code that sizes its work by these fields
  // matches the images.
  FRenderWindowClientWidth = int32_t(sc->Extent.width);
  FRenderWindowClientHeight = int32_t(sc->Extent.height);
  FDXGI_SwapChain = sc.release();
  return S_OK;
}

// Needs an existing swap chain, as FDXGI_SwapChain is used without a test. Each image gets a
// surface record with the same index, so the index acquired from the swap chain also selects the
// record.
HRESULT TQMT_D3D_Renderer::D3D12_SwapChain_WrapImages() {
  TQMT_D3D_Renderer_SwapChain& sc = *FDXGI_SwapChain;
  std::scoped_lock lock(FD3D12_SwapChainRenderTargets_CS);
  FD3D12_SwapChainRenderTargets.resize(sc.Images.size());
  for (size_t i = 0; i < sc.Images.size(); ++i) {
    TQMT_Renderer_Surface& s = FD3D12_SwapChainRenderTargets[i];
    s.CheckInit();
    s.DebugName = QStringLiteral("Surface[FD3D12_SwapChainRenderTargets[%1]]").arg(i);
    TQMT_Renderer_D3D12_Resource* w = s.Resource();
    const D3D12_RESOURCE_DESC desc = D3D12_Texture2DResourceDesc(sc.Extent.width, sc.Extent.height, sc.DXGIFormat, 1,
                                                                 D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, {1, 0});
    // The swap chain owns the image; the record only views it.
    auto* res = new ID3D12Resource(sc.Device, VK_NULL_HANDLE, sc.Images[i], VK_NULL_HANDLE, false);
    res->OwnsHandles = false;
    res->Desc = desc;
    res->ImageFormat = sc.Format;
    // Vulkan hands out swap-chain images in the undefined layout, so the first transition must not
    // assume the layout that the tracked PRESENT state stands for.
    res->InitialLayoutUndefined = true;
    res->HeapProperties.Type = D3D12_HEAP_TYPE_DEFAULT;
    res->Name = s.DebugName + QStringLiteral("[GPU]");
    w->GPUResource = res;
    w->GPUResource_Desc = desc;
    w->GPUResource_State = D3D12_RESOURCE_STATE_PRESENT;
    w->GPUResource_GetDesc();
    // The descriptor has to exist before CreateRenderTargetView below writes the view into it.
    if (!s.CheckSetDescriptorHandle_RTV(FD3D12_DescriptorHeap_CPU_RTV_Backbuffers, true)) return E_OUTOFMEMORY;
    s.RTViewDesc12.Format = sc.DXGIFormat;
    s.RTViewDesc12.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
    FD3D12_Device->CreateRenderTargetView(res, s.RTVDescriptorHandle12);
  }
  return S_OK;
}

// Does nothing without a swap chain. The member is cleared first and the record lives on in a
// local owner until the method ends, after the release list has been emptied. The wait for a
// pending acquire is limited to 1000 x 1000 x 1000 ns, one second.
void TQMT_D3D_Renderer::D3D12_SwapChain_Destroy() {
  const std::unique_ptr<TQMT_D3D_Renderer_SwapChain> sc(std::exchange(FDXGI_SwapChain, nullptr));
  if (!sc) return;
  // The images' views go before the images (with the deferred list, once the GPU is idle); the
  // record's owners then free its fence and swap chain.
  vkDeviceWaitIdle(sc->Device);
  // A fence still to be signalled by an acquire is not freed under it.
  if (sc->AcquireWaiting)
    vkWaitForFences(sc->Device, 1, sc->AcquireFence.Address(), VK_TRUE, 1000ull * 1000 * 1000);
  if (FInterfacesToReleaseList) FInterfacesToReleaseList->ReleaseAllAndClear();
}

// Vulkan wants a swap chain destroyed before its surface, so the swap chain has to be gone before
// this runs.
void TQMT_D3D_Renderer::DXGI_ReleaseFactory() {
  // The window's surface was made on the factory's instance: the platform window goes first.
  if (FRenderWindow && FQtVulkanInstance && FRenderWindow->vulkanInstance() == FQtVulkanInstance.get()) {
    // Shown again with its next swap chain.
    FRenderWindowHiddenByFactoryRelease = FRenderWindow->isVisible();
    FRenderWindow->destroy();
    FRenderWindow->setVulkanInstance(nullptr);
  }
  // This object only wraps the factory's instance, so it goes before the factory does.
  FQtVulkanInstance.reset();
  FDXGI_Factory.reset();
}

// -1 stands for no swap chain; it cannot be mistaken for a mode, as the Vulkan values start at 0.
int32_t TQMT_D3D_Renderer::SwapChainPresentMode() const { return FDXGI_SwapChain ? int32_t(FDXGI_SwapChain->PresentMode) : -1; }

// ---------------------------------------------------------------- first forms

void TQMT_D3D_Renderer::ReloadObjects() {}

bool TQMT_D3D_Renderer::ActuallyUsingMultiheadMode() const {
  return FUseMultiheadMode && (FFullscreen || FWindowedMultihead);
}

void TQMT_D3D_Renderer::SetFullScreen(bool Value) {
  if (Value == FFullscreen) return;
  FFullscreen = Value;
  // During an initialisation, or before the first one, the value is only stored. Otherwise the
  // switch takes effect through a re-initialisation, where Renderer_PlaceOutputWindow reads it.
  if (FRenderer_Initialized && FRenderer_Initializing == 0)
    ForceReInitialize(Value ? QStringLiteral("Switching to fullscreen mode") : QStringLiteral("Switching to windowed mode"),
                      false, false, false, 0);
}

// ---------------------------------------------------------------- object references

namespace {
auto ReferenceLess = [](const std::pair<QString, TQMT_D3D_Object*>& a, const QString& b) { return a.first < b; };
}  // namespace

// Keeps the list sorted by identifier, which the binary search relies on: with A and C present, B
// goes between them. The list holds plain pointers. The identifier is fetched before the lock, so
// no method of the object runs under it.
void TQMT_D3D_Renderer::AddObjectReference(TQMT_D3D_Object* Object) {
  if (!Object) return;
  const QString id = Object->ReferenceIDString();
  std::scoped_lock lock(References_CS);
  auto it = std::lower_bound(References.begin(), References.end(), id, ReferenceLess);
  if (it != References.end() && it->first == id) return;  // the first object keeps the entry
  References.insert(it, {id, Object});
}

int32_t TQMT_D3D_Renderer::GetObjectReferenceCount() {
  std::scoped_lock lock(References_CS);
  return int32_t(References.size());
}

// An index outside the list gives null, so a loop over GetObjectReferenceCount copes with a list
// that shrinks between the two calls. An insertion can shift the indices.
TQMT_D3D_Object* TQMT_D3D_Renderer::GetObjectReference(int32_t Index) {
  std::scoped_lock lock(References_CS);
  return Index >= 0 && size_t(Index) < References.size() ? References[size_t(Index)].second : nullptr;
}

HRESULT TQMT_D3D_Renderer::RenderMeshNormals(void*, void*, void*, float) { return S_FALSE; }

// ---------------------------------------------------------------- antialiasing modes of the device

bool TQMT_D3D_Renderer::CheckAvailableAntialiasingModes() {
  // Starts from the fixed table each time, so no availability found on a former device is left
  // over.
  FAntialiasingModes = QMT_Renderer_AntialiasingModes;
  // DLSS needs the NGX runtime, which this machine does not have.
  for (TQMT_Renderer_AntialiasingMode& m : FAntialiasingModes) {
    bool ok = false;
    if (m._Type == ast_None) {
      ok = true;
    } else if (m._Type == ast_MSAA) {
      // Count and quality both have to match a supported entry: a mode with 4 samples and quality
      // 0 is not made available by an entry with 4 and 1.
      for (const DXGI_SAMPLE_DESC& d : FDXGI_SampleDescS_MSAA_Supported)
        ok |= d.Count == m.MSAA_SampleDesc.Count && d.Quality == m.MSAA_SampleDesc.Quality;
    }
    m.Available = m.Visible = ok;
  }
  return AntialiasingModeSettings_Wanted_Activate();
}

// Compares the wanted settings with those last taken over. True means that MSAA or DLSS settings
// differ and a re-initialisation has been asked for; an index outside the list gives false.
bool TQMT_D3D_Renderer::AntialiasingModeSettings_Wanted_Activate() {
  // The destructor copies wanted to used on each way out, after the comparisons below have seen
  // the old values. A change is thus reported once, and a new return needs no copy of its own.
  struct TCopy {
    TQMT_D3D_Renderer* R;
    ~TCopy() { R->FAntialiasingModeSettings_Used = *R->FAntialiasingModeSettings_WantedPtr; }
  } copy{this};
  const int32_t i = FAntialiasingMode_Wanted;
  if (i < 0 || size_t(i) >= FAntialiasingModes.size()) return false;
  const TQMT_Renderer_AntialiasingMode* m = &FAntialiasingModes[size_t(i)];
  if (!m->Available) {
    ForceReInitialize(QStringLiteral("Antialiasing mode wanted[#%1: ").arg(i) + m->Description +
                          QStringLiteral("] not available: Switching OFF"),
                      false, false, false, 0);
    // Entry 0 exists here, because the index has just been found inside the list.
    FAntialiasingMode_Wanted = 0;
    m = &FAntialiasingModes[0];
  }
  const TQMT_Renderer_AntialiasingMode& w = *FAntialiasingModeSettings_WantedPtr;
  const TQMT_Renderer_AntialiasingMode& u = FAntialiasingModeSettings_Used;
  if (m->TypeIsMSAA() && (w.MSAA_SampleDesc.Count != u.MSAA_SampleDesc.Count ||
                          w.MSAA_SampleDesc.Quality != u.MSAA_SampleDesc.Quality)) {
    ForceReInitialize(QStringLiteral("MSAA mode changed"), false, false, false, 0);
    return true;
  }
  const TQMT_Renderer_DLSS_Settings& wd = w.DLSS_Settings;
  const TQMT_Renderer_DLSS_Settings& ud = u.DLSS_Settings;
  if (m->TypeIsDLSS() && (wd.InputScaling != ud.InputScaling || wd.ContentIsHDR != ud.ContentIsHDR ||
                          wd.DepthInverted != ud.DepthInverted || wd.EnableSharpening != ud.EnableSharpening ||
                          wd.EnableAutoExposure != ud.EnableAutoExposure)) {
    ForceReInitialize(QStringLiteral("DLSS settings changed"), false, false, false, 0);
    return true;
  }
  return false;
}
