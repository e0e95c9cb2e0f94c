// The renderer's plain settings: each setter clamps, stores when the value changed and then asks
// for a new head layout, a re-initialisation or only logs; the getters and device queries.
#include "render/core/QMT_D3D_Renderer.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "platform/PlatformThreads.h"
#include "render/core/QMT_D3D_Renderer_Adapters.h"
#include "render/core/QMT_D3D_Renderer_MultiheadViews.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int32_t kAcmRGBWithoutAlpha = 10;
}  // namespace

void TQMT_D3D_Renderer::SetRenderAPI(TQMT_RenderAPI /*Value*/) {
  // Only the Direct3D 12 path exists; any other value falls back to it.
  if (FRenderAPI != rAPI_Direct3D12) {
    // The reset runs while FRenderAPI still holds the old value, and only on the main thread;
    // elsewhere a warning is logged and the switch goes on without it.
    if (IsMainThread())
      Renderer_Reset(true, true);
    else
      RendererLog(QStringLiteral("WARNING: RenderAPI changed from NON-mainthread!!"));
    FRenderAPI = rAPI_Direct3D12;
    ForceReInitialize(QStringLiteral("Render API changed"), true, false, false, 0);
  }
  // Derived afresh on every call, so both flags match FRenderAPI even when it already was Direct3D
  // 12.
  FRenderAPI_IsD3D9 = FRenderAPI == rAPI_Direct3D9_Ex || FRenderAPI == rAPI_Direct3D9_Legacy;
  FRenderAPI_IsD3D12 = FRenderAPI == rAPI_Direct3D12;
}

void TQMT_D3D_Renderer::SetBrightness_FullScreen(int32_t Value) {
  Value = std::clamp(Value, 0, 512);
  // An equal value is dropped only when no update is pending. Nothing is applied here; the setter
  // stores the level and raises the flag.
  if (Value == FBrightness_FullScreen && !FNeedsUpdate_Brightness_FullScreen) return;
  FBrightness_FullScreen = Value;
  FNeedsUpdate_Brightness_FullScreen = true;
}

void TQMT_D3D_Renderer::SetZBufferFormat_Wanted(uint32_t Format) {
  if (Format == FZBufferFormat_Wanted) return;
  FZBufferFormat_Wanted = Format;
  if (FRenderer_Initialized && !FFullscreen_Actually)
    ForceReInitialize(QStringLiteral("Changed ZBuffer format"), false, false, false, 0);
}

void TQMT_D3D_Renderer::SetUseIndependantBackbufferSize(bool Value) {
  if (Value == FUseIndependantBackbufferSize) return;
  FUseIndependantBackbufferSize = Value;
  ForceReInitialize(QStringLiteral("Changed Independant backbuffer size mode: ") +
                        (Value ? QStringLiteral("ON") : QStringLiteral("OFF")),
                    false, false, false, 0);
  FNeedsAdjustGlobalViewPort = true;
}

namespace {
// Keeps a side between 10 and the largest texture size. A limit of 0 or less means no upper bound:
// with 16384 a side of 20000 becomes 16384, with 0 it stays 20000.
int32_t ClampBackbufferSide(int32_t Value, int32_t MaxTextureSize) {
  Value = std::max(Value, 10);
  if (MaxTextureSize > 0) Value = std::min(Value, MaxTextureSize);
  return Value;
}
}  // namespace

void TQMT_D3D_Renderer::SetIndependantBackbufferWidth(int32_t Value) {
  // Clamped before the comparison, so asking for 5 while 10 is stored counts as no change.
  Value = ClampBackbufferSide(Value, FMaxTextureSize);
  if (Value == FIndependantBackbufferWidth) return;
  FIndependantBackbufferWidth = Value;
  if (FRenderer_Initialized) CheckForReInitOrAdjust();
}

void TQMT_D3D_Renderer::SetIndependantBackbufferHeight(int32_t Value) {
  Value = ClampBackbufferSide(Value, FMaxTextureSize);
  if (Value == FIndependantBackbufferHeight) return;
  FIndependantBackbufferHeight = Value;
  if (FRenderer_Initialized) CheckForReInitOrAdjust();
}

void TQMT_D3D_Renderer::RequestInitialization(bool Value) {
  // False does not withdraw a request made earlier.
  if (!Value) return;
  const int64_t earliest = GetGlobalMSecClock() + 500;
  int64_t seen = NextTimeAllowedToInitialize.load();
  // Moves the earliest start to at least 500 ms from now and never brings it forward, even when
  // several threads ask at once: at clock 10000 a stored 10200 becomes 10500, while 12000 stays. A
  // failed exchange reloads seen, so the test runs again on the current value.
  while (seen < earliest && !NextTimeAllowedToInitialize.compare_exchange_weak(seen, earliest)) {
  }
  FNeedsTo_Initialize = true;
}

void TQMT_D3D_Renderer::SetVideo_FPSLimiter_FPS(int32_t Value) {
  FVideo_FPSLimiter_FPS = Value <= 0 ? 1 : Value;
  // Whole milliseconds: 30 gives 33, and anything above 1000 gives 0. The line above raises the
  // value to at least 1, which rules out a division by zero.
  FVideo_FPSLimiter_RenderIntervallMS = 1000 / FVideo_FPSLimiter_FPS;
}

namespace {
// NaN keeps the old value: a ratio must stay a usable number.
double ClampAspect(float Value, double Old) { return std::isnan(Value) ? Old : std::clamp(double(Value), 0.01, 100.0); }
}  // namespace

void TQMT_D3D_Renderer::SetAspectRatio_Screen(float Value) {
  // Infinity ends at the bounds, while NaN brings back the old value and so leaves at the next
  // test. The same float widens to the same double each time, so the exact comparison recognises a
  // repeated value.
  const double v = ClampAspect(Value, FAspectRatio_Screen);
  if (v == FAspectRatio_Screen) return;
  FAspectRatio_Screen = v;
  if (FRenderer_Initialized) SetNeedsAdjustGlobalViewPort(true);
}

void TQMT_D3D_Renderer::SetAspectRatio_World(float Value) {
  const double v = ClampAspect(Value, FAspectRatio_World);
  if (v == FAspectRatio_World) return;
  FAspectRatio_World = v;
  if (FRenderer_Initialized) SetNeedsAdjustGlobalViewPort(true);
}

void TQMT_D3D_Renderer::SetStretchOutput(bool Value) {
  if (Value == FStretchOutput) return;
  FStretchOutput = Value;
  if (FRenderer_Initialized) SetNeedsAdjustGlobalViewPort(true);
}

void TQMT_D3D_Renderer::SetExpandView(bool Value) {
  if (Value == FExpandView) return;
  FExpandView = Value;
  UpdateCurrentPresetLayout();
  if (FRenderer_Initialized) SetNeedsAdjustGlobalViewPort(true);
}

void TQMT_D3D_Renderer::SetAutoCalcAspectRatio(bool Value) {
  if (Value == FAutoCalcAspectRatio) return;
  FAutoCalcAspectRatio = Value;
  if (FRenderer_Initialized) SetNeedsAdjustGlobalViewPort(true);
}

void TQMT_D3D_Renderer::SetVSync(bool Value) {
  if (Value == FVSync) return;
  FVSync = Value;
  RendererLog(QStringLiteral("Changed vsync mode (%1)").arg(Value ? -1 : 0));
}

void TQMT_D3D_Renderer::SetTransferTexture_BlockSize(int32_t Value) {
  Value = std::max(Value, 16);
  if (Value == FTransferTexture_BlockSize) return;
  FTransferTexture_BlockSize = Value;
  if (FRenderer_Initialized) ForceReInitialize(QStringLiteral("Changed main texture transfer size"), false, false, false, 0);
}

void TQMT_D3D_Renderer::SetLoadingTextureInfoStr(const QString& Value) {
  std::scoped_lock lock(FLoadingTextureInfoStr_CS);
  FLoadingTextureInfoStr = Value;
}

QString TQMT_D3D_Renderer::GetLoadingTextureInfoStr() {
  // The copy is made while the lock is held, so a setter on another thread cannot change the
  // string under the reader.
  std::scoped_lock lock(FLoadingTextureInfoStr_CS);
  return FLoadingTextureInfoStr;
}

void TQMT_D3D_Renderer::SetVideo_AutoSyncToVideo_CPUUsagePercent(int32_t Value) {
  FVideo_AutoSyncToVideo_CPUUsagePercent = std::clamp(Value, 0, 100);
}
void TQMT_D3D_Renderer::SetVideo_AutoSyncToVideo_RenderTime(int32_t Value) {
  FVideo_AutoSyncToVideo_RenderTime = std::clamp(Value, 0, 100);
}
void TQMT_D3D_Renderer::SetVideo_AutoSyncToVideo_NumVideos(int32_t Value) {
  FVideo_AutoSyncToVideo_NumVideos = std::clamp(Value, 0, 10);
}

// This setter and the two after it store any index, without a range check, a comparison or a
// re-initialisation request.
void TQMT_D3D_Renderer::SetDXGI_AdapterOutputFullscreenRefreshRateUsed_Index(int32_t Value) {
  FDXGI_AdapterOutputFullscreenRefreshRateUsed_Index = Value;
}
void TQMT_D3D_Renderer::SetDXGI_AdapterOutputFullscreenScalingModeUsed_Index(int32_t Value) {
  FDXGI_AdapterOutputFullscreenScalingModeUsed_Index = Value;
}
void TQMT_D3D_Renderer::SetDXGI_AdapterOutputFullscreenScanlineOrderingModeUsed_Index(int32_t Value) {
  FDXGI_AdapterOutputFullscreenScanlineOrderingModeUsed_Index = Value;
}

void TQMT_D3D_Renderer::SetBackbuffer_PostProcessing_Enabled(bool Value) {
  if (Value == FBackbuffer_PostProcessing_Enabled) return;
  FBackbuffer_PostProcessing_Enabled = Value;
  // Warping needs the head textures whatever this setting says (no warp manager yet: none warps).
  const bool needed = Value || FD3D12_MSAA_SampleCount_Used > 1;
  // Compared with the texture's present state, not with the old setting: with 4 MSAA samples in
  // use the texture is needed anyway, so switching post-processing off asks for nothing if it is
  // already there.
  if (needed != FBackbuffer_RenderTargetTexture_Enabled)
    ForceReInitialize(QStringLiteral("Changed backbuffer rendertarget-texture postprocessing mode"), false, false, false, 0);
}

void TQMT_D3D_Renderer::SetRenderingBlocked(bool Value) {
  if (Value == FRenderingBlocked) return;
  // The flag goes up before the wait, because the wait is for rendering to reach the blocked
  // state. Unblocking returns at once.
  FRenderingBlocked = Value;
  if (Value) WaitForBlockedEvent(60000, true);
}

void TQMT_D3D_Renderer::SetCommandParameterString(const QString& Value) {
  std::scoped_lock lock(FCommandParameterString_CS);
  FCommandParameterString = Value;
}

QString TQMT_D3D_Renderer::GetCommandParameterString() {
  std::scoped_lock lock(FCommandParameterString_CS);
  return FCommandParameterString;
}

// The numbers count by position: "1920x1080 60" works, but a digit ahead of the width, as in "Mode
// 2: 1920x1080", is taken as the width itself. On success the mode is selected through
// SetFullscreenMode_Index; otherwise the result is false and the present selection stays.
bool TQMT_D3D_Renderer::SetFullscreenModeFromDescription(const QString& Descr) {
  // Up to three runs of digits: width, height and an optional refresh rate.
  std::vector<int64_t> numbers;
  qsizetype i = 0;
  while (numbers.size() < 3) {
    while (i < Descr.size() && !Descr[i].isDigit()) ++i;
    const qsizetype start = i;
    while (i < Descr.size() && Descr[i].isDigit()) ++i;
    if (i == start) break;
    bool ok = false;
    // toInt works in 32 bits, so a run such as 9999999999 fails and ends the whole search instead
    // of being skipped.
    const int64_t v = Descr.mid(start, i - start).toInt(&ok);
    if (!ok) {
      RendererLog(QStringLiteral("SetFullscreenModeFromDescription exception: '") + Descr.mid(start, i - start) +
                  QStringLiteral("' is not a valid integer value"));
      return false;
    }
    numbers.push_back(v);
  }
  if (numbers.size() < 2) return false;
  // Digit runs carry no sign, so -1 cannot clash with a rate from the text; it switches the rate
  // test off.
  const int64_t w = numbers[0], h = numbers[1], rate = numbers.size() > 2 ? numbers[2] : -1;
  // The first match wins, so the list order decides between modes of equal size.
  for (size_t k = 0; k < FFullscreenModeList.size(); ++k) {
    const TQMT_D3D_Renderer_FullscreenModeListItem& item = *FFullscreenModeList[k];
    const D3D12_RECT r = item.GetRect(*this);
    if (r.right - r.left != w || r.bottom - r.top != h) continue;
    if (rate >= 0) {
      // Only exclusive modes carry a rate of their own; the others run at the display's.
      DXGI_MODE_DESC1 m;
      // The order matters: the call must fill m before its rate is read, and the zero test must
      // come before the division. Rates are rounded to whole numbers, so 60000/1001, about 59.94,
      // matches a 60 in the text.
      if (!item.IsExclusiveFullscreen() ||
          !DXGI_AdapterOutputFullscreenModeDesc(item.FDXGIFullscreen_Index_Adapter,
                                                item.FDXGIFullscreen_Index_AdapterOutput,
                                                item.FDXGIFullscreen_Index_AdapterOutputMode, m) ||
          m.RefreshRate.Denominator == 0 ||
          std::lround(double(m.RefreshRate.Numerator) / m.RefreshRate.Denominator) != rate)
        continue;
    }
    SetFullscreenMode_Index(int32_t(k));
    return true;
  }
  RendererLog(QStringLiteral("SetFullscreenModeFromDescription: no fullscreen mode matches '") + Descr +
              QLatin1Char('\''));
  return false;
}

// ---------------------------------------------------------------- queries

bool TQMT_D3D_Renderer::GetFullScreen_BorderlessWorkArea() {
  TQMT_D3D_Renderer_FullscreenModeListItem* item = nullptr;
  // The order of the tests matters: item starts as null and is read only after
  // GetFullscreenModes_Selected has reported success.
  return FFullscreen && GetFullscreenModes_Selected(item) && item->FFullscreenTec == ftBorderlessCurrentDisplayWorkArea;
}

bool TQMT_D3D_Renderer::GetFullScreen_BorderlessFullDesktop() {
  TQMT_D3D_Renderer_FullscreenModeListItem* item = nullptr;
  return FFullscreen && GetFullscreenModes_Selected(item) && item->FFullscreenTec == ftBorderlessFullDesktop;
}

TQMT_DXGIAdapterInfos* TQMT_D3D_Renderer::GetDXGI_AdapterInfos(int32_t Index) const {
  // The list's smart pointer keeps ownership; callers get a plain pointer that they must not
  // delete, or null for an index outside the list.
  return Index >= 0 && size_t(Index) < FDXGI_AdapterInfos.size() ? FDXGI_AdapterInfos[size_t(Index)].get() : nullptr;
}

int32_t TQMT_D3D_Renderer::GetDXGI_AdapterOutputCount(int32_t Index) const {
  const TQMT_DXGIAdapterInfos* a = GetDXGI_AdapterInfos(Index);
  return a ? a->GetOutputCount() : 0;
}

DXGI_FORMAT TQMT_D3D_Renderer::GetDXGI_SwapchainFormatList(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FDXGI_SwapchainFormatList.size() ? FDXGI_SwapchainFormatList[size_t(Index)] : 0;
}

DXGI_FORMAT TQMT_D3D_Renderer::GetDXGI_Format_ScreenContent(bool InfoLayer) {
  DXGI_FORMAT f = 0;
  if (!InfoLayer)
    f = FBackbuffer_RenderTargetTexture_Desc.Desc12.Format;
  else if (ActuallyUsingMultiheadMode())
    f = FBackbuffer_RenderTargetTextureLayer2_Desc.Desc12.Format;
  else
    f = GetDXGI_SwapchainFormat_Used();
  // Format 0 means unknown in DXGI; it is replaced so that callers get a concrete format to work
  // with.
  return f == 0 ? DXGI_FORMAT(87) : f;
}

uint32_t TQMT_D3D_Renderer::AlphaCalcMethodToD3DFormat(int32_t Method, bool Compressed) const {
  // Only method 10 does without alpha; every other value gets an ARGB format. The four members are
  // those written by the SetTextureFormat setters, so the answer changes with them.
  if (Method == kAcmRGBWithoutAlpha) return Compressed ? FTextureFormat_RGB_Compressed : FTextureFormat_RGB;
  return Compressed ? FTextureFormat_ARGB_Compressed : FTextureFormat_ARGB;
}
