// The render thread: one loop for the life of the renderer; each pass idles or renders one
// frame (begin, scene passes, end, hooks, export stepping, present, statistics, frame-rate
// limit, deferred releases).
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <QWindow>

#include <sys/resource.h>

#include <chrono>
#include <cmath>

namespace {

void Sleep(uint32_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

QString Msg(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Turns a priority ordinal into a Linux nice value, where a lower number gets more processor time.
// The clamp keeps the index inside the table: ordinal 3 gives nice 0, ordinal 6 gives -15, and so
// does anything larger.
int32_t NiceOf(TThreadPriority P) {
  static const int32_t cNice[] = {19, 10, 5, 0, -5, -10, -15};
  return cNice[std::clamp<int32_t>(int32_t(P), 0, 6)];
}

}  // namespace

int64_t QMT_MicrosecondsClock() {
  const int64_t t = GetGlobalMikrosecondsClock();
  if (t >= 0) return t;
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Returns 0 for the first event, 1 for the second and -1 on timeout. The first event wins a tie:
// when the second is found set, the first is asked once more. Both are polled before the deadline
// is looked at, so a timeout of 0 still notices an event that is already set.
int32_t QMT_WaitForTwoEvents(TSyncEvent& First, TSyncEvent& Second, uint32_t TimeOutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeOutMs);
  for (;;) {
    if (First.WaitFor(0)) return 0;
    if (Second.WaitFor(0)) return First.WaitFor(0) ? 0 : 1;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return -1;
    // The first event is waited on directly; the second is looked at every 2 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    // The time left is cut to whole milliseconds and then to at most 2: with 1000 ms left the wait
    // is 2, with 1.5 ms left it is 1, and below 1 ms it is 0, so the loop just polls until the
    // deadline.
    if (First.WaitFor(uint32_t(std::clamp<int64_t>(left, 0, 2)))) return 0;
  }
}

// Stores the value whichever thread calls, but hands it to the system at once only if the caller
// is the thread that last ran Apply. From another thread the value waits in FPriority until Apply
// next runs.
void TQMT_ThreadPriority::Set(TThreadPriority Value, const char* ThreadName) {
  FPriority = Value;
  if (FThreadID.load() == GetCurrentThreadId()) Apply(ThreadName);
}

void TQMT_ThreadPriority::Apply(const char* ThreadName) {
  FThreadID = GetCurrentThreadId();
  const TThreadPriority p = FPriority.load();
  // On Linux PRIO_PROCESS with a thread ID changes that one thread. Raising a priority normally
  // needs a privilege, so a refusal is an expected outcome: it is logged once per value and the
  // thread runs on as before.
  if (setpriority(PRIO_PROCESS, id_t(GetCurrentThreadId()), NiceOf(p)) == 0) return;
  const uint32_t bit = 1u << std::clamp<int32_t>(int32_t(p), 0, 31);
  if (!(FRefusedReported.fetch_or(bit) & bit))
    RendererLog(QLatin1String(ThreadName) + QStringLiteral(": thread priority %1 refused by the system (%2)")
                                                .arg(int32_t(p))
                                                .arg(QString::fromLocal8Bit(strerror(errno))));
}

// ---------------------------------------------------------------- creation

TQMT_D3D_RenderTimerThread::TQMT_D3D_RenderTimerThread(TQMT_D3D_Renderer* Renderer)
    : FAssigned_Renderer(Renderer) {
  // Written before the thread starts, because CheckPriority on the new thread writes the same
  // field and its value must not be overwritten from here.
  Renderer->FActualPriority = tpNormal;
  FThread = std::thread([this] { Execute(); });
}

// The flag is set before the event, so a loop woken by the event finds it; without the event the
// wait in Pass could last up to a second longer. The join keeps the members alive until Execute
// has returned.
TQMT_D3D_RenderTimerThread::~TQMT_D3D_RenderTimerThread() {
  Terminate_Signal = true;
  FRenderTimerForceARun_Event.SetEvent();
  if (FThread.joinable()) FThread.join();
}

bool TQMT_D3D_RenderTimerThread::WindowUsable(bool& WindowVisible) const {
  // Without a window the offscreen images stand in: always usable.
  const TQMT_RenderWindowRef& w = FAssigned_Renderer->FRenderWindow;
  WindowVisible = !w || (w.IsVisible() && !w.IsMinimized());
  return WindowVisible;
}

// ---------------------------------------------------------------- the loop

void TQMT_D3D_RenderTimerThread::Execute() {
  FThreadID = GetCurrentThreadId();
  FAssigned_Renderer->FRenderThreadID = FThreadID;
  RegisterThreadName(QStringLiteral("ORV Renderer: Renderer"), FThreadID, true);
  GlobalAccessInit(ThreadIndex);
  MaskFPUExceptions();
  FPriority.Apply("ORV Renderer: Renderer");
  Execute_Finished = false;
  TPass p;
  try {
    while (!Terminate_Signal) Pass(p);
  } catch (...) {
    // Only non-standard exceptions reach here: the thread ends as it would.
  }
  // The last pass may have ended with the Rendering lock taken, so it is given back here. Both
  // inactive events are then set, so that a thread waiting for rendering to pause is not left
  // waiting on a loop that has ended.
  if (p.RenderingHeld) FAssigned_Renderer->LeaveCriticalSection_Rendering();
  InActive_Because_CriticalSection_Complete_Event.SetEvent();
  FRenderTimerIsInactive_Event.SetEvent();
  Execute_Finished = true;
}

// An early return just leads to the next pass, since Execute repeats this until Terminate_Signal
// is set. The idle and blocked branches give the Rendering lock back through ReleaseStep, while
// the exit for a device that is not ready leaves it held, and the next pass gives it back first.
void TQMT_D3D_RenderTimerThread::Pass(TPass& P) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (P.RenderingHeld) {
    r->LeaveCriticalSection_Rendering();
    P.RenderingHeld = false;
  }
  try {
    if (!FRenderTimerEnabled_Event.WaitFor(0)) r->RendererIsIdle_Event->SetEvent();
    r->AdapterReadyEvent->SetEvent();
    CheckPriority();
    // Only 0, the enable event, can lead to a frame. The force event gives 1 and a timeout gives
    // -1; both end in the idle branch, so forcing a run wakes the loop for housekeeping and a look
    // at Terminate_Signal.
    const int32_t woke = QMT_WaitForTwoEvents(FRenderTimerEnabled_Event, FRenderTimerForceARun_Event, 1000);
    const bool completeFree = r->FCriticalSectionCompleteAvailable_Event->WaitFor(0);
    const bool stepping = r->GetWaitFor_UpdatedAndWaiting_Event();
    const bool renders = woke == 0 && completeFree && !Terminate_Signal && (stepping || WindowUsable(P.WindowVisible));
    // When stepping, the || above skips WindowUsable, so the visibility that FrameStart reads is
    // brought up to date here.
    if (stepping) WindowUsable(P.WindowVisible);
    if (!renders) {
      // Cleared so that ReleaseStep sweeps the deferred list again. With the flag still set from
      // the last frame, objects that have come due would stay in the list while the renderer
      // idles.
      P.ReleaseDone = false;
      ReleaseStep(P);
      r->RendererIsIdle_Event->SetEvent();
      FRenderTimerIsInactive_Event.SetEvent();
      // An unset Complete event means that the Complete lock is held or wanted; only then does
      // this branch report the thread as inactive on its account.
      if (!r->FCriticalSectionCompleteAvailable_Event->WaitFor(0))
        InActive_Because_CriticalSection_Complete_Event.SetEvent();
      r->QuerysAvailable = false;
      Sleep(1);
      return;
    }
    if (ProgramNotRunning.load() || r->FRenderingBlocked || !GlobalMediaManager.load()) {
      P.ReleaseDone = false;
      ReleaseStep(P);
      r->RendereringBlocked_Event->SetEvent();
      r->RendererIsIdle_Event->SetEvent();
      FRenderTimerIsInactive_Event.SetEvent();
      r->QuerysAvailable = false;
      Sleep(1);
      return;
    }
    InActive_Because_CriticalSection_Complete_Event.ResetEvent();
    FRenderTimerIsInactive_Event.ResetEvent();
    // A Complete lock asked for since the test above may have seen the inactive event still
    // set from an earlier pass: look again now that it is reset.
    if (!r->FCriticalSectionCompleteAvailable_Event->WaitFor(0)) {
      InActive_Because_CriticalSection_Complete_Event.SetEvent();
      FRenderTimerIsInactive_Event.SetEvent();
      return;
    }
    StoppedModePacing();
    P.FrameResult = S_OK;
    P.FrameBegun = false;
    if (!P.RenderingHeld) {
      if (!r->EnterCriticalSection_Rendering(100)) return;
      P.RenderingHeld = true;
    }
    if (!r->FRenderAPI_IsD3D12 || !r->D3D12_DeviceIfReady()) return;
    RenderFrame(P);
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D_RenderTimerThread.Execute exception: ") + Msg(e));
    Sleep(1000);
  }
}

// Slows the loop once the transport has been stopped for more than 5000 clock units. While the
// position stands still or media loads, each pass pushes TimeForSlowSpeedRendering to now + 2000
// and then waits 1000 / FStoppedModeFPS: 10 gives 100, and 0 counts as 1. Once the position moves,
// the mark is no longer pushed on and slow mode ends when it has passed; a true result from the
// wait ends it at once. CheckPriority lowers the thread's priority while the mark is not 0.
void TQMT_D3D_RenderTimerThread::StoppedModePacing() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TGlobalMediaManager* t = GlobalMediaManager.load();
  const int64_t now = GMM_Clock();
  if (t && t->Status() == msStopped && now > t->LastStatusChangedTime() + 5000) {
    if (t->IsLoading() || r->FOldPlayPosition == r->FActualPlayPosition) r->TimeForSlowSpeedRendering = now + 2000;
    if (r->TimeForSlowSpeedRendering.load() != 0) {
      bool done = r->TimeForSlowSpeedRendering.load() < now;
      if (!done) done = r->SlowSpeedRendering_WaitForBREAK(uint32_t(1000 / std::max(r->FStoppedModeFPS.load(), 1)));
      if (done) r->TimeForSlowSpeedRendering = 0;
    }
    r->RendererIsIdle_Event->SetEvent();
  } else {
    r->TimeForSlowSpeedRendering = 0;
  }
}

void TQMT_D3D_RenderTimerThread::CheckPriority() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  try {
    const TThreadPriority wanted = ProgramNotRunning.load() || r->GetWaitFor_UpdatedAndWaiting_Event() ||
                                           r->TimeForSlowSpeedRendering.load() != 0
                                       ? tpLower
                                       : r->FRendererPriority;
    if (FPriority.Get() != wanted) {
      r->FActualPriority = wanted;
      FPriority.Set(wanted, "ORV Renderer: Renderer");
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D_RenderTimerThread.CheckPriority exception: ") + Msg(e));
    Sleep(1000);
  }
}

// Gives the Rendering lock back first, so the objects are released without it. ReleaseDone limits
// the sweep to one per frame: a stepped frame may call this before its reader works and again at
// the end of FrameTail, where the second call does nothing.
void TQMT_D3D_RenderTimerThread::ReleaseStep(TPass& P) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (P.RenderingHeld) {
    r->LeaveCriticalSection_Rendering();
    P.RenderingHeld = false;
  }
  if (!P.ReleaseDone) {
    P.ReleaseDone = true;
    if (r->FInterfacesToReleaseList) r->FInterfacesToReleaseList->ReleaseToCurrentFrameNr();
  }
}

// ---------------------------------------------------------------- one frame

void TQMT_D3D_RenderTimerThread::RenderFrame(TPass& P) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  for (int32_t* c : {&r->TotalObjectsDrawn, &r->TotalTrianglesCount, &r->TotalTextureCount, &r->TotalLitTriangles,
                     &r->TotalSortedTriangles, &r->TotalLights, &r->TotalStatebuffersUpdated,
                     &r->TotalVertexbuffersUpdated, &r->TotalCamerasOrViewsUpdated, &r->TotalModificationsCount,
                     &r->TotalMaskCalculationsCount, &r->TotalNormalCalculationsCount})
    *c = 0;
  {
    std::scoped_lock lock(r->FAddTextToInfoString_CS);
    r->InfoStr_FreeCameras.clear();
    r->STR_DrawOrderList.clear();
    r->STR_Rendertargets_Set.clear();
    r->STR_Rendertargets_Blurred.clear();
    r->STR_Rendertargets_UnCleared.clear();
    r->STR_Rendertargets_Unfilled.clear();
  }
  r->FCurrentHead_Index = r->FCurrentSwapChainNr = r->FCurrentViewportNr = r->FCurrentViewport_Index =
      r->FCurrentHeadCountNrOnAdapter = 0;
  r->FrameWillBeComplete = false;
  r->RendereringBlocked_Event->ResetEvent();
  r->RendererPresentDone_Event->ResetEvent();
  r->AdapterReadyEvent->ResetEvent();
  P.SteppedThisFrame = false;
  P.ReleaseDone = false;
  P.Presented = false;
  r->QuerysAvailable = true;

  // Makes FrameTail run once however the frame ends: through Run on the normal path, or through
  // the destructor when a step raised. Ran is set before the call, so a tail that raises is not
  // started a second time.
  struct TTail {
    TQMT_D3D_RenderTimerThread* T;
    TPass& P;
    bool Ran = false;
    void Run() {
      Ran = true;
      T->FrameTail(P);
    }
    ~TTail() {
      // The tail runs also when a step raised; its own exception must not escape a destructor.
      if (!Ran) try {
          T->FrameTail(P);
        } catch (const std::exception& e) {
          RendererLog(QStringLiteral("TQMT_D3D_RenderTimerThread.Execute exception: ") + Msg(e));
        }
    }
  } tail{this, P};

  // Viewport rebuild.
  TGlobalMediaManager* t = GlobalMediaManager.load();
  if (!(t && t->IsProjectLoading()) && (r->CheckBackBufferRect(P.FrameResult) || r->FNeedsAdjustGlobalViewPort)) {
    TQMT_D3D12_Renderer_CommandManager* copy = r->FD3D12_CommandManager_Copy;
    TQMT_D3D12_Renderer_CommandManager* graphics = r->FD3D12_CommandManager_Graphics;
    // Copy is locked before graphics, and the guards unlock in reverse order, also when the
    // rebuild raises. If either lock is not had in time, the rebuild is left out and the frame
    // goes on with the viewport as it is.
    if (copy->Lock(1000)) {
      struct TUnlockCopy {
        TQMT_D3D12_Renderer_CommandManager* M;
        ~TUnlockCopy() { M->Unlock(); }
      } unlockCopy{copy};
      if (graphics->Lock(1000)) {
        struct TUnlockGraphics {
          TQMT_D3D12_Renderer_CommandManager* M;
          ~TUnlockGraphics() { M->Unlock(); }
        } unlockGraphics{graphics};
        r->D3D12_CommandManagers_WaitIdle(true);
        const HRESULT begun = DXCheckResult(
            graphics->CommandList_BeginRecording(), false, true,
            QStringLiteral("Renderer_Init.FD3D12_CommandManager_Graphics.CommandList_BeginRecording"));
        if (SUCCEEDED(begun)) {
          P.FrameResult = r->AdjustGlobalViewPort();
          // The list is closed and executed even if the rebuild failed. Its error is taken over
          // only when the rebuild itself succeeded, so the first failure is the one kept.
          const HRESULT exec = graphics->CommandList_EndRecordingAndExecute(true, false, nullptr);
          if (SUCCEEDED(P.FrameResult) && FAILED(exec)) P.FrameResult = exec;
        }
      }
    }
  }
  if (SUCCEEDED(P.FrameResult)) P.FrameResult = r->D3D12_RenderFrame_Begin();
  // Tells FrameTail whether there is a frame to end. A failed begin skips the scene but not the
  // tail, which still signals the events and sweeps the deferred releases.
  P.FrameBegun = SUCCEEDED(P.FrameResult);
  if (P.FrameBegun) {
    FrameStart(P);
    ScenePasses();
  }
  tail.Run();
}

void TQMT_D3D_RenderTimerThread::FrameStart(TPass& P) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  const bool stepping = r->GetWaitFor_UpdatedAndWaiting_Event();
  r->RenderTime_FrameBeginOld = r->RenderTime_FrameBegin;
  // Display pacing (the visual engine's sleep time); a running headset paces the frames itself.
  auto* vr = dynamic_cast<IQMT_RendererOpenVRManager*>(r->FORV_OpenVR_Manager);
  const int32_t sleepAlways = r->FRenderSleepTime_Always.load();
  // The interval is in milliseconds, the sleep time in microseconds. The last test keeps their sum
  // above 0: an interval of 16.5 with a sleep time of -2000 aims at 14500 microseconds after the
  // last frame's begin, while -16500 or less switches the pacing off.
  if (!stepping && !(vr && vr->Active()) && P.WindowVisible && r->FVSync && r->FRenderSleepTime_Always_ON &&
      sleepAlways > -(r->FCurrent_DisplayRefreshIntervall * 1000)) {
    const int64_t start = QMT_MicrosecondsClock();
    r->RenderTime_FrameBegin += int64_t(std::trunc(r->FCurrent_DisplayRefreshIntervall * 1000 + sleepAlways));
    while (QMT_MicrosecondsClock() < r->RenderTime_FrameBegin) {
      // Sleeps in steps of 1 ms while more than 2000 microseconds remain and yields for the rest,
      // because a sleep can overrun. The idle event is withdrawn only in this last stretch.
      if (r->RenderTime_FrameBegin - QMT_MicrosecondsClock() > 2000) {
        Sleep(1);
      } else {
        r->RendererIsIdle_Event->ResetEvent();
        std::this_thread::yield();
      }
    }
    r->RenderTime_sPosition = int32_t(QMT_MicrosecondsClock() - start);
    if (r->InfoMode)
      r->InfoStr_TimeForNextFrame += QStringLiteral(" sPo: ") + ElapsedMillisecondsPlusText(QMT_MicrosecondsClock() - start, 2) +
                                     QStringLiteral("ms");
  }
  r->RendererIsIdle_Event->ResetEvent();
  r->RenderTime_FrameBegin = QMT_MicrosecondsClock();
  r->RenderTime_FrameBegin_MS = r->RenderTime_FrameBegin / 1000;
  r->FObjectsToDrawWhichAreNotLoadedYet.exchange(0);
  r->FObjectsWaitingForShaderStates.exchange(0);
  ++r->RenderFrameNr;
  RendererLANGroup().ReceiveAndProcessDataFromMotionCaptureSocket(int64_t(r->RenderFrameNr.load()));
  r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
  const TD3DXVector2 jitter = TAA_JitterOffset(r->RenderFrameNr.load());
  r->FTAA_PixelShiftVector[0] = jitter.x;
  r->FTAA_PixelShiftVector[1] = jitter.y;
  r->UpdateVREyeViewMatrixes();
  // Play position: while export steps, the engine's own (the exporter sets it frame by frame);
  // otherwise the transport's, handed to the engine so this frame is prepared at it.
  r->FOldPlayPosition = r->FActualPlayPosition;
  r->FOldPlayPositionMS = r->FActualPlayPositionMS;
  TGlobalMediaManager* t = GlobalMediaManager.load();
  IQMT_RendererVisualEngine* engine = r->FVisualEngine.load(std::memory_order_acquire);
  if (stepping && engine) {
    r->FActualPlayPosition = engine->GetPlayPosition();
  } else if (t) {
    r->FActualPlayPosition = t->GetPlayPosition();
    if (engine) engine->SetPlayPosition(r->FActualPlayPosition);
  }
  r->FActualPlayPositionMS = r->FActualPlayPosition / 10000;
  if (t && t->LiveClockStream_Master()) {
    // Cut to whole milliseconds first, then turned into seconds: 25000000 gives 2500 ms and 2.5 s.
    // The fraction is then 0.5, the sine about 1 and the cosine about 0; those two repeat every 2
    // seconds.
    const double seconds = double(t->LiveClockStream_Master()->GetPosition() / 10000) / 1000.0;
    r->FLiveClockPositionS_ForCurrentFrame = seconds;
    r->FLiveClockPositionS_ForCurrentFrame_ZeroToOne = float(seconds - std::floor(seconds));
    r->FLiveClockPositionS_ForCurrentFrame_Sin = float(std::sin(seconds * M_PI));
    r->FLiveClockPositionS_ForCurrentFrame_Cos = float(std::cos(seconds * M_PI));
  }
  if (auto* video = dynamic_cast<IQMT_RendererVideoObjectsManager*>(r->FVideoObjectsManager))
    video->RenderNewVideoFrames(0, false);
  if (r->EvPrepareScene) try {
      r->EvPrepareScene(this);
    } catch (const std::exception& e) {
      RendererLog(QStringLiteral("TQMT_D3D_RenderTimerThread.EvPrepareScene exception: ") + Msg(e));
    }
  int32_t busy = 0, outOfSync = 0;
  const bool loading = r->AnyObjectLoadingOrBusy(0, true, &busy, &outOfSync);
  int32_t cur = r->FCollectorMaxNumObjectsBusy.load();
  // Raises the stored maximum without a lock. A failed exchange reloads cur, so the loop ends as
  // soon as the stored value is large enough: 3 with busy at 5 becomes 5, while 7 stays 7.
  while (busy > cur && !r->FCollectorMaxNumObjectsBusy.compare_exchange_weak(cur, busy)) {
  }
  cur = r->FCollectorMaxNumObjectsOutOfSync.load();
  while (outOfSync > cur && !r->FCollectorMaxNumObjectsOutOfSync.compare_exchange_weak(cur, outOfSync)) {
  }
  if (stepping && !loading) r->FrameWillBeComplete = true;
  r->RenderTime_FrameBeginRendering = QMT_MicrosecondsClock();
  P.Presented = false;
}

void TQMT_D3D_RenderTimerThread::ScenePasses() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  // A false result asks for a re-initialisation. An exception is either logged here, so that the
  // caller carries on, or passed up to Pass, with the frame's tail run on the way out.
  auto scene = [&](const char* FailReason, bool CatchHere) {
    try {
      if (!r->RenderScene()) r->ForceReInitialize(QLatin1String(FailReason), false, false, false, 0);
    } catch (const std::exception& e) {
      if (!CatchHere) throw;
      RendererLog(QStringLiteral("TQMT_D3D_RenderTimerThread.RenderScene exception: ") + Msg(e));
    }
  };
  const bool multihead = r->FUseMultiheadMode && (r->FWindowedMultihead || r->FFullscreen);
  if (!multihead) {
    r->FViewportsPerSwapChain = r->FMaxRenderedViewports = 1;
    if (r->FUsed_SwapChains < 1 || !r->FRenderer_Initialized || r->FNeedsTo_Initialize) {
      r->ForceReInitialize(QStringLiteral("Renderthread: Renderer not initialized or error"), false, false, false, 0);
      return;
    }
    r->FCurrentSwapChainNr = r->FCurrentViewportNr = 0;
    scene("Renderthread: RenderScene failed", true);
    return;
  }
  // A count of 0 (not set yet) counts as 1.
  const int32_t swapChains = std::max(r->FUsed_SwapChains, 1), headsY = std::max(r->FUsed_HeadsY, 1);
  const int32_t adapters = r->RenderedPresetAdaptersCount();
  const bool one = r->FUsed_SwapChains <= 1;
  r->FMaxRenderedViewports = std::min(adapters, 4);
  // With 4 adapters, 2 swap chains and 1 head row, 4 / 2 / 1 gives 2 viewports per chain:
  // viewports 0 and 1 go to chain 0, 2 and 3 to chain 1, and the index wraps to 0. Six adapters
  // are cut to 4 first.
  r->FViewportsPerSwapChain = one ? r->FMaxRenderedViewports : r->FMaxRenderedViewports / swapChains / headsY;
  // Both flags are tested again before each viewport: a failed scene sets FNeedsTo_Initialize
  // through ForceReInitialize, and the remaining viewports are then left out.
  while (r->FCurrentViewportNr < r->FMaxRenderedViewports && r->FRenderer_Initialized && !r->FNeedsTo_Initialize) {
    if (one) {
      r->TotalObjectsDrawn = r->TotalTrianglesCount = r->TotalTextureCount = 0;
      struct TStep {
        TQMT_D3D_Renderer* R;
        ~TStep() {
          ++R->FCurrentViewportNr;
          ++R->FCurrentHeadCountNrOnAdapter;
        }
      } step{r};
      scene("RenderScene failed", false);
      continue;
    }
    r->TotalObjectsDrawn = r->TotalTrianglesCount = r->TotalTextureCount = 0;
    scene("RenderScene failed", true);
    ++r->FCurrentViewportNr;
    ++r->FCurrentHeadCountNrOnAdapter;
    if (r->FCurrentHeadCountNrOnAdapter >= std::max(r->FViewportsPerSwapChain, 1)) {
      r->FCurrentSwapChainNr = (r->FCurrentSwapChainNr + 1) % swapChains;
      r->FCurrentHeadCountNrOnAdapter = 0;
      ++r->FNumSwapChainSwappings;
    }
  }
}

void TQMT_D3D_RenderTimerThread::FrameTail(TPass& P) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (P.FrameBegun) {
    P.FrameBegun = false;
    r->D3D12_RenderFrame_End();
  }
  if (r->EvFinishedRendering) try {
      r->EvFinishedRendering(this);
    } catch (const std::exception& e) {
      RendererLog(QStringLiteral("TQMT_D3D_RenderTimerThread.EvFinishedRendering exception: ") + Msg(e));
    }
  r->SetNeedsCameraAndViewUpdate(false);
  r->InfoStr_TimeForNextFrame.clear();
  if (r->FFreezeScreenRequested.exchange(false)) {
    r->FFreezeScreenTimeOut_Internal = uint32_t(r->RenderTime_FrameBegin_MS) + uint32_t(r->FFreezeScreenTimeOutMS);
    r->FFreezeScreenInitiatedEvent->SetEvent();
  }
  r->RenderTime_FrameEndOld = r->RenderTime_FrameEnd;
  r->RenderTime_FrameEnd = QMT_MicrosecondsClock();
  if (r->GetWaitFor_UpdatedAndWaiting_Event()) {
    P.SteppedThisFrame = true;
    // Known only once drawn: an object whose pipelines were still being made is missing, and
    // the position is drawn again. Pipelines that never settle must not hold the export for good.
    const int32_t waiting = r->FObjectsWaitingForShaderStates.load();
    if (waiting == 0) {
      FPipelineWaitPosition = -1;
    } else if (r->FrameWillBeComplete) {
      const int64_t now = GetGlobalMSecClock();
      // A new position starts its own waiting time. With a limit of 10000, a position first seen
      // at 5000 is withheld until 15000; from then on it counts as complete with the objects
      // missing, and the log line appears once for it.
      if (FPipelineWaitPosition != r->FActualPlayPosition) {
        FPipelineWaitPosition = r->FActualPlayPosition;
        FPipelineWaitSinceMS = now;
        FPipelineWaitLogged = false;
      }
      if (now - FPipelineWaitSinceMS < int64_t(r->FStepPipelineWaitLimitMS)) {
        r->FrameWillBeComplete = false;
      } else if (!FPipelineWaitLogged) {
        FPipelineWaitLogged = true;
        RendererLog(QStringLiteral("Frame at %1 ms taken without %2 object(s) whose shader pipelines were not ready in %3 s")
                        .arg(r->FActualPlayPositionMS)
                        .arg(waiting)
                        .arg(r->FStepPipelineWaitLimitMS / 1000.0));
      }
    }
    if (r->FrameWillBeComplete || r->FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame) {
      // The Rendering lock is free while the reader works.
      ReleaseStep(P);
      r->RendererUpdated_Event->SetEvent();
      // Waits in slices of 100 for the reader's answer and signals the frame again after each. It
      // gives up when stepping ends, the Complete lock is wanted or the thread is to end, so that
      // a reader that stays silent cannot hold those up.
      while (!r->RendererUpdatedAndWaiting_Event->WaitFor(100)) {
        if (!r->GetWaitFor_UpdatedAndWaiting_Event() || !r->FCriticalSectionCompleteAvailable_Event->WaitFor(0) ||
            Terminate_Signal)
          break;
        r->RendererUpdated_Event->SetEvent();
      }
      r->RendererUpdatedAndWaiting_Event->ResetEvent();
    }
    r->RendererUpdated_Event->ResetEvent();
  } else {
    FPipelineWaitPosition = -1;  // the next run waits anew
  }
  if (r->FPresentRenderedFrames) {
    r->RenderTime_FramePresent = QMT_MicrosecondsClock();
    const bool presents = !P.Presented;
    P.FrameResult = r->Internal_Present(P.Presented);
    if (presents) P.FrameResult = r->SubmitVREyes(P.FrameResult);
    if (r->InfoMode)
      r->InfoStr_TimeForNextFrame += QStringLiteral(" P: ") +
                                     ElapsedMillisecondsPlusText(QMT_MicrosecondsClock() - r->RenderTime_FramePresent, 2) +
                                     QStringLiteral("ms");
    r->RendererIsIdle_Event->SetEvent();
    Statistics();
    r->TimeToWaitForNextFrame = -1;
    // Stepped frames skip the limit, so an export is not slowed by it. Otherwise the target lies
    // one microsecond short of a full interval after the frame began: an interval of 20 gives
    // begin + 19999 microseconds.
    if (!P.SteppedThisFrame) {
      if (r->FRenderFPSLimitEnabled)
        r->TimeToWaitForNextFrame = r->RenderTime_FrameBegin - 1 + int64_t(r->FRenderFPS_LimitIntervall) * 1000;
      if (r->TimeToWaitForNextFrame >= 0) {
        const int64_t start = QMT_MicrosecondsClock();
        while (QMT_MicrosecondsClock() < r->TimeToWaitForNextFrame) std::this_thread::yield();
        if (r->InfoMode)
          r->InfoStr_TimeForNextFrame +=
              QStringLiteral(" ST: ") + ElapsedMillisecondsPlusText(QMT_MicrosecondsClock() - start, 2) + QStringLiteral("ms");
      }
    }
  }
  ReleaseStep(P);
  r->RenderTime_FrameEndBehindVideo = QMT_MicrosecondsClock();
  r->AdapterReadyEvent->SetEvent();
}

// The averages weigh the old value ten to one: 10000 with a new 21000 gives 121000 / 11 = 11000.
// The interval is held to at least 1 microsecond so that it can be divided by; 20000 microseconds
// give 50 frames per second.
void TQMT_D3D_RenderTimerThread::Statistics() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  r->RenderTime_DrawingScene = int32_t(std::max<int64_t>(1, r->RenderTime_FrameEnd - r->RenderTime_FrameBeginRendering));
  r->RenderTimeAverage_DrawingScene = (r->RenderTimeAverage_DrawingScene * 10 + r->RenderTime_DrawingScene) / 11;
  r->RenderTime_DrawingSceneTotal =
      int32_t(std::max<int64_t>(1, r->RenderTime_FrameEndBehindPresent - r->RenderTime_FrameBegin));
  r->RenderTimeAverage_DrawingSceneAfterPresent =
      (r->RenderTimeAverage_DrawingSceneAfterPresent * 10 + r->RenderTime_DrawingSceneTotal) / 11;
  r->AdapterReadyEvent->SetEvent();
  r->RenderTime_IntervallOld = r->RenderTime_Intervall;
  r->RenderTime_Intervall = std::max(1.0, double(r->RenderTime_FrameBegin - r->RenderTime_FrameBeginOld));
  r->RenderTime_Intervall_MS = std::max(1.0, r->RenderTime_Intervall / 1000);
  r->RenderTime_Intervall_MS_Int = int32_t(r->RenderTime_Intervall_MS);
  r->RenderAverageIntervall = (r->RenderAverageIntervall * 10 + r->RenderTime_Intervall) / 11;
  r->RenderTime_LastFPS = 1000000.0 / r->RenderTime_Intervall;
  r->RenderAverageFPS = r->RenderAverageIntervall > 0 ? 1000000.0 / r->RenderAverageIntervall : 0;
  // Minimum and maximum over two-second windows.
  if (r->RenderTime_LastFPS < r->RenderMinFPS || r->RenderTime_FrameEnd > FMinFPSResetTime) {
    r->RenderMinFPS = r->RenderTime_LastFPS;
    // A new minimum restarts the window as well, so the current rate replaces the value once two
    // seconds have passed without a lower one.
    FMinFPSResetTime = r->RenderTime_FrameEnd + 2000000;
  }
  if (r->RenderTime_LastFPS > r->RenderMaxFPS || r->RenderTime_FrameEnd > FMaxFPSResetTime) {
    r->RenderMaxFPS = r->RenderTime_LastFPS;
    FMaxFPSResetTime = r->RenderTime_FrameEnd + 2000000;
  }
}
