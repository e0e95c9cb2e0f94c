// The editors' preview swap chain: a Vulkan swap chain on the preview panel's surface, made on
// the renderer's device and its adopted Qt Vulkan instance, recorded on a command manager of its
// own and kept apart from the renderer's frames by the Rendering lock.
#include "multihead/QMT_ExtraWindowedSwapChain.h"

#include "render/core/QMT_D3D12_VkDevice.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_SwapChain.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <QThread>
#include <QVulkanInstance>

#include <algorithm>
#include <mutex>

namespace {

// Gives a preview panel its own swap chain and command list, with one paint open at a time.
// Prepare takes the Rendering lock, makes or remakes the swap chain to fit the panel, acquires an
// image and leaves a command list recording on it, cleared. The views are drawn into that list,
// then Present submits it, shows the image and lets go of the lock. The lock is held between the
// two calls, so a successful Prepare must be followed by Present, while a failed one releases it
// itself.
const QString cPrepare = QStringLiteral("TQMT_ExtraWindowedSwapChain.Prepare");

// The instances alive, so a renderer that drops its device can take theirs first.
std::mutex g_Instances_CS;
// Plain pointers that own nothing. The constructor adds an instance and the destructor takes it
// out, both under the mutex.
std::vector<TQMT_ExtraWindowedSwapChain*> g_Instances;

void Log(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("Global")); }

}  // namespace

// Makes nothing on the panel yet: window surface and swap chain wait for the first Prepare.
// Without a renderer or its RTV master heap the descriptor range stays null, and Prepare fails on
// that later.
TQMT_ExtraWindowedSwapChain::TQMT_ExtraWindowedSwapChain(TQMT_D3D_Renderer* Assigned_Renderer,
                                                         QWindow* AssignedRenderWindow)
    : FRenderer(Assigned_Renderer), FRenderWindow(AssignedRenderWindow) {
  FCommandManager = new TQMT_D3D12_Renderer_CommandManager;
  if (FRenderer && FRenderer->FD3D12_DescriptorHeap_CPU_RTV_Master)
    FDescriptorHeap_CPU_RTV_Backbuffers = new TQMT_Renderer_D3D12_DescriptorHeapSlave(
        QStringLiteral("TQMT_ExtraWindowedSwapChain.FDescriptorHeap_CPU_RTV_Backbuffers"),
        FRenderer->FD3D12_DescriptorHeap_CPU_RTV_Master);
  FViewPort.Init(0, 0, 1, 1, 0, 1);
  // Entered as the last step, so ReleaseAllOf cannot meet an instance whose members are still
  // being set up.
  std::scoped_lock lock(g_Instances_CS);
  g_Instances.push_back(this);
}

TQMT_ExtraWindowedSwapChain::~TQMT_ExtraWindowedSwapChain() {
  {
    // Taken off the list before anything is freed, so ReleaseAllOf on another thread cannot reach
    // a half-destroyed instance. The inner scope drops the mutex before the slow waits below.
    std::scoped_lock lock(g_Instances_CS);
    g_Instances.erase(std::remove(g_Instances.begin(), g_Instances.end(), this), g_Instances.end());
  }
  // Lets go of the Rendering lock if a paint was prepared but never presented.
  FRendering.Release();
  // Must come before the two members below are freed: it flushes through the command manager, and
  // the render targets have their views in the descriptor range.
  ReleaseSwapChain(true);
  FreeAndNilLogged(FDescriptorHeap_CPU_RTV_Backbuffers);
  if (FCommandManager && FCommandManager->IsNotNil()) FCommandManager->SetToNil();
  FreeAndNilLogged(FCommandManager);
}

// To be called while the renderer's device still exists, since the release waits on that device.
// The instances themselves live on, and the next Prepare initialises their command manager and
// descriptor range again.
void TQMT_ExtraWindowedSwapChain::ReleaseAllOf(TQMT_D3D_Renderer* Renderer) {
  // Held for the whole loop, so no instance can finish its destructor while it is being released
  // here.
  std::scoped_lock lock(g_Instances_CS);
  for (TQMT_ExtraWindowedSwapChain* s : g_Instances)
    if (s->FRenderer == Renderer) {
      s->ReleaseSwapChain(true);
      // The command pools and the descriptor range belong to the device too.
      if (s->FCommandManager->IsNotNil()) s->FCommandManager->SetToNil();
      if (s->FDescriptorHeap_CPU_RTV_Backbuffers) s->FDescriptorHeap_CPU_RTV_Backbuffers->SetToNil();
    }
}

QSize TQMT_ExtraWindowedSwapChain::ClientSize() const {
  QWindow* w = FRenderWindow.data();
  if (!w) return {};
  const qreal dpr = w->devicePixelRatio();
  // Converts to device pixels, which the swap chain is measured in: 800 x 450 at a ratio of 1.25
  // gives 1000 x 562, the half pixel cut off. The minimum of 1 keeps a collapsed panel from asking
  // for a zero size. A window that is gone gives the invalid default QSize.
  return {std::max(1, int(w->width() * dpr)), std::max(1, int(w->height() * dpr))};
}

// Drains the GPU, then drops the wrapped render targets. With FullRelease false the Vulkan swap
// chain and its image list stay, and Prepare either wraps the images again or destroys the chain
// itself.
void TQMT_ExtraWindowedSwapChain::ReleaseSwapChain(bool FullRelease) {
  const VkDevice dev = FSwapChain.Device();
  if (dev) {
    if (FCommandManager && FCommandManager->IsNotNil()) {
      try {
        FCommandManager->CommandQueue_Flush_All();
      } catch (const std::exception& e) {
        Log(QStringLiteral("TQMT_ExtraWindowedSwapChain.ReleaseSwapChain: ") + QString::fromUtf8(e.what()));
      }
    }
    // Views and images may not be destroyed while submitted work still uses them.
    vkDeviceWaitIdle(dev);
  }
  TQMT_D3D12_VkDevice* vk = FRenderer ? FRenderer->FD3D12_Device.get() : nullptr;
  for (TQMT_Renderer_Surface& s : FSwapChainRenderTargets) {
    if (TQMT_Renderer_D3D12_Resource* r = s.Resource()) {
      // The swap chain owns the images; their views go here, before it.
      if (vk && vk->Device == dev && r->GPUResource) vk->ReleaseViewsOf(r->GPUResource);
      r->SetToNil(true);
    }
    s.SetToNil();
  }
  FSwapChainRenderTargets.clear();
  // It pointed into the vector just cleared.
  FCurrentBackbufferPtr = nullptr;
  if (FullRelease) DestroySwapChain();
}

// Leaves the window and its surface alone, so a resize can build a new chain on them. The image
// handles belong to the swap chain and are only forgotten, not destroyed; their views have to be
// gone already.
void TQMT_ExtraWindowedSwapChain::DestroyVkSwapChain() {
  FAcquireFence.Reset();
  FSwapChain.Reset();
  FImages.clear();
}

void TQMT_ExtraWindowedSwapChain::DestroySwapChain() {
  DestroyVkSwapChain();
  // The surface is of the renderer's Qt instance, which goes with its factory: the panel's
  // platform window goes first and is made again on the next paint.
  QWindow* w = FRenderWindow.data();
  // A QWindow may only be handled on the thread it lives on, so a release from another thread
  // leaves it as it is.
  if (w && w->vulkanInstance() && w->thread() == QThread::currentThread()) {
    // Once destroyed the window reads as hidden. Keeping an earlier true means a second release
    // before the next paint does not forget that the panel was showing.
    FWindowWasVisible = FWindowWasVisible || w->isVisible();
    w->destroy();
    // With the instance cleared, EnsureWindowSurface finds a mismatch and rebuilds the platform
    // window.
    w->setVulkanInstance(nullptr);
  }
}

// Brings the panel's window to a state where it can have a Vulkan surface on the renderer's
// instance. True does not promise a surface: a hidden window also returns true, so CreateSwapChain
// asks for the surface itself.
bool TQMT_ExtraWindowedSwapChain::EnsureWindowSurface() {
  QWindow* w = FRenderWindow.data();
  if (!w || !FRenderer || !FRenderer->FD3D12_Device || !FRenderer->FDXGI_Factory || !FRenderer->FDXGI_Factory->SurfaceExtensions ||
      !FRenderer->FD3D12_Device->SwapchainExtension)
    return false;
  if (!FRenderer->FQtVulkanInstance) {
    auto q = std::make_unique<QVulkanInstance>();
    // Set before create(), so Qt adopts the renderer's existing instance rather than making its
    // own. A surface from a different instance could not be used with this device. The wrapper is
    // kept in the renderer and shared by its panels.
    q->setVkInstance(FRenderer->FDXGI_Factory->Instance);
    if (!q->create()) return false;
    FRenderer->FQtVulkanInstance = std::move(q);
  }
  if (w->vulkanInstance() != FRenderer->FQtVulkanInstance.get() || w->surfaceType() != QSurface::VulkanSurface) {
    const bool visible = w->isVisible() || FWindowWasVisible;
    // The platform window is made for one surface type and instance, so it has to go before either
    // is changed.
    if (w->handle()) w->destroy();
    w->setSurfaceType(QSurface::VulkanSurface);
    w->setVulkanInstance(FRenderer->FQtVulkanInstance.get());
    // A window not shown yet is made, with its surface, when its container shows it.
    if (!visible) return true;
    w->create();
    w->show();
  }
  // The remembered visibility has done its work; left set, it could show a panel that was hidden
  // on purpose later.
  FWindowWasVisible = false;
  if (!w->isVisible()) return true;
  if (!w->handle()) w->create();
  return QVulkanInstance::surfaceForWindow(w) != VK_NULL_HANDLE;
}

// Runs through the surface's demands one by one and builds the swap chain, its image list and the
// acquire fence. It expects the previous chain to be gone, as Prepare makes sure by calling it
// only when there is none.
HRESULT TQMT_ExtraWindowedSwapChain::CreateSwapChain(uint32_t Width, uint32_t Height) {
  const QString check = cPrepare + QStringLiteral(": CreateSwapChainForHwnd()");
  if (!EnsureWindowSurface()) {
    Log(check + QStringLiteral(": the panel has no window surface"));
    return E_FAIL;
  }
  TQMT_D3D12_VkDevice& vk = *FRenderer->FD3D12_Device;
  const VkSurfaceKHR surface = QVulkanInstance::surfaceForWindow(FRenderWindow.data());
  if (!surface) {
    Log(check + QStringLiteral(": the panel is not shown"));
    return E_FAIL;
  }
  VkBool32 present = VK_FALSE;
  // Vulkan lets a queue family draw without being able to present to a given surface, so this has
  // to be asked before a swap chain is made.
  vkGetPhysicalDeviceSurfaceSupportKHR(vk.PhysicalDevice, vk.QueueFamilyIndex, surface, &present);
  if (!present) {
    Log(check + QStringLiteral(": the queue cannot present to the panel"));
    return E_FAIL;
  }
  VkSurfaceCapabilitiesKHR caps{};
  if (DXCheckResult(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk.PhysicalDevice, surface, &caps), false, false,
                    check) != VK_SUCCESS)
    return E_FAIL;
  uint32_t n = 0;
  // The first call gives the count and the second fills the array made from it.
  vkGetPhysicalDeviceSurfaceFormatsKHR(vk.PhysicalDevice, surface, &n, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(n);
  vkGetPhysicalDeviceSurfaceFormatsKHR(vk.PhysicalDevice, surface, &n, formats.data());
  // RGBA as the panel wants it, BGRA when that is all the surface offers.
  VkSurfaceFormatKHR chosen{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
  // The outer loop sets the preference: RGBA wins even when the surface lists BGRA first. FFormat
  // is set along with the choice, so the views made in WrapImages match the images.
  for (DXGI_FORMAT candidate : {DXGI_FORMAT(28), DXGI_FORMAT(87)}) {
    for (const VkSurfaceFormatKHR& f : formats)
      if (f.format == DXGI_FormatToVulkan(candidate)) {
        chosen = f;
        FFormat = candidate;
        break;
      }
    if (chosen.format != VK_FORMAT_UNDEFINED) break;
  }
  if (chosen.format == VK_FORMAT_UNDEFINED) {
    Log(check + QStringLiteral(": the surface offers neither RGBA nor BGRA"));
    return E_FAIL;
  }
  FVkFormat = chosen.format;
  // A width of 0xFFFFFFFF means the surface leaves its size to the swap chain; then the panel's
  // size is used within the limits, so 5000 against a maximum of 4096 becomes 4096. Any other
  // value is the surface's real size and is taken as it is.
  FExtent = caps.currentExtent.width != 0xFFFFFFFFu
                ? caps.currentExtent
                : VkExtent2D{std::clamp(Width, caps.minImageExtent.width, caps.maxImageExtent.width),
                             std::clamp(Height, caps.minImageExtent.height, caps.maxImageExtent.height)};
  if (FExtent.width == 0 || FExtent.height == 0) return E_FAIL;  // a minimised panel: nothing to draw
  // FIFO is the one present mode that Vulkan requires wherever presentation is supported, so no
  // query is needed.
  const VkSwapchainCreateInfoKHR ci = QMT_SwapchainCreateInfo(
      surface, caps, chosen, FExtent, TQMT_D3D_Renderer::SwapChainImageCount(2, caps.minImageCount, caps.maxImageCount),
      VK_PRESENT_MODE_FIFO_KHR);
  VkSwapchainKHR sc = VK_NULL_HANDLE;
  if (DXCheckResult(vkCreateSwapchainKHR(vk.Device, &ci, nullptr, &sc), false, false, check) != VK_SUCCESS)
    return E_UNEXPECTED;
  // Adopted at once, so the member already owns the chain if a later step fails.
  FSwapChain.Adopt(vk.Device, sc);
  // The count is asked for again, since the driver may make more images than requested.
  vkGetSwapchainImagesKHR(vk.Device, sc, &n, nullptr);
  FImages.resize(n);
  vkGetSwapchainImagesKHR(vk.Device, sc, &n, FImages.data());
  // No signalled flag: acquiring an image needs an unsignalled fence.
  VkFenceCreateInfo fi{};
  fi.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
  VkFence fence = VK_NULL_HANDLE;
  DXCheckResult(vkCreateFence(vk.Device, &fi, nullptr, &fence), false, false, cPrepare + QStringLiteral(": vkCreateFence"));
  FAcquireFence.Adopt(vk.Device, fence);
  ++FGeneration;
  return FAcquireFence ? S_OK : E_UNEXPECTED;
}

// Puts a resource object and a render target view around each swap chain image, so the renderer
// can draw to it like any other surface. The descriptor range must already be initialised for as
// many entries as there are images.
HRESULT TQMT_ExtraWindowedSwapChain::WrapImages() {
  TQMT_D3D12_VkDevice& vk = *FRenderer->FD3D12_Device;
  FSwapChainRenderTargets.resize(FImages.size());
  for (size_t i = 0; i < FImages.size(); ++i) {
    TQMT_Renderer_Surface& s = FSwapChainRenderTargets[i];
    s.CheckInit();
    s.DebugName = QStringLiteral("TQMT_ExtraWindowedSwapChain.Prepare.SwapChainSurface[%1]").arg(i);
    if (!FImages[i]) {
      Log(QStringLiteral("TQMT_ExtraWindowedSwapChain.Prepare.DXGI_SwapChain.GetBuffer(%1) failed: GPUResource = nil")
              .arg(i));
      return E_UNEXPECTED;
    }
    TQMT_Renderer_D3D12_Resource* w = s.Resource();
    const D3D12_RESOURCE_DESC desc = D3D12_Texture2DResourceDesc(FExtent.width, FExtent.height, FFormat, 1,
                                                                 D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, {1, 0});
    auto* res = new ID3D12Resource(vk.Device, VK_NULL_HANDLE, FImages[i], VK_NULL_HANDLE, false);
    // The image belongs to the swap chain; destroying it through the wrapper would free it a
    // second time.
    res->OwnsHandles = false;
    res->Desc = desc;
    res->ImageFormat = FVkFormat;
    res->InitialLayoutUndefined = true;
    res->HeapProperties.Type = D3D12_HEAP_TYPE_DEFAULT;
    res->Name = s.DebugName;
    w->GPUResource = res;
    w->GPUResource_Desc = desc;
    // The state Present leaves an image in, so the first paint and later ones begin with the same
    // transition.
    w->GPUResource_State = D3D12_RESOURCE_STATE_PRESENT;
    w->GPUResource_GetDesc();
    // The descriptor slot comes first, because the view is written into it just below.
    if (!s.CheckSetDescriptorHandle_RTV(FDescriptorHeap_CPU_RTV_Backbuffers, true)) return E_OUTOFMEMORY;
    s.RTViewDesc12.Format = FFormat;
    s.RTViewDesc12.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
    vk.CreateRenderTargetView(res, s.RTVDescriptorHandle12);
  }
  return S_OK;
}

// Returns success only with the lock held, a list recording and FCurrentBackbufferPtr set;
// otherwise all three are undone before it returns.
HRESULT TQMT_ExtraWindowedSwapChain::Prepare([[maybe_unused]] bool Clear) {
  if (FPrepared) return E_FAIL;  // a paint is open: Present ends it first
  if (!FRenderer || !FRenderer->D3D12_DeviceIfReady()) {
    // Without a device the chain and its surface cannot be kept; a later Prepare builds both anew.
    DestroySwapChain();
    FPrepared = false;
    return QMT_E_EXTRASWAPCHAIN_NODEVICE;
  }
  // Taken before the device, queue or window are touched, so no renderer frame runs in between.
  FRendering = TRenderingLock(FRenderer, INFINITE);
  HRESULT hr = S_OK;
  bool recording = false;
  try {
    TQMT_D3D12_VkDevice& vk = *FRenderer->FD3D12_Device;
    // Run at each paint, because ReleaseAllOf may have emptied the command manager since the last
    // one.
    DXCheckResult(FCommandManager->Init(QStringLiteral("TQMT_ExtraWindowedSwapChain.FCommandManager"), &vk.D3D12, 2,
                                        D3D12_COMMAND_LIST_TYPE_DIRECT, nullptr, 0, 0, 0),
                  false, true, cPrepare + QStringLiteral(": FCommandManager.Init()"));
    const QSize size = ClientSize();
    // The viewport still holds the size of the last paint, so it shows a resize: after 800 x 600,
    // a panel of 1000 x 600 leads to a new chain. A chain from an earlier device is replaced as
    // well.
    if (FSwapChain && (FSwapChain.Device() != vk.Device || int32_t(FViewPort.Viewport12.Width) != size.width() ||
                       int32_t(FViewPort.Viewport12.Height) != size.height())) {
      // Vulkan resizes by a new swap chain of the same count and format on the same surface.
      ReleaseSwapChain(false);
      DestroyVkSwapChain();
    }
    if (FRenderWindow && FRenderer->FDXGI_Factory) {
      FViewPort.Init(0, 0, float(size.width()), float(size.height()), 0, 1);
      if (!FSwapChain) hr = CreateSwapChain(uint32_t(size.width()), uint32_t(size.height()));
    }
    if (!FSwapChain) {
      // Reached with a good hr when the window or factory is missing, since then no creation was
      // tried.
      if (SUCCEEDED(hr)) hr = E_FAIL;
    } else {
      // From here the images' real size counts, which may differ from the panel's when the surface
      // dictates it.
      FViewPort.Init(0, 0, float(FExtent.width), float(FExtent.height), 0, 1);
      DXCheckResult(FDescriptorHeap_CPU_RTV_Backbuffers
                        ? FDescriptorHeap_CPU_RTV_Backbuffers->Init(uint32_t(FImages.size()), 0)
                        : E_FAIL,
                    false, true, cPrepare + QStringLiteral(": FDescriptorHeap_CPU_RTV_Backbuffers.Init()"));
      // The counts differ after the targets were released or a chain was made; otherwise the
      // existing wrappers are used again.
      if (FSwapChainRenderTargets.size() != FImages.size()) hr = WrapImages();
      if (SUCCEEDED(hr)) {
        // Waits at most 1000 * 1000 * 1000 ns, one second. No semaphore is given; the fence tells
        // the CPU when the image is free.
        const VkResult r = vkAcquireNextImageKHR(FSwapChain.Device(), FSwapChain.Get(), 1000ull * 1000 * 1000,
                                                 VK_NULL_HANDLE, FAcquireFence.Get(), &FImageIndex);
        if (r == VK_ERROR_OUT_OF_DATE_KHR) {
          // The panel changed under it: made again at the next paint.
          ReleaseSwapChain(false);
          // The chain itself is still there. A viewport of 1 x 1 no longer matches the panel's
          // size, so the next paint takes the resize path and replaces it.
          FViewPort.Init(0, 0, 1, 1, 0, 1);
          hr = E_FAIL;
        } else if (DXCheckResult(r, false, false, cPrepare + QStringLiteral(".DXGI_SwapChain.AcquireNextImage")) < 0) {
          hr = E_FAIL;
        } else {
          // Drawing may start only once the fence has signalled. It is reset straight away,
          // because the next acquire needs it unsignalled.
          vkWaitForFences(FAcquireFence.Device(), 1, FAcquireFence.Address(), VK_TRUE, UINT64_MAX);
          vkResetFences(FAcquireFence.Device(), 1, FAcquireFence.Address());
        }
      }
      if (SUCCEEDED(hr) && FImageIndex < FSwapChainRenderTargets.size()) {
        FCurrentBackbufferPtr = &FSwapChainRenderTargets[FImageIndex];
        TQMT_Renderer_D3D12_Resource* w = FCurrentBackbufferPtr->Resource();
        // The presentation engine hands the image back with undefined contents.
        w->GPUResource->InitialLayoutUndefined = true;
        // The allocator's memory is taken back before a new recording starts on it.
        FCommandManager->CommandAllocator_Reset(true);
        DXCheckResult(FCommandManager->CommandList_BeginRecording(), false, true,
                      cPrepare + QStringLiteral(": CommandList_BeginRecording"));
        // Set only once recording has begun, so the clean-up below closes a list that is really
        // open.
        recording = true;
        FRenderer->SetRendertargetAndDepthStencilBuffer(FCurrentBackbufferPtr, nullptr, QString(), FCommandManager,
                                                        true, 0);
        // Through the list's own record, so the views drawn next read the panel's viewport.
        FCommandManager->Renderer_CommandList().SetViewport12(FViewPort.Viewport12);
        FCommandManager->CommandList()->RSSetScissorRect(FRenderer->FD3D12_ScissorRect);
        // Every paint with a panel starts from transparent black, whatever Clear asks.
        FRenderer->D3D12_ClearRendertargetRect(FCurrentBackbufferPtr, TD3DColorValue{0, 0, 0, 0}, nullptr,
                                               FCommandManager, true);
      } else if (SUCCEEDED(hr)) {
        hr = E_UNEXPECTED;
      }
    }
  } catch (const std::exception& e) {
    Log(cPrepare + QStringLiteral(" exception: ") + QString::fromUtf8(e.what()));
    // Keeps an earlier, more exact error code and replaces only a success.
    if (SUCCEEDED(hr)) hr = E_UNEXPECTED;
  }
  if (FAILED(hr) && recording) {
    try {
      // Ends the open list, which would otherwise still be recording when the next paint tries to
      // begin it. A second exception is only logged, so the lock below is still released.
      FCommandManager->CommandList_EndRecordingAndExecute(true, false, nullptr);
    } catch (const std::exception& e) {
      Log(cPrepare + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
  }
  FPrepared = SUCCEEDED(hr);
  if (!FPrepared) {
    FCurrentBackbufferPtr = nullptr;
    // On success the lock stays held instead, and Present or the destructor releases it.
    FRendering.Release();
  }
  return hr;
}

// Ends the paint Prepare opened. Without an open paint it returns E_FAIL, and in each case the
// paint state is cleared and the lock released, so the next Prepare can start.
HRESULT TQMT_ExtraWindowedSwapChain::Present() {
  HRESULT hr = E_FAIL;
  if (FPrepared && FRenderer && FSwapChain && FCommandManager && FCurrentBackbufferPtr) {
    try {
      TQMT_Renderer_D3D12_Resource* w = FCurrentBackbufferPtr->Resource();
      // Both this transition and the layout change after it must be in the list before it is
      // closed, since an image may be presented only in the present layout.
      FRenderer->D3D12_ResourceBarrier(&FCommandManager->Renderer_CommandList(), w, D3D12_RESOURCE_STATE_RENDER_TARGET,
                                       D3D12_RESOURCE_STATE_PRESENT);
      QMT_SwapchainImageToPresentLayout(FCommandManager, w->GPUResource->Image);
      FCommandManager->CommandList_EndRecordingAndExecute(true, false, nullptr);
      VkPresentInfoKHR pi{};
      pi.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
      pi.swapchainCount = 1;
      pi.pSwapchains = FSwapChain.Address();
      // Still the index from Prepare's acquire; presenting another image would break the rule that
      // only an acquired one is shown.
      pi.pImageIndices = &FImageIndex;
      VkResult r;
      {
        // Vulkan does not allow two threads on one queue at once, so presenting takes the lock
        // that guards the queue's submits. It covers just this call.
        std::scoped_lock lock(FRenderer->FD3D12_Device->D3D12.QueueSubmitLock);
        r = vkQueuePresentKHR(FCommandManager->CommandQueue()->Queue, &pi);
      }
      // Out of date or suboptimal: the next paint sees the new size.
      hr = r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR || r == VK_ERROR_OUT_OF_DATE_KHR
               ? S_OK
               : DXCheckResult(VkResultToHRESULT(r), false, false,
                               QStringLiteral("TQMT_ExtraWindowedSwapChain.Present: DXGI_SwapChain.Present()"));
    } catch (const std::exception& e) {
      Log(QStringLiteral("TQMT_ExtraWindowedSwapChain.Present exception: ") + QString::fromUtf8(e.what()));
      hr = E_UNEXPECTED;
    }
  }
  // Reached after an exception too, as the catch above does not return.
  FCurrentBackbufferPtr = nullptr;
  FPrepared = false;
  FRendering.Release();
  return hr;
}
