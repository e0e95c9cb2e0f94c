// Device access, recording brackets on the shared command managers and queue draining.
#include "render/core/QMT_D3D_Renderer.h"

#include "core/Global_StartupManager_State.h"
#include "core/ScopeExit.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

// Hands out the device even while the renderer is not initialized. The pointer is borrowed:
// FD3D12_Device keeps the ownership.
bool TQMT_D3D_Renderer::D3D12_DeviceIfAny(TQMT_D3D12_VkDevice*& Dev) {
  Dev = FD3D12_Device.get();
  return Dev != nullptr;
}

// Stricter than D3D12_DeviceIfAny: Dev stays null until initialization is complete, while a new
// one is due, and once the program is closing.
bool TQMT_D3D_Renderer::D3D12_DeviceIfReady(TQMT_D3D12_VkDevice*& Dev) {
  Dev = nullptr;
  if (FRenderer_Initialized && !FNeedsTo_Initialize && !ProgramClosing.load()) Dev = FD3D12_Device.get();
  return Dev != nullptr;
}

// Tests the same renderer state without handing out the device; ProgramClosing is not part of this
// test.
bool TQMT_D3D_Renderer::D3D12_DeviceIfReady() {
  return FRenderer_Initialized && !FNeedsTo_Initialize && FD3D12_Device != nullptr;
}

// Opens a bracket that D3D12_CommandManager_EndExecuteAndLeave closes. On success the manager
// stays locked for the caller; on failure or an exception the lock is already released, so the
// closing call must not follow. Both must be given the same manager, where null means the shared
// copy manager.
HRESULT TQMT_D3D_Renderer::D3D12_CommandManager_EnterBeginRecording(
    TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy, bool AllocatorReset) {
  TQMT_D3D12_Renderer_CommandManager* m =
      CommandManager_Copy ? CommandManager_Copy : FD3D12_CommandManager_Copy;
  if (!m) return E_NOINTERFACE;
  m->Lock(INFINITE);
  HRESULT hr = E_FAIL;
  try {
    // The reset belongs before recording starts, since an allocator must not be reset while a list
    // records into it.
    if (AllocatorReset) m->CommandAllocator_Reset(true);
    hr = m->CommandList_BeginRecording();
    DXCheckResult(
        hr, false, true,
        QStringLiteral("D3D12_CommandManager_EnterBeginRecording(") + m->FDebugName + QLatin1Char(')'));
  } catch (...) {
    m->Unlock();
    throw;
  }
  if (FAILED(hr)) m->Unlock();
  return hr;
}

HRESULT TQMT_D3D_Renderer::D3D12_CommandManager_EndExecuteAndLeave(
    TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy) {
  TQMT_D3D12_Renderer_CommandManager* m =
      CommandManager_Copy ? CommandManager_Copy : FD3D12_CommandManager_Copy;
  if (!m) return E_NOINTERFACE;
  // The lock is given back on every way out, also when executing or resetting throws.
  TScopeExit leave([m] { m->Unlock(); });
  const HRESULT hr = m->CommandList_EndRecordingAndExecute(true, false, nullptr);
  // Only after the list has been closed and submitted may its allocator be reset.
  m->CommandAllocator_Reset(false);
  return hr;
}

// Flushes each manager that has a command list, under its lock. The result is that of the last one
// flushed, or E_NOINTERFACE when there was none.
HRESULT TQMT_D3D_Renderer::D3D12_CommandManagers_WaitIdle(bool CloseOpenLists) {
  HRESULT hr = E_NOINTERFACE;
  // Graphics before copy, never both at once.
  for (TQMT_D3D12_Renderer_CommandManager* m : {FD3D12_CommandManager_Graphics, FD3D12_CommandManager_Copy}) {
    if (!m) continue;
    m->Lock(INFINITE);
    try {
      if (m->CommandList()) {
        hr = m->CommandQueue_Flush_All();
        // Only a list that is still recording can be closed, hence the state test.
        if (CloseOpenLists && m->Renderer_CommandList().ActiveCommandListState == clsRecord)
          m->CommandList_Close(nullptr);
      }
    } catch (...) {
      m->Unlock();
      throw;
    }
    m->Unlock();
  }
  return hr;
}

// Rewinds the heap's next descriptor to its base, so new back-buffer views reuse the same slots,
// and then picks the source of the images.
HRESULT TQMT_D3D_Renderer::D3D12_SwapChainRenderTargets_Create() {
  // No swap chain exists in an offscreen renderer; a window's swap chain brings its buffers along.
  if (FD3D12_DescriptorHeap_CPU_RTV_Backbuffers)
    FD3D12_DescriptorHeap_CPU_RTV_Backbuffers->NumDescriptorsInHeapBy_DescriptorHandle_Next =
        FD3D12_DescriptorHeap_CPU_RTV_Backbuffers->FHeap_First_Next_Descriptor_BaseIndex;
  // The initialisation's back buffers: a window's swap-chain images or, without a window,
  // offscreen images standing in for them.
  if (FDXGI_SwapChain && FD3D12_SwapChainRenderTargets.empty()) return D3D12_SwapChain_WrapImages();
  if (!FDXGI_SwapChain && (!FRenderWindow || FWindowSurfaceUnavailable) && FDXGI_Factory && FDXGI_BackbufferCount > 0 &&
      FD3D12_SwapChainRenderTargets.empty())
    return D3D12_SwapChain_CreateOffscreenRing();
  std::scoped_lock lock(FD3D12_SwapChainRenderTargets_CS);
  if (int32_t(FD3D12_SwapChainRenderTargets.size()) != FDXGI_BackbufferCount)
    FD3D12_SwapChainRenderTargets.resize(size_t(std::max(FDXGI_BackbufferCount, 0)));
  // A slot without an image is reported, and the loop goes on to the next; the result stays S_OK.
  for (int32_t i = 0; i < FDXGI_BackbufferCount; ++i) {
    TQMT_Renderer_Surface& s = FD3D12_SwapChainRenderTargets[size_t(i)];
    s.CheckInit();
    if (!s.Surface12 || !s.Resource()->GPUResource)
      DXCheckResult(E_UNEXPECTED, false, false,
                    QStringLiteral("D3D12_SwapChainRenderTargets_Create.DXGI_SwapChain.GetBuffer(%1) failed: "
                                   "GPUResource = nil")
                        .arg(i));
  }
  return S_OK;
}

// Waits for the GPU first, because submitted work may still use the buffers.
HRESULT TQMT_D3D_Renderer::D3D12_SwapChainRenderTargets_Release() {
  D3D12_CommandManagers_WaitIdle(false);
  Actual_Backbuffer = nullptr;
  std::scoped_lock lock(FD3D12_SwapChainRenderTargets_CS);
  for (TQMT_Renderer_Surface& s : FD3D12_SwapChainRenderTargets) {
    // The resource is reached through the surface, so it is released before the surface itself is
    // cleared.
    if (TQMT_Renderer_D3D12_Resource* r = s.Resource()) r->SetToNil(false);
    s.SetToNil();
  }
  FD3D12_SwapChainRenderTargets.clear();
  return S_OK;
}

void TQMT_D3D_Renderer::D3D12_InfoQueue_UnregisterCallback() {
  // The validation layers' messenger belongs to the device and goes with it.
  FD3D12_InfoQueue_CallbackCookie = 0;
  FD3D12_InfoQueue1 = nullptr;
}

// True means that the context lock is held until D3D11_UnLockDeviceContext gets the same variable.
// Without a context nothing is locked.
bool TQMT_D3D_Renderer::D3D11_LockDeviceContext(void*& _D3D11_DeviceContext) {
  _D3D11_DeviceContext = FD3D11_DeviceContext4;
  if (!_D3D11_DeviceContext) return false;
  FD3D11_DeviceContext_CS.lock();
  return true;
}

void TQMT_D3D_Renderer::D3D11_UnLockDeviceContext(void*& _D3D11_DeviceContext) {
  // A null pointer means that no lock was taken or that it is already released, so a repeated call
  // does nothing.
  if (!_D3D11_DeviceContext) return;
  _D3D11_DeviceContext = nullptr;
  FD3D11_DeviceContext_CS.unlock();
}

HRESULT TQMT_D3D_Renderer::D3D11_FlushAndWait(const QString&, int32_t) {
  // Direct3D 11 interop is not available on this machine: there is never a context to flush.
  return E_FAIL;
}
