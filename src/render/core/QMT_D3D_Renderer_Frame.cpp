// The render thread's steps around the scene passes: frame begin (acquire the back buffer, move
// it into the render-target state), frame end (back for presentation), present (the window's
// swap chain, or the offscreen ring advancing its index), and the first forms of the back-buffer
// check and the head pass that the head layout and composition replace.
#include "render/core/QMT_D3D_Renderer.h"

#include "core/ScopeExit.h"
#include "render/core/QMT_D3D_Renderer_SwapChain.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <chrono>
#include <thread>

namespace {

constexpr HRESULT DXGI_ERROR_INVALID_CALL = int32_t(0x887A0001);

void Sleep(uint32_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

}  // namespace

TQMT_Renderer_Surface* TQMT_D3D_Renderer::CurrentBackbuffer() {
  std::scoped_lock lock(FD3D12_SwapChainRenderTargets_CS);
  if (FDXGI_BackbufferIndex < 0 || size_t(FDXGI_BackbufferIndex) >= FD3D12_SwapChainRenderTargets.size())
    return nullptr;
  return &FD3D12_SwapChainRenderTargets[size_t(FDXGI_BackbufferIndex)];
}

HRESULT TQMT_D3D_Renderer::D3D12_RenderFrame_Begin() {
  TQMT_D3D12_Renderer_CommandManager* g = FD3D12_CommandManager_Graphics;
  if (!g->Lock(INFINITE)) return S_OK;
  bool recording = false;
  HRESULT failing = E_FAIL;
  try {
    DXCheckResult(g->CommandAllocator_Reset(FDXGI_BackbufferIndex), false, false,
                  QStringLiteral("D3D12_RenderFrame_Begin.CommandAllocator_Reset(FDXGI_BackBufferIndex)"));
    if (TQMT_D3D_Renderer_SwapChain* sc = FDXGI_SwapChain) {
      if (!sc->AcquireFence) {
        VkFenceCreateInfo fi{};
        fi.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        VkFence fence = VK_NULL_HANDLE;
        DXCheckResult(vkCreateFence(sc->Device, &fi, nullptr, &fence), false, true,
                      QStringLiteral("D3D12_RenderFrame_Begin.vkCreateFence"));
        sc->AcquireFence.Adopt(sc->Device, fence);
      }
      if (!sc->ImageAcquired && !sc->AcquireWaiting) {
        uint32_t index = 0;
        const VkResult r = vkAcquireNextImageKHR(sc->Device, sc->Swapchain.Get(), 1000ull * 1000 * 1000,
                                                 VK_NULL_HANDLE, sc->AcquireFence.Get(), &index);
        if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_NOT_READY || r == VK_TIMEOUT) {
          // The swap chain is left to the next back-buffer check; no frame this pass (and no
          // busy turn of the loop while it stays so).
          g->Unlock();
          Sleep(1);
          return r == VK_ERROR_OUT_OF_DATE_KHR ? DXGI_ERROR_INVALID_CALL : VFW_E_TIMEOUT;
        }
        if (r == VK_ERROR_SURFACE_LOST_KHR) {
          g->Unlock();
          ForceReInitialize(QStringLiteral("D3D12_RenderFrame_Begin: Error: Surface lost"), false, true, false, 0);
          return DXGI_ERROR_DEVICE_REMOVED;
        }
        DXCheckResult(r, false, true, QStringLiteral("D3D12_RenderFrame_Begin.DXGI_SwapChain.AcquireNextImage"));
        sc->AcquiredIndex = index;
        sc->AcquireWaiting = true;
      }
      if (sc->AcquireWaiting) {
        // Bounded, with the graphics manager held: while the image is not free yet this pass
        // draws no frame and lets the manager go, and the next one waits again.
        const VkResult w = vkWaitForFences(sc->Device, 1, sc->AcquireFence.Address(), VK_TRUE, 1000ull * 1000 * 1000);
        if (w == VK_TIMEOUT) {
          g->Unlock();
          RendererLog(QStringLiteral("D3D12_RenderFrame_Begin: the acquired back buffer is not free after 1 s; no frame yet"));
          return VFW_E_TIMEOUT;
        }
        DXCheckResult(w, false, true, QStringLiteral("D3D12_RenderFrame_Begin.DXGI_SwapChain.AcquireFence"));
        vkResetFences(sc->Device, 1, sc->AcquireFence.Address());
        sc->AcquireWaiting = false;
        sc->ImageAcquired = true;
        FDXGI_BackbufferIndex = int32_t(sc->AcquiredIndex);
      }
    }
    DXCheckResult(g->CommandList_BeginRecording(), false, true,
                  QStringLiteral("D3D12_RenderFrame_Begin.FD3D12_CommandManager_Graphics.CommandList_BeginRecording"));
    recording = true;
    if (FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MSAADepthResolve)
      FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MSAADepthResolve->DescriptorHandle_First();
    if (FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV)
      FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV->DescriptorHandle_First();
    TQMT_Renderer_Surface* bb = CurrentBackbuffer();
    if (!bb) failing = QMT_E_ACCESSDENIED;
    if (!bb)
      DXCheckResult(QMT_E_ACCESSDENIED, false, true,
                    QStringLiteral("D3D12_RenderFrame_Begin(Length(FAssigned_Renderer.FD3D12_SwapChainRenderTargets) <= "
                                   "FAssigned_Renderer.FDXGI_BackBufferIndex)"));
    // The presentation engine hands the image back with undefined contents.
    if (FDXGI_SwapChain && bb->Resource() && bb->Resource()->GPUResource)
      bb->Resource()->GPUResource->InitialLayoutUndefined = true;
    D3D12_ResourceBarrier(&g->Renderer_CommandList(), bb->Resource(), D3D12_RESOURCE_STATE_PRESENT,
                          D3D12_RESOURCE_STATE_RENDER_TARGET);
    recording = false;
    const HRESULT hr = g->CommandList_EndRecordingAndExecute(true, false, nullptr);
    g->Unlock();
    return hr;
  } catch (const std::exception& e) {
    if (recording) try {
        g->CommandList_EndRecordingAndExecute(true, false, nullptr);
      } catch (...) {
      }
    g->Unlock();
    RendererLog(QStringLiteral("D3D12_RenderFrame_Begin exception: ") + QString::fromUtf8(e.what()));
    return failing;
  }
}

void TQMT_D3D_Renderer::D3D12_RenderFrame_End() {
  TQMT_D3D12_Renderer_CommandManager* g = FD3D12_CommandManager_Graphics;
  if (!g->Lock(INFINITE)) return;
  struct TUnlock {
    TQMT_D3D12_Renderer_CommandManager* M;
    ~TUnlock() { M->Unlock(); }
  } unlock{g};
  DXCheckResult(g->CommandList_BeginRecording(), false, true,
                QStringLiteral("D3D12_RenderFrame_End.FD3D12_CommandManager_Graphics.CommandList_BeginRecording"));
  // No head-mounted display on this machine: no eye surfaces to hand over.
  if (TQMT_Renderer_Surface* bb = CurrentBackbuffer()) {
    D3D12_ResourceBarrier(&g->Renderer_CommandList(), bb->Resource(), D3D12_RESOURCE_STATE_RENDER_TARGET,
                          D3D12_RESOURCE_STATE_PRESENT);
    if (FDXGI_SwapChain && bb->Resource() && bb->Resource()->GPUResource)
      QMT_SwapchainImageToPresentLayout(g, bb->Resource()->GPUResource->Image);
  }
  g->CommandList_EndRecordingAndExecute(true, false, nullptr);
  FEvent_FrameFinishedOnCPU->SetEvent();
  FEvent_FrameFinishedOnCPU->ResetEvent();
}

HRESULT TQMT_D3D_Renderer::Internal_Present(bool& Presented) {
  if (Presented) return FPresentResult.load();
  Presented = true;
  RenderTime_FrameEndBeforePresent = QMT_MicrosecondsClock();
  HRESULT result = S_FALSE;
  TScopeExit leave([this, &result] {
    FPresentResult = result;
    FPresentResult_Last = result;
    RendererPresentDone_Event->SetEvent();
    RendererPresentDone_Event->ResetEvent();
    RendererRenderedNextFrame_Pulse();
    RenderTime_FrameEndBehindPresent = QMT_MicrosecondsClock();
    RenderTime_Present = int32_t(RenderTime_FrameEndBehindPresent - RenderTime_FrameEndBeforePresent);
  });
  try {
    if (!FD3D12_Device || FRenderAPI != rAPI_Direct3D12) return result;
    TQMT_D3D_Renderer_SwapChain* sc = FDXGI_SwapChain;
    // Exclusive full screen has no counterpart here (set-up falls back to windowed), so its
    // recovery never runs; a selection that still asks for it skips the present.
    if (GetFullScreen_Exclusive()) {
      result = QMT_E_ACCESSDENIED;
      if (FFullscreen_FallbackToWindowedMode == 0 && !FNeedsTo_Initialize) {
        RendererLogMessage(QStringLiteral("Internal_Present: Lost exclusive fullscreen state..."), true, false,
                           QString());
        FFullscreen_FallbackToWindowedMode.exchange(2);
        result = S_FALSE;
      }
    } else {
      result = S_OK;
    }
    if (result != S_OK || FRenderWindow_ForceToForeground || FFullscreen_FallbackToWindowedMode > 1) {
      Sleep(500);
      return result;
    }
    if (!sc) {
      // The offscreen ring: the next image becomes the back buffer.
      if (FDXGI_BackbufferCount > 0) FDXGI_BackbufferIndex = (FDXGI_BackbufferIndex + 1) % FDXGI_BackbufferCount;
      return result;
    }
    if (!sc->ImageAcquired) return result = S_FALSE;  // the frame begin did not get an image
    sc->ImageAcquired = false;
    VkPresentInfoKHR pi{};
    pi.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    pi.swapchainCount = 1;
    pi.pSwapchains = sc->Swapchain.Address();
    const uint32_t index = uint32_t(FDXGI_BackbufferIndex);
    pi.pImageIndices = &index;
    VkResult r;
    {
      std::scoped_lock lock(FD3D12_Device->D3D12.QueueSubmitLock);
      r = vkQueuePresentKHR(FD3D12_CommandManager_Graphics->CommandQueue()->Queue, &pi);
    }
    // Out of date or suboptimal: the next back-buffer check takes care, no error line.
    if (r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR || r == VK_ERROR_OUT_OF_DATE_KHR) return result = S_OK;
    result = DXCheckResult(VkResultToHRESULT(r), false, false, QStringLiteral("Internal_Present: DXGI_SwapChain.Present()"));
    if (r == VK_ERROR_DEVICE_LOST) {
      DXCheckResult(result, false, false, QStringLiteral("Internal_Present: D3D12_Device.GetDeviceRemovedReason()"), true);
      ForceReInitialize(QStringLiteral("Internal_Present: Error: Device removed"), true, true, false, 0);
    } else if (r == VK_ERROR_SURFACE_LOST_KHR) {
      ForceReInitialize(QStringLiteral("Internal_Present: Error: Surface lost"), false, true, false, 0);
    } else {
      Sleep(1000);
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D_RenderTimerThread.Internal_Present exception: ") + QString::fromUtf8(e.what()));
    Sleep(1000);
  }
  return result;
}

void TQMT_D3D_Renderer::RendererRenderedNextFrame_Pulse() {
  RendererRenderedNextFrame_Event->SetEvent();
  RendererRenderedNextFrame_Event->ResetEvent();
  {
    std::scoped_lock lock(FPresentCount_CS);
    ++FPresentCount;
  }
  FPresentCount_Changed.notify_all();
}

bool TQMT_D3D_Renderer::WaitForNextFrameEvent(uint32_t TimeOut) {
  if (!D3D12_DeviceIfReady()) return false;
  std::unique_lock lock(FPresentCount_CS);
  const uint64_t seen = FPresentCount;
  return FPresentCount_Changed.wait_for(lock, std::chrono::milliseconds(TimeOut), [&] { return FPresentCount != seen; });
}

