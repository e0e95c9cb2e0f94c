// Freeze screen and black screen: the operations other subsystems call (main thread, under the
// Rendering lock), the per-head freeze textures, and the fades the render thread advances on the
// pass of head 0.
#include "render/core/QMT_D3D_Renderer.h"

#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "core/Global_StartupManager_State.h"
#include "playback/GlobalMedia_Manager.h"

#include <algorithm>

// The group call goes out ahead of the local checks, so a local return further down does not mean
// that the group was not told. Clearing both command flags here makes the new freeze wait for its
// own EndFreezeScreen.
void TQMT_D3D_Renderer::BeginFreezeScreen(int32_t TimeOutMS, int32_t FadeDurationMS, TQMT_RendererFreezeScreenMode Mode) {
  if (FFreezeScreenInProgress || FFreezeScreenRequested) return;
  RendererLANGroup().BeginFreezeScreen(TimeOutMS, FadeDurationMS);
  FEndedFreezeScreenByEndFreezeCommand = false;
  FReadyForEndFreezeScreenCommand = false;
  if (GetWaitFor_UpdatedAndWaiting_Event()) return;
  if (!D3D12_DeviceIfReady()) return;
  bool started = false;
  {
    TRenderingLock lock(this, 1000);
    if (!lock.Held()) return;
    if (!FreezeScreenTextures_Prepare(true) || int32_t(FFreezeScreenTexture.size()) != FUsed_Viewports) return;
    // Tested again because the test at the top ran without the lock. If a freeze is already
    // running by now, just its mode is replaced and started stays false, so the caller does not
    // wait for a capture.
    if (!FFreezeScreenInProgress) {
      // Reset before the request is raised, so that a signal left from an earlier freeze cannot
      // end the wait below.
      FFreezeScreenInitiatedEvent->ResetEvent();
      FFreezeScreenInProgress = true;
      // Only the manual mode stands for the caller's time; the others stand briefly, then hold.
      FFreezeScreenTimeOutMS = Mode == frmFreezeUntilManualOFF ? TimeOutMS : 100;
      FFreezeScreenFadeDurationMS = FadeDurationMS;
      // The stand time counts from the frame's begin. With a frame begin of 50000 and a TimeOutMS
      // of 2000, manual mode gives 52000 and the other modes give 50100.
      FFreezeScreenTimeOut_Internal = uint32_t(RenderTime_FrameBegin_MS) + uint32_t(FFreezeScreenTimeOutMS);
      FFreezeScreenFactor = 1.0f;
      FFreezeScreenRequested = true;
      started = true;
    }
    FFreezeScreenMode = Mode;
  }
  // The render thread captures the picture on its next frame.
  if (started) FFreezeScreenInitiatedEvent->WaitFor(FFreezeScreenInitiatedWaitMS);
}

bool TQMT_D3D_Renderer::EndFreezeScreen(int32_t FadeDurationMS, TQMT_RendererFreezeScreenMode Mode) {
  if (ProgramNotRunning.load()) return false;
  // A show loading a project behind a freeze keeps the frozen picture until it is loaded.
  TGlobalMediaManager* t = GlobalMediaManager.load();
  if ((t && t->IsProjectLoading()) || RendererEnvironment()->IsProjectLoading()) return false;
  RendererLANGroup().EndFreezeScreen(FadeDurationMS);
  TRenderingLock lock(this, 1000);
  if (!lock.Held()) {
    // Said, since the screen stays frozen and the caller may not tell.
    if (FFreezeScreenInProgress) RendererLog(QStringLiteral("EndFreezeScreen: the Rendering lock was busy for 1000 ms, the screen stays frozen"));
    return false;
  }
  // A second end command for the same freeze returns false, and the fade already set up keeps its
  // start and duration.
  if (!FFreezeScreenInProgress || FEndedFreezeScreenByEndFreezeCommand) return false;
  FEndedFreezeScreenByEndFreezeCommand = true;
  FReadyForEndFreezeScreenCommand = false;
  FFreezeScreenFadeDurationMS = FadeDurationMS;
  FFreezeScreenMode = Mode;
  // The fade starts at the end of the stand time, or now when that has passed.
  FFreezeScreenTimeOut_Internal = std::max(uint32_t(RenderTime_FrameBegin_MS), FFreezeScreenTimeOut_Internal);
  return true;
}

// With Create false this changes nothing and just tells whether there is one texture entry per
// used viewport. With Create true it first rebuilds the set if the device, size, format or
// viewport count differs from what the set was made for.
bool TQMT_D3D_Renderer::FreezeScreenTextures_Prepare(bool Create) {
  if (Create && FUsed_Viewports >= 1 && FD3D12_Device) {
    const uint32_t format = FBackbuffer_RenderTargetTexture_Enabled ? FD3D12_TextureFormat_BackbufferTexture.Used
                                                                    : uint32_t(FBackbuffer_RenderTargetTexture_Desc.Desc12.Format);
    // The lower bound of 1 turns an empty or inverted rectangle into a 1x1 texture instead of a
    // zero or wrapped size.
    const uint32_t w = uint32_t(std::max<int32_t>(FBackbuffer_RenderTargetTexture_Rect.right - FBackbuffer_RenderTargetTexture_Rect.left, 1));
    const uint32_t h = uint32_t(std::max<int32_t>(FBackbuffer_RenderTargetTexture_Rect.bottom - FBackbuffer_RenderTargetTexture_Rect.top, 1));
    const bool rebuild = FFreezeScreenDevice != FD3D12_Device.get() || FFreezeScreenTextureDesc.GetWidth() != w ||
                         FFreezeScreenTextureDesc.GetHeight() != h ||
                         uint32_t(FFreezeScreenTextureDesc.Desc12.Format) != format ||
                         int32_t(FFreezeScreenTexture.size()) != FUsed_Viewports;
    if (rebuild) {
      // A running freeze ends: its pictures go.
      FFreezeScreenRequested = false;
      FFreezeScreenInProgress = false;
      FreezeScreenTextures_Release();
      FFreezeScreenDevice = FD3D12_Device.get();
      // Starts from the back-buffer texture's description, then overrides what must differ:
      // single-sampled, usable as a render target, and sized to the current rectangle.
      FFreezeScreenTextureDesc = FBackbuffer_RenderTargetTexture_Desc;
      FFreezeScreenTextureDesc.SetFormat12(format);
      FFreezeScreenTextureDesc.Desc12.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
      FFreezeScreenTextureDesc.Desc12.SampleDesc = FDXGI_SampleDesc_NoMSAA;
      FFreezeScreenTextureDesc.SetWidth(w);
      FFreezeScreenTextureDesc.SetHeight(h);
      FFreezeScreenTexture.resize(size_t(FUsed_Viewports));
      FFreezeScreenSurface.resize(size_t(FUsed_Viewports));
      for (int32_t i = 0; i < FUsed_Viewports; ++i) {
        TQMT_Renderer_Texture& tex = FFreezeScreenTexture[size_t(i)];
        TQMT_Renderer_Surface& srf = FFreezeScreenSurface[size_t(i)];
        const HRESULT hr = CreateNewTexture(QStringLiteral("FFreezeScreenTexture[%1]").arg(i), tex, FFreezeScreenTextureDesc,
                                            1, nullptr, nullptr, FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, 0, false,
                                            D3D12_HEAP_FLAGS(0));
        if (SUCCEEDED(hr) && tex.IsNotNil()) {
          // Clears the new surface, so its contents are defined before a picture is captured into
          // it.
          if (SUCCEEDED(tex.GetSurfaceLevel(0, srf)))
            D3D12_ClearRendertargetAndDepthBuffer(&srf, nullptr, nullptr, nullptr, 1.0f, nullptr);
        } else {
          ReleaseSurface(srf, false, false);
        }
      }
    }
  }
  return FUsed_Viewports >= 1 && int32_t(FFreezeScreenTexture.size()) == FUsed_Viewports;
}

void TQMT_D3D_Renderer::FreezeScreenTextures_Release() {
  for (TQMT_Renderer_Texture& t : FFreezeScreenTexture) ReleaseTexture(t, 0);
  for (TQMT_Renderer_Surface& s : FFreezeScreenSurface) s.SetToNil();
  FFreezeScreenTexture.clear();
  FFreezeScreenSurface.clear();
  // A null device differs from a live one, so the next FreezeScreenTextures_Prepare(true)
  // rebuilds.
  FFreezeScreenDevice = nullptr;
}

// Records the wanted state and raises the toggle; AdvanceBlendOutFade does the fade. The duration
// sent follows the same fallback as there: an actual duration of 0 and a default of 500 send 500.
void TQMT_D3D_Renderer::SetBlendOutScreen(bool BlackScreenOn) {
  if (BlackScreenOn == FBlendOutScreen) return;
  RendererLANGroup().Send_BlackScreenMode(
      BlackScreenOn, FBlendOutDurationActual < 1 ? FBlendOutDurationDefault : FBlendOutDurationActual);
  FBlendOutScreen = BlackScreenOn;
  FBlendOutScreenToggled = true;
}

// Values below 1 are allowed and mean that the next fade takes the default duration.
void TQMT_D3D_Renderer::SetBlendOutDurationActual(int32_t Value) { FBlendOutDurationActual = std::clamp(Value, -1, 60000); }

void TQMT_D3D_Renderer::SetBlendOutDurationDefault(int32_t Value) {
  // The lower bound of 1 keeps the default usable as a divisor in AdvanceBlendOutFade.
  FBlendOutDurationDefault = std::clamp(Value, 1, 60000);
  // The actual duration keeps the range its own setter gives it.
  FBlendOutDurationActual = std::clamp(Value, -1, 60000);
}

QString TQMT_D3D_Renderer::BlackFreezeScreenToStr() const {
  QString s;
  if (FBlendOutScreen) s += QStringLiteral(" BS");
  if (GetFreezeScreenActuallyIsON()) s += QStringLiteral(" FS");
  return s;
}

// Factor 1 shows the frozen picture in full and 0 ends the freeze. The tests run in order: reasons
// to hold, stand time, missing end command, then the fade.
void TQMT_D3D_Renderer::AdvanceFreezeScreenFade(int64_t NowMS) {
  if (!FFreezeScreenInProgress) return;
  const uint32_t now = uint32_t(NowMS);
  // Drags an expired end time along with the clock, so a later fade starts from full. If T was
  // 52000 and the hold lasts until 60000, a 1000 ms fade reads about 0.98 at 60016; with the old T
  // it would already be over.
  auto hold = [&] {
    FFreezeScreenFactor = 1.0f;
    if (FFreezeScreenTimeOut_Internal <= now) FFreezeScreenTimeOut_Internal = now;
  };
  auto transportPlaying = [] {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t && t->Status() == msPlaying;
  };
  auto projectLoading = [] {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return (t && t->IsProjectLoading()) || RendererEnvironment()->IsProjectLoading();
  };
  if (GetWaitFor_UpdatedAndWaiting_Event()) {
    // Exported frames never show a frozen picture.
    FFreezeScreenFactor = 0.0f;
    FFreezeScreenInProgress = false;
    return;
  }
  // Holding applies to a full picture. A fade already under way reads at most 0.9999, passes both
  // tests below and runs on even if loading starts.
  const bool full = FFreezeScreenFactor >= 1.0f;
  if (full && (FFreezeScreenMode == frmFreezeUntilManualOFF || projectLoading())) return hold();
  if (full && FFreezeScreenMode == rfmWaitUntilLoaded && !transportPlaying() && AnyObjectLoadingOrBusy(0, true, nullptr, nullptr))
    return hold();
  const uint32_t T = FFreezeScreenTimeOut_Internal;
  if (now < T) {
    FFreezeScreenFactor = 1.0f;
    return;
  }
  if (!FEndedFreezeScreenByEndFreezeCommand) {
    // The stand time alone does not end a freeze: it reports readiness and holds until
    // EndFreezeScreen sets its flag.
    FReadyForEndFreezeScreenCommand = true;
    return hold();
  }
  const int32_t D = FFreezeScreenFadeDurationMS;
  // The sum is taken in 64 bits so that T + D cannot wrap. With T = 10000 and D = 400, now = 10100
  // gives 0.75; a duration below 1 skips the fade and ends the freeze at once.
  if (D >= 1 && int64_t(now) < int64_t(T) + D) {
    float f = 1.0f - float(now - T) / float(D);
    // A running fade never reads 1, so it is told apart from a holding freeze.
    FFreezeScreenFactor = std::clamp(f, 0.0f, 0.9999f);
    return;
  }
  FFreezeScreenFactor = 0.0f;
  FFreezeScreenInProgress = false;
}

void TQMT_D3D_Renderer::AdvanceBlendOutFade(int64_t NowMS) {
  if (!FBlendOutScreenToggled && FBlendStartTime == 0) return;
  const uint32_t now = uint32_t(NowMS);
  if (FBlendOutDurationActual < 1) FBlendOutDurationActual = std::max(FBlendOutDurationDefault, 1);
  const int32_t d = FBlendOutDurationActual;
  if (FBlendOutScreenToggled) {
    FBlendOutScreenToggled = false;
    // Restarted from the current amount, so a reversal mid-fade goes on smoothly.
    const float done = FBlendOutScreen ? FBlendOutAlpha : 1.0f - FBlendOutAlpha;
    // Backdates the start by the part already done. With d = 1000 and alpha 0.3 when black is
    // switched off, done is 0.7, the start lies 700 ms back, alpha stays 0.3 and reaches 0 after
    // 300 ms more.
    FBlendStartTime = now - uint32_t(std::trunc(double(d) * double(done)));
    if (FBlendStartTime == 0) FBlendStartTime = uint32_t(-1);  // 0 means "no fade running"
  }
  // The unsigned difference stays right when the 32-bit clock wraps between start and now.
  float a = float(double(now - FBlendStartTime) / double(d));
  if (a >= 1.0f) {
    a = 1.0f;
    FBlendStartTime = 0;
    // A duration set by SetBlendOutDurationActual thus serves one completed fade; the next falls
    // back to the default unless it is set again.
    FBlendOutDurationActual = 0;
  }
  FBlendOutAlpha = FBlendOutScreen ? a : 1.0f - a;
}
