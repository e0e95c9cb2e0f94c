// Device reset and release, the counted Complete lock, the render-timer switch, the timing role
// among video players and the renderer's step of the main thread's idle chain.
#include "render/core/QMT_D3D_Renderer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "platform/HookSlot.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/Global_StartupManager.h"
#include "render/foundation/ORV_Renderer_DLSS_Manager.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

// Raised by Renderer_Reset for its whole run. A second reset then returns S_FALSE, and the idle
// step does nothing.
std::atomic<bool> QMT_Renderer_ResetInProgress{false};
extern std::atomic<bool> QMT_Renderer_InitializeInProgress;

namespace {

// Keeps IdleAction from running inside itself, should one of its steps lead back into the idle
// chain.
std::atomic<bool> g_IdleActionInProgress{false};

void FileLog(const QString& Text) { RendererLogMessage(Text, true, false, QString()); }

// How long a pending re-initialisation leaves the main window to put its arrangement back first;
// the main window's own pass takes a few milliseconds.
constexpr int64_t kOutputRecoveryWaitMS = 1000;

// Remembers whether Escape is held (and was pressed since the last query): the application's
// key events pass this filter first.
class TEscapeKeyFilter : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
      auto* k = static_cast<QKeyEvent*>(Event);
      // Auto-repeat is ignored, so holding the key counts as one press.
      if (k->key() == Qt::Key_Escape && !k->isAutoRepeat()) {
        Down = Event->type() == QEvent::KeyPress;
        // Keeps a short tap: pressed and released between two queries, Down is false again but
        // this flag still reports it.
        if (Down) PressedSinceQuery = true;
      }
    }
    // The event is passed on, so the filter watches keys without taking them from the application.
    return QObject::eventFilter(Watched, Event);
  }
  // Atomic because the main thread writes them while a query may come from another thread.
  std::atomic<bool> Down{false}, PressedSinceQuery{false};
};

TEscapeKeyFilter* EscapeFilter() {
  static TEscapeKeyFilter* filter = nullptr;
  // The filter is created on the main thread alone, since Qt wants an event filter to live in the
  // thread of the object it watches. Other threads get the existing filter, or nullptr before it
  // exists. The application owns it as its parent.
  if (!filter && QCoreApplication::instance() && IsMainThread()) {
    filter = new TEscapeKeyFilter;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
  }
  return filter;
}

THookSlot<IQMT_RendererEnvironment> g_Environment{"RendererEnvironment"};
THookSlot<IQMT_RendererLANGroup> g_LANGroup{"RendererLANGroup"};

}  // namespace

// Called on the main thread once the application exists, this lets later queries from other
// threads find a filter.
void QMT_InstallEscapeKeyFilter() { EscapeFilter(); }

bool QMT_EscapeKeyDown() {
  TEscapeKeyFilter* f = EscapeFilter();
  if (!f) return false;
  // The exchange reads and clears in one step, so a press is reported once after the key is up.
  // While the key is held, every query gives true through Down.
  const bool pressed = f->PressedSinceQuery.exchange(false);
  return f->Down.load() || pressed;
}

void SetRendererEnvironment(IQMT_RendererEnvironment* Environment) { g_Environment.Set(Environment); }
// The address of a reference, so callers use the result without a null test.
IQMT_RendererEnvironment* RendererEnvironment() { return &g_Environment.Get(); }

void SetRendererLANGroup(IQMT_RendererLANGroup* Hook) { g_LANGroup.Set(Hook); }
IQMT_RendererLANGroup& RendererLANGroup() { return g_LANGroup.Get(); }

// ---------------------------------------------------------------- Complete lock

void TQMT_D3D_Renderer::EnterCriticalSection_Complete() {
  // Only the step from 0 to 1 stops the threads. A nested entry gets n = 2, skips that part and
  // takes the shared access once more, so each Enter needs its own Leave.
  const int32_t n = ++Complete_CS_Counter;
  const QString t = QStringLiteral("Renderer.Lock.Complete.Enter[%1]...").arg(n);
  if (n == 1) {
    FCriticalSectionCompleteAvailable_Event->ResetEvent();
    // The loader stops first, then the render thread. A thread never waits for itself (a hook
    // running on it that takes the lock).
    const uint32_t self = GetCurrentThreadId();
    if (FObjectLoaderThread && FObjectLoaderThread->ThreadID() != self) {
      // The forced run wakes the loader out of its wait, so that it gets to report itself
      // inactive. The wait for that report has no time limit.
      FObjectLoaderThread->FObjectLoaderForceARun_Event.SetEvent();
      FObjectLoaderThread->InActive_Because_CriticalSection_Complete_Event.WaitFor(INFINITE);
    }
    if (FRenderThread && FRenderThread->ThreadID() != self) {
      FRenderThread->FRenderTimerForceARun_Event.SetEvent();
      FRenderThread->InActive_Because_CriticalSection_Complete_Event.WaitFor(INFINITE);
    }
  }
  // The outcome goes to the log; the count stays raised either way.
  const bool granted = GlobalSyncAccess(true, ThreadIndex, true);
  RendererLog(t + (granted ? QStringLiteral("OK") : QStringLiteral("FAILED")));
}

void TQMT_D3D_Renderer::LeaveCriticalSection_Complete() {
  // The access is given back before the count falls and the event is set, so a thread woken by the
  // event does not find it still taken by this call.
  GlobalSyncAccess(false, ThreadIndex, true);
  const int32_t n = --Complete_CS_Counter;
  RendererLog(QStringLiteral("Renderer.Lock.Complete.Leave[%1]").arg(n));
  if (n == 0) FCriticalSectionCompleteAvailable_Event->SetEvent();
}

// ---------------------------------------------------------------- render timer

bool TQMT_D3D_Renderer::GetRenderer_TimerEnabled() const { return FRenderThread && FRenderTimerEnabled; }

void TQMT_D3D_Renderer::SetRenderer_TimerEnabled(bool Value) {
  // Once the program is closing, the timer can be switched off but no longer on.
  if (ProgramClosing.load()) Value = false;
  if (!FRenderThread || Value == GetRenderer_TimerEnabled()) return;
  RendererLog(QStringLiteral("RenderTimer[Reset Inactivity]"));
  // Cleared before the switch: a signal left from an earlier idle pass would end the wait below at
  // once, while the thread may still be drawing.
  FRenderThread->FRenderTimerIsInactive_Event.ResetEvent();
  if (Value) {
    RendererLog(QStringLiteral("RenderTimer[->ON]"));
    // The flag is set before the event, so the woken thread already reads the new value.
    FRenderTimerEnabled = true;
    FRenderThread->FRenderTimerEnabled_Event.SetEvent();
    RendererLog(QStringLiteral("RenderTimer[ON]"));
  } else {
    RendererLog(QStringLiteral("RenderTimer[OFF]..."));
    FRenderTimerEnabled = false;
    FRenderThread->FRenderTimerEnabled_Event.ResetEvent();
    // The thread takes its idle pass now rather than at the end of its 1 s wait.
    FRenderThread->FRenderTimerForceARun_Event.SetEvent();
    // The render thread cannot wait for itself, and a terminating one may not answer. The wait
    // ends after 10 s at the latest and the caller then goes on.
    if (!FRenderThread->Terminate_Signal && FRenderThread->ThreadID() != GetCurrentThreadId())
      FRenderThread->FRenderTimerIsInactive_Event.WaitFor(10000);
    RendererLog(QStringLiteral("RenderTimer[OFF]...DONE"));
  }
}

// ---------------------------------------------------------------- timing role of video players

bool TQMT_D3D_Renderer::SlowDownRendering(uint32_t& CheckTime, float FrameTimeDeltaAverage,
                                          float FrameTimeDeltaSoll, int64_t /*PlayPositionForNextFrame*/) {
  // One player at a time holds the timing role, and CheckTime is its token. The caller gets the
  // role when nobody has it, when its token matches, when the holder's time has run out, or when
  // it needs shorter frames. If the holder wants 40 and runs at 40, a caller with 16.7 for both
  // values takes over at once, since 16.7 is below 39.99; one wanting 41.7 must wait.
  std::scoped_lock lock(ContinueRendering_CS);
  const uint32_t now = uint32_t(GetGlobalMSecClock());
  const uint32_t next = uint32_t(NextContinueRenderingTime.load());
  // The signed difference survives the wrap of the 32-bit clock: with next at 5 and now at
  // 0xFFFFFFF0 it is 21, so the time is not yet over. The last test covers a holder that misses
  // its target: wanting 16.7 but averaging 25, it loses the role to a player wanting 20, as 20 is
  // below 24.
  const bool take = next == 0 || next == CheckTime || int32_t(next - now) < 0 ||
                    (FrameTimeDeltaSoll < float(Current_ContinueRenderingEvent_FrameTimeDeltaSoll) - 0.01f &&
                     FrameTimeDeltaAverage < float(Current_ContinueRenderingEvent_FrameTimeDeltaSoll) - 0.01f) ||
                    FrameTimeDeltaSoll < float(Current_ContinueRenderingEvent_FrameTimeDeltaAverage) - 1.0f;
  if (!take) return false;
  Current_ContinueRenderingEvent_FrameTimeDeltaAverage = FrameTimeDeltaAverage;
  Current_ContinueRenderingEvent_FrameTimeDeltaSoll = FrameTimeDeltaSoll;
  // The holder has to call again within 70 ms to be sure of the role; after that, any caller may
  // take it.
  CheckTime = now + 70;
  NextContinueRenderingTime.exchange(int32_t(CheckTime));
  return true;
}

// ---------------------------------------------------------------- reset

void TQMT_D3D_Renderer::Renderer_UnloadAndReleaseAllResources(HRESULT& Result) {
  FileLog(QStringLiteral("Renderer_Reset: UnloadAndReleaseAllResources..."));
  try {
    // The unload request goes out once per reset, but again when the program is closing.
    // Renderer_Reset takes it back at its end.
    if (!FRenderer_Initializing_UnloadALL || ProgramClosing.load()) {
      FRenderer_Initializing_UnloadALL = true;
      SetUnloadAll(true);
    }
    // Held while viewports, fonts and vertex data go, so that no frame is drawn from half-released
    // state. A throw gives it back through the guard.
    TRenderingLock rendering(this, INFINITE);
    // The cast gives nullptr for a missing manager as well, so those steps are simply left out.
    if (auto* video = dynamic_cast<IQMT_RendererVideoObjectsManager*>(FVideoObjectsManager))
      video->CheckVideoGraphs(true, false);
    FRenderer_Initialized = false;
    FNumSwapChainSwappings = 0;
    FCurrentViewport_Index = FCurrentHead_Index = FCurrentSwapChainNr = FCurrentViewportNr = 0;
    FMaxRenderedViewports = 1;
    FUsed_SwapChains = 0;
    if (auto* warps = dynamic_cast<IQMT_RendererWarpManager*>(FWarpManager)) warps->ResetWarps();
    if (auto* masks = dynamic_cast<IQMT_RendererSoftedgeMaskManager*>(FSoftedgeMaskManager))
      masks->ResetSoftedgeMasks();
    if (auto* font = dynamic_cast<IQMT_RendererInfoFont*>(InfoStr_QMTFont)) font->DeleteDeviceObjects();
    FFreezeScreenRequested = false;
    FFreezeScreenInProgress = false;
    FreezeScreenTextures_Release();
    FViewPort.clear();
    FViewPortHeadToBackbuffer.clear();
    FViewPortDev.clear();
    FViewPortRectVertexes.clear();
    FViewPortAspectRatio.clear();
    FViewPortAspectInfoStr.clear();
    FUsed_Viewports = FUsed_HeadsX = FUsed_HeadsY = 0;
    FD3D12_VertexData_ViewPortRectVertexes.SetToNil();
    FD3D12_VertexData_Quad.SetToNil();
    rendering.Release();
    FileLog(QStringLiteral("Renderer_Reset: UnloadAndReleaseAllResources...OK"));
  } catch (const std::exception& e) {
    // The exception stops here and becomes E_UNEXPECTED, unless Result already holds an earlier
    // failure, which is kept. The caller can go on and release the device.
    if (SUCCEEDED(Result)) Result = E_UNEXPECTED;
    FileLog(QStringLiteral("Renderer_Reset.UnloadAndReleaseAllResources() Exception: ") + QString::fromUtf8(e.what()));
  }
}

void TQMT_D3D_Renderer::Renderer_DoReleaseDevice(HRESULT& Result) {
  FileLog(QStringLiteral("Renderer_Reset.DoReleaseDevice..."));
  try {
    BackbufferRenderTargetData_Release(-1);
    // The render thread has to be idle before anything it draws with is released.
    SetRenderer_TimerEnabled(false);
    if (auto* video = dynamic_cast<IQMT_RendererVideoObjectsManager*>(FVideoObjectsManager))
      video->CheckVideoGraphs(true, true);
    FShadersNeedsReInit = true;
    FRenderer_Initialized = false;
    Renderer_UnloadAndReleaseAllResources(Result);
    CheckDisableFullscreenState();
    // Every object built on the device goes, then the device: the compiled techniques hold
    // root signatures and pipelines of it.
    if (FD3D12_Shader_Manager) FD3D12_Shader_Manager->Shaders_Clear();
    D3D12_Device_Release();
    FDXGI_BackbufferCount = 0;
    FDXGI_BackbufferIndex = 0;
    // Renderer_Reset tests this pointer: once it is empty, releasing the factory does not release
    // the device a second time.
    FD3D12_Device.reset();
    if (FDLSS_Manager) FDLSS_Manager->DLSS_Release();
    FileLog(QStringLiteral("Renderer_Reset.DoReleaseDevice: Done"));
  } catch (const std::exception& e) {
    FileLog(QStringLiteral("Renderer_Reset.DoReleaseDevice Exception: ") + QString::fromUtf8(e.what()));
  }
}

HRESULT TQMT_D3D_Renderer::Renderer_Reset(bool Release3DDevice, bool ReInitDXGI) {
  EnterCriticalSection_Complete();
  // The flag is tested under the Complete lock. A call that finds a reset already running gives
  // its lock back and changes nothing.
  if (QMT_Renderer_ResetInProgress.exchange(true)) {
    LeaveCriticalSection_Complete();
    return S_FALSE;
  }
  // Requests noted earlier in the FNeedsTo_ flags are joined with the arguments. They are read
  // here because finish clears them.
  const bool releaseDevice = Release3DDevice || FNeedsTo_ReleaseDevice;
  const QString text = QStringLiteral("Renderer_Reset(") +
                       (FRenderer_Initialized ? QStringLiteral(" [IsInitialized] ") : QString()) +
                       (EnumerationMode ? QStringLiteral(" EnumerationMode ") : QString()) +
                       (releaseDevice ? QStringLiteral(" Release3DDevice ") : QString()) +
                       (ReInitDXGI || FNeedsTo_ReInitDXGI ? QStringLiteral(" DXGI-ReInit ") : QString()) +
                       QStringLiteral(")... ");
  RendererLog(text);
  HRESULT result = S_OK;
  bool wasInitialized = false;
  // The shared ending for the normal way and for a throw: without it the reset flag and the
  // Complete lock would stay taken.
  auto finish = [&] {
    FNeedsTo_ReleaseDevice = false;
    FNeedsTo_ReInitDXGI = false;
    FRenderer_Initialized = false;
    LoadingObjects_NumTexturesUpdated = 0;
    LoadingObjects_BytesTransferred = 0;
    // The whole list can go regardless of frame numbers, because the command managers were waited
    // idle before.
    if (FInterfacesToReleaseList) FInterfacesToReleaseList->ReleaseAllAndClear();
    SetSystemBusy(false);
    if (wasInitialized) {
      const int64_t t = GetGlobalMSecClock() + 1000;
      int64_t cur = NextTimeAllowedToInitialize.load();
      // Moves the earliest next start to one second from now, but does not bring a later one
      // forward: if 9000 is stored and t is 8000, the loop ends at once. A failed exchange reloads
      // cur and the test runs again.
      while (cur < t && !NextTimeAllowedToInitialize.compare_exchange_weak(cur, t)) {
      }
    }
    if (FRenderer_Initializing_UnloadALL) {
      FRenderer_Initializing_UnloadALL = false;
      if (!ProgramClosing.load())
        SetUnloadAll(false);
    }
    RendererLog(text + QStringLiteral("DONE"));
    // Lowered before the lock is left. The other way round, the next thread to get the lock could
    // still see the flag and return S_FALSE without a reset.
    QMT_Renderer_ResetInProgress = false;
    LeaveCriticalSection_Complete();
  };
  FDontLoadObjectsTime.exchange(0xFFFFFFFFu);
  SetRenderer_TimerEnabled(false);
  // With the render thread stopped no new work comes from it, and waiting for the GPU makes it
  // possible to release what the last frames used.
  D3D12_CommandManagers_WaitIdle(true);
  SetSystemBusy(true);
  // A failed present of the old device must not count against the next one.
  FPresentResult = 0;
  FPresentResult_Last = 0;
  try {
    // The old value is taken before Renderer_DoReleaseDevice lowers the flag; finish needs it to
    // decide on the one-second pause.
    wasInitialized = FRenderer_Initialized.exchange(false);
    if (releaseDevice || ProgramClosing.load()) Renderer_DoReleaseDevice(result);
    // This also serves a reset that keeps its device: a raised FShadersNeedsReInit is then enough
    // to drop the compiled techniques.
    if (FShadersNeedsReInit || !FD3D12_Device) {
      FShadersNeedsReInit = false;
      if (FD3D12_Shader_Manager) FD3D12_Shader_Manager->Shaders_Clear();
    }
    if (auto* vr = dynamic_cast<IQMT_RendererOpenVRManager*>(FORV_OpenVR_Manager); vr && vr->Active()) {
      RendererLog(QStringLiteral("Renderer_Reset: Unloading ORV_OpenVR..."));
      vr->Release_VR(false);
    }
    const bool notCurrent = FDXGI_Factory && !FDXGI_Factory->IsCurrent();
    if (notCurrent) RendererLog(QStringLiteral("Renderer_Reset: DXGI_Factory reports adapter changes -> Re-Init DXGI..."));
    // A factory that is no longer current is replaced even if nobody asked for it. Swap chain and
    // adapter lists go before the device and the factory they came from.
    if (FDXGI_Factory && (ReInitDXGI || FNeedsTo_ReInitDXGI || ProgramClosing.load() || notCurrent)) {
      RendererLog(QStringLiteral("Renderer_Reset: Releasing DXGIFactory..."));
      ReleaseSwapChain();
      DXGI_ReleaseAdapterLists();
      // The device lives on the factory's instance: it goes before the instance.
      if (FD3D12_Device) Renderer_DoReleaseDevice(result);
      DXGI_ReleaseFactory();
    }
    if (!EnumerationMode && releaseDevice && NvAPI_Initialized) {
      RendererLog(QStringLiteral("Renderer_Reset: Unloading nvAPI..."));
      NvAPI_Initialized = false;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}

// ---------------------------------------------------------------- idle step

void TQMT_D3D_Renderer::IdleAction(void* /*Sender*/, int64_t IdleTime) {
  if (g_IdleActionInProgress.load() || QMT_Renderer_ResetInProgress.load() ||
      QMT_Renderer_InitializeInProgress.load() || ProgramNotRunning.load() || EnumerationMode ||
      FRenderer_Initializing > 0)
    return;
  g_IdleActionInProgress = true;
  // The destructor lowers the flag on every way out, including an exception that the handler below
  // does not catch.
  struct TClear {
    ~TClear() { g_IdleActionInProgress = false; }
  } clear;
  IQMT_RendererEnvironment* env = RendererEnvironment();
  RendererTime_LastPass_IdleAction = GetGlobalMSecClock();
  // An IdleTime of -1 means now.
  if (IdleTime == -1) IdleTime = RendererTime_LastPass_IdleAction;
  try {
    // The command stays pending until EndFreezeScreen succeeds, so a refusal is tried again on the
    // next idle pass. A connected slave drops it instead of ending the freeze itself.
    if (FReadyForEndFreezeScreenCommand && FFreezeScreenInProgress && !FEndedFreezeScreenByEndFreezeCommand &&
        D3D12_DeviceIfReady()) {
      if (env->IsLANGroupConnectedSlave())
        FReadyForEndFreezeScreenCommand = false;
      else if (EndFreezeScreen(FFreezeScreenFadeDurationMS, rfmWaitUntilLoaded))
        FReadyForEndFreezeScreenCommand = false;
    }
    // The exchange uses the request up even when multihead mode is not active.
    if (NeedsMultihead_ForceCheckForRenderSettingsAdjustments.exchange(false) && ActuallyUsingMultiheadMode())
      if (TQMT_MultiAdapterPresentationConfiguration_PresetView* rendered = CurrentPreset_Rendered())
        rendered->CheckFor_RendererReInit_BecauseMultiheadSettingsChanged();
    // Warps the render thread asked for by name are created here, never on the render thread.
    if (auto* warps = dynamic_cast<IQMT_RendererWarpManager*>(FWarpManager)) warps->IdleAction();
    if (auto* masks = dynamic_cast<IQMT_RendererSoftedgeMaskManager*>(FSoftedgeMaskManager)) masks->IdleAction();
    if (FStereo3D_ForceUpdate_ActiveValues) {
      // Lowered before the update, so a request raised meanwhile is kept for the next pass.
      FStereo3D_ForceUpdate_ActiveValues = false;
      Stereo3D_UpdateActiveValues();
    }
    // Limits these checks to one pass in about 50 ms: run at 1000, the next time is 1050, so a
    // pass at 1040 skips them and one at 1051 runs them.
    if (uint32_t(TimeNextCheckFor_MainthreadThings) < uint32_t(IdleTime)) {
      TimeNextCheckFor_MainthreadThings = IdleTime + 50;
      NvAPI_Check3DVision_Status();
      ServeVREvents();
    }
    if (D3D12_DeviceIfReady()) {
      CheckPresentationWatchdog(QStringLiteral("IdleAction: "));
      // Leaving and re-entering fullscreen takes two idle passes, 2 to 1 and then 1 to 0. The
      // state changes after SetFullScreen returns, so a step that throws is repeated on the next
      // pass.
      if (FFullscreen_FallbackToWindowedMode == 2) {
        FileLog(QStringLiteral("Exclusive fullscreen state loss [1/2]: Switching temporary to windowed mode..."));
        SetFullScreen(false);
        FFullscreen_FallbackToWindowedMode.exchange(1);
      } else if (FFullscreen_FallbackToWindowedMode == 1) {
        FileLog(QStringLiteral("Exclusive fullscreen state loss [2/2]: Switching back to fullscreen mode..."));
        SetFullScreen(true);
        FFullscreen_FallbackToWindowedMode.exchange(0);
      }
    }
    if (IdleReInitializeAllowed()) {
      FileLog(QStringLiteral("IdleAction: Renderer initialize..."));
      struct TAfter {
        TQMT_D3D_Renderer* R;
        ~TAfter() {
          // Runs after the initialisation, failed or not, and spaces the attempts by 250 ms: a
          // pass at 10000 sets 10250. A later time set meanwhile, such as the second after a
          // reset, is left alone.
          if (R->RendererTime_LastPass_IdleAction >= R->NextTimeAllowedToInitialize.load())
            R->NextTimeAllowedToInitialize = R->RendererTime_LastPass_IdleAction + 250;
        }
      } after{this};
      Renderer_Initialize();
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D_Renderer.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

// Quits may be null. Code 700 gives "ORV OpenVR event: VREvent_Quit" and true; a code outside the
// table, such as 999, gives "VREvent[999]" and false. Of the quit events, 701 and 702 do not count
// as leaving VR.
QString OpenVREventText(uint32_t EventType, bool* Quits) {
  static const struct {
    uint32_t Code;
    const char* Name;
    bool Quits;
  } kEvents[] = {{700, "VREvent_Quit", true},
                 {701, "VREvent_ProcessQuit", false},
                 {702, "VREvent_QuitAborted_UserPrompt", false},
                 {703, "VREvent_QuitAcknowledged", true},
                 {704, "VREvent_DriverRequestedQuit", true},
                 {103, "VREvent_TrackedDeviceUserInteractionStarted", false},
                 {104, "VREvent_TrackedDeviceUserInteractionEnded", false},
                 {105, "VREvent_IpdChanged", false},
                 {106, "VREvent_EnterStandbyMode", false},
                 {107, "VREvent_LeaveStandbyMode", false},
                 {404, "VREvent_SceneApplicationChanged", false},
                 {1306, "VREvent_ProcessConnected", false},
                 {1307, "VREvent_ProcessDisconnected", false}};
  const QString prefix = QStringLiteral("ORV OpenVR event: ");
  for (const auto& e : kEvents)
    if (e.Code == EventType) {
      if (Quits) *Quits = e.Quits;
      return prefix + QLatin1String(e.Name);
    }
  if (Quits) *Quits = false;
  return prefix + QStringLiteral("VREvent[%1]").arg(EventType);
}

void TQMT_D3D_Renderer::ServeVREvents() {
  auto* vr = dynamic_cast<IQMT_RendererOpenVRManager*>(FORV_OpenVR_Manager);
  if (!vr || !vr->Active()) return;
  bool quit = false;
  // Called after the loop and also from the handler, so a quit read before an exception is still
  // carried out.
  auto releaseOnQuit = [&] {
    if (!quit) return;
    // No frame may be drawn while VR is released. The lock stays held until the transport has been
    // stopped too.
    const TRenderingLock rendering(this, INFINITE);
    RendererLog(QStringLiteral("ORV OpenVR: Releasing VR..."));
    vr->Release_VR(true);
    SetNeedsAdjustGlobalViewPort(true);
    RendererLog(QStringLiteral("ORV OpenVR: Releasing VR -> Playback STOP..."));
    RendererEnvironment()->StopTransport();
    RendererLog(QStringLiteral("ORV OpenVR: Releasing VR...OK"));
  };
  try {
    uint32_t event = 0;
    // A quit does not end the loop: the waiting events are read to the end and VR is released once
    // afterwards. Active is tested again before each event.
    while (vr->Active() && vr->ProcessMessage(event)) {
      bool quits = false;
      FileLog(OpenVREventText(event, &quits));
      quit = quit || quits;
    }
  } catch (...) {
    releaseOnQuit();
    throw;
  }
  releaseOnQuit();
  // After a release there is no wanted size left to follow.
  if (quit || !ActuallyUsingMultiheadMode() || !vr->Active()) return;
  TQMT_MultiAdapterPresentationConfiguration_PresetView* rendered = CurrentPreset_Rendered();
  if (!rendered || !rendered->FVR_Enabled) return;
  if (vr->UpdateWantedSize(uint32_t(FVirtualHead_Size.x), uint32_t(FVirtualHead_Size.y))) {
    RendererLog(QStringLiteral("ORV OpenVR wanted size changed to[%1 x %2]").arg(vr->WantedWidth()).arg(vr->WantedHeight()));
    SetNeedsAdjustGlobalViewPort(true);
  }
}

bool TQMT_D3D_Renderer::RenderWindowShown() const {
  QWindow* w = FRenderWindow.data();
  if (!w) return false;
  // A window the factory's release took down stays shown for its next swap chain; an embedded
  // one is shown only while every window it sits in is.
  if (!w->isVisible() && !FRenderWindowHiddenByFactoryRelease) return false;
  // Goes up through the parents: one hidden parent or one minimized window on the way is enough
  // for false. The render window's own visibility is left out here because the test above has
  // settled it.
  for (; w; w = w->parent()) {
    if (w != FRenderWindow.data() && !w->isVisible()) return false;
    if (w->windowStates() & Qt::WindowMinimized) return false;
  }
  return true;
}

bool TQMT_D3D_Renderer::IdleReInitializeAllowed() {
  IQMT_RendererEnvironment* env = RendererEnvironment();
  const bool recoveryPending = env->OutputRecoveryState() == 2 && !env->IsProjectLoading();
  // Comes before the early returns, so that the next recovery is measured from its own start and
  // not from an old one.
  if (!recoveryPending) FOutputRecoveryWaitSince = -1;
  if (RendererTime_LastPass_IdleAction < NextTimeAllowedToInitialize.load()) return false;
  if (!env->OutputEnabled()) return false;
  if (FRenderingBlocked || !FNeedsTo_Initialize) return false;
  // In exclusive fullscreen the start waits until the window was last brought to the front with
  // success.
  if (GetFullScreen_Exclusive() && !QMT_PresentationWatchdog_LastBringToFrontOK.load()) return false;
  // State 2: the main window puts its arrangement back before the device comes. With the output
  // on it waits for this very device to do so, so the wait is bounded instead of stalling both.
  if (recoveryPending) {
    // The wait begins with the first pass that gets through the tests above. Begun at 5000, a pass
    // at 5999 still returns false and one at 6000 goes on.
    if (FOutputRecoveryWaitSince < 0) FOutputRecoveryWaitSince = RendererTime_LastPass_IdleAction;
    if (RendererTime_LastPass_IdleAction - FOutputRecoveryWaitSince < kOutputRecoveryWaitMS) return false;
  }
  // While the left button is held in the active application the start is put off, so it does not
  // cut into a drag. The cast comes first because a plain QCoreApplication has no mouse or
  // application state to ask for.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
      QGuiApplication::applicationState() == Qt::ApplicationActive &&
      (QGuiApplication::mouseButtons() & Qt::LeftButton))
    return false;
  // Without an output window the offscreen images stand in: nothing to be hidden.
  return !FRenderWindow || RenderWindowShown();
}
