// Synchronisation with the render thread: the frame-processing lock, resource access between
// frames, thread priorities, the idle waits, the export's frame stepping and the list of
// playing video players.
#include "render/core/QMT_D3D_Renderer.h"

#include "platform/PlatformThreads.h"
#include "playback/Global_StartupManager.h"

#include <algorithm>
#include <thread>

bool TQMT_D3D_Renderer::EnterCriticalSection_IsFrameProcessing(uint32_t TimeOut) {
  return Renderer_IsFrameProcessing_Mutex.WaitFor(TimeOut);
}

void TQMT_D3D_Renderer::LeaveCriticalSection_IsFrameProcessing() { Renderer_IsFrameProcessing_Mutex.Release(); }

bool TQMT_D3D_Renderer::IsRenderThread() const {
  return FRenderThreadID != 0 && GetCurrentThreadId() == FRenderThreadID;
}

void TQMT_D3D_Renderer::EnterCriticalSection_DXResourceAccessSerialization(bool /*KeepCS*/, bool DoWaits) {
  if (IsRenderThread()) return;
  CreateTexture_CS.lock();
  if (DoWaits && QuerysAvailable && !ProgramClosing.load()) {
    if (const int32_t ms = FTransferTexture_SleepAfterTransferTime.load(); ms >= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (const int32_t ms = FTransferTexture_WaitForIdleTime.load(); ms >= 0) WaitForIdleEvent(uint32_t(ms), false);
    // Returns between frames when the render thread ends its frame within 100 ms.
    if (EnterCriticalSection_Rendering(100)) LeaveCriticalSection_Rendering();
  }
}

void TQMT_D3D_Renderer::LeaveCriticalSection_DXResourceAccessSerialization(bool /*KeepCS*/, bool /*DoWaits*/) {
  if (IsRenderThread()) return;
  CreateTexture_CS.unlock();
}

void TQMT_D3D_Renderer::SetRenderPriority(TThreadPriority Value) {
  FRendererPriority = std::clamp(Value, tpNormal, tpTimeCritical);
}

void TQMT_D3D_Renderer::SetObjectLoaderPriority(TThreadPriority Value) {
  FObjectLoaderPriority = std::clamp(Value, tpLowest, tpTimeCritical);
}

bool TQMT_D3D_Renderer::WaitForIdleEvent(uint32_t TimeOut, bool /*WaitForPresentDone*/) {
  if (ProgramClosing.load() || !QuerysAvailable || !D3D12_DeviceIfReady() || GetWaitFor_UpdatedAndWaiting_Event() ||
      IsRenderThread() || IsMainThread())
    return true;
  return RendererIsIdle_Event->WaitFor(TimeOut);
}

bool TQMT_D3D_Renderer::WaitForAdapterIdleEvent(uint32_t TimeOut) { return AdapterReadyEvent->WaitFor(TimeOut); }

bool TQMT_D3D_Renderer::WaitForBlockedEvent(uint32_t /*TimeOut*/, bool /*ResetBefore*/) {
  // Its readiness test asks for a Direct3D 9 device, which this renderer never has.
  return true;
}

void TQMT_D3D_Renderer::WaitForRendererUpdated_Reset() { RendererUpdated_Event->ResetEvent(); }

void TQMT_D3D_Renderer::RendererUpdated() { RendererUpdatedAndWaiting_Event->SetEvent(); }

void TQMT_D3D_Renderer::SetWaitFor_UpdatedAndWaiting_Event(bool Value) {
  if (Value) {
    ++FWaitFor_UpdatedAndWaiting_Event;
    return;
  }
  int32_t n = FWaitFor_UpdatedAndWaiting_Event.load();
  while (n > 0 && !FWaitFor_UpdatedAndWaiting_Event.compare_exchange_weak(n, n - 1)) {
  }
  if (n <= 0) {
    // An unmatched release leaves the count at 0 (a negative one would swallow the next request).
    RendererLog(QStringLiteral("SetWaitFor_UpdatedAndWaiting_Event(false) without a matching request ignored"));
    return;
  }
  if (n == 1) {
    // Frees a render thread that still waits for the next step.
    WaitForRendererUpdated_Reset();
    RendererUpdated();
  }
}

void TQMT_D3D_Renderer::VideoPlayerAdd(void* VideoPlayer) {
  std::scoped_lock lock(VideoPlaybackList_CS);
  if (std::find(VideoPlaybackList.begin(), VideoPlaybackList.end(), VideoPlayer) == VideoPlaybackList.end())
    VideoPlaybackList.push_back(VideoPlayer);
}

void TQMT_D3D_Renderer::VideoPlayerRemove(void* VideoPlayer) {
  std::scoped_lock lock(VideoPlaybackList_CS);
  VideoPlaybackList.erase(std::remove(VideoPlaybackList.begin(), VideoPlaybackList.end(), VideoPlayer),
                          VideoPlaybackList.end());
}

int32_t TQMT_D3D_Renderer::GetVideoPlaybackActive() {
  std::scoped_lock lock(VideoPlaybackList_CS);
  return int32_t(VideoPlaybackList.size());
}
