// Whether a changed back-buffer size needs a new set-up or only a new layout, the presentation
// watchdog that keeps the full-screen output in front during a show, and full-screen queries.
#include "render/core/QMT_D3D_Renderer.h"

#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <QGuiApplication>
#include <QWindow>

// Schedules the cheaper remedy when the wanted back-buffer size differs from
// FCurrent_BackbufferRect, and returns false when both sizes match. The independent size wins over
// the window's pixel size, and the stored client size serves only when there is no window.
bool TQMT_D3D_Renderer::CheckForReInitOrAdjust() {
  int32_t w = FRenderWindowClientWidth, h = FRenderWindowClientHeight;
  if (FUseIndependantBackbufferSize) {
    w = FIndependantBackbufferWidth;
    h = FIndependantBackbufferHeight;
  } else if (FRenderWindow) {
    w = FRenderWindow.PixelWidth();
    h = FRenderWindow.PixelHeight();
  }
  const D3D12_RECT& r = FCurrent_BackbufferRect;
  const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
  if (w == rw && h == rh) return false;
  // Outside real full screen a buffer that is large enough in both directions is kept. With a
  // 1920x1080 buffer, a window of 1280x720 only sets the flag, while 1000x1200 forces a new set-up
  // because 1080 rows cannot hold 1200.
  if (!FFullscreen_Actually && rw >= w && rh >= h) {
    FNeedsAdjustGlobalViewPort = true;
    RendererLogMessage(QStringLiteral("CheckForReInitOrAdjust: Set NeedsAdjustGlobalViewPort"), true, false, QString());
    return true;
  }
  ForceReInitialize(FUseIndependantBackbufferSize
                        ? QStringLiteral("CheckForReInitOrAdjust: Backbuffersize changed (independant backbuffer mode)")
                        : QStringLiteral("CheckForReInitOrAdjust: Backbuffersize changed"),
                    false, false, false, 0);
  return true;
}

// Returns true only when a minimized or maximized window was restored; showing or raising it does
// not count. The active flag is cleared first, so an early return leaves it false.
bool TQMT_D3D_Renderer::CheckPresentationWatchdog(const QString& Prefix) {
  FFullscreen_PresentationWatchdogActive = false;
  if (!FRenderer_Initialized || FRenderer_Initializing > 0 || !FRenderWindow) return false;
  FFullscreen_PresentationWatchdogActive = FFullscreen && FD3D12_Device && RendererEnvironment()->PresentationLocked();
  // A pending request to force the window to the foreground is served even when the watchdog
  // itself is inactive.
  if (!FFullscreen_PresentationWatchdogActive && !FRenderWindow_ForceToForeground) return false;
  bool restored = false;
  auto log = [&](const char* Text) { RendererLog(Prefix + QStringLiteral("Presentation watchdog: ") + QLatin1String(Text)); };
  QWindow* w = FRenderWindow.data();
  if (!w->isVisible()) {
    log("Making Screen window visible");
    w->show();
  }
  if (w->windowStates() & (Qt::WindowMinimized | Qt::WindowMaximized)) {
    log("Restoring iconized Screen");
    w->showNormal();
    restored = true;
  }
  // The stored result carries over between calls: a failed attempt is repeated on the next active
  // check, while an active window after a good attempt is left alone.
  if (!QMT_PresentationWatchdog_LastBringToFrontOK.load() || FRenderWindow_ForceToForeground || !w->isActive()) {
    w->raise();
    w->requestActivate();
    // The window system decides; a window that is exposed and on top counts as in front.
    const bool ok = w->isExposed() || w->isActive() ||
                    QGuiApplication::platformName() == QStringLiteral("offscreen");
    QMT_PresentationWatchdog_LastBringToFrontOK = ok;
    log(ok ? "Bring Screen to front OK" : "Bring Screen to front FAILED");
  }
  // The request is good for one call, even if bringing the window to the front failed.
  FRenderWindow_ForceToForeground = false;
  return restored;
}

bool TQMT_D3D_Renderer::GetFreezeScreenActuallyIsON() const {
  return FFreezeScreenInProgress && !FEndedFreezeScreenByEndFreezeCommand;
}

namespace {
// The adapter and output index of an exclusive item; nullptr for other items or a stale index.
const TQMT_DXGIAdapterInfos* ExclusiveItemAdapter(TQMT_D3D_Renderer& R, int32_t Index, int32_t& Output) {
  auto* item = R.FullscreenModeItem(Index);
  if (!item || !item->IsExclusiveFullscreen() || item->FDXGIFullscreen_Index_Adapter < 0 ||
      size_t(item->FDXGIFullscreen_Index_Adapter) >= R.FDXGI_AdapterInfos.size())
    return nullptr;
  // Output is written only on success, so the callers' -1 stays in place otherwise.
  Output = item->FDXGIFullscreen_Index_AdapterOutput;
  return R.FDXGI_AdapterInfos[size_t(item->FDXGIFullscreen_Index_Adapter)].get();
}
}  // namespace

QString TQMT_D3D_Renderer::GetFullscreenModesDisplayDescription(int32_t Index) {
  int32_t output = -1;
  const TQMT_DXGIAdapterInfos* a = ExclusiveItemAdapter(*this, Index, output);
  // An item that is not exclusive, or has a stale adapter index, gives an empty string.
  return a ? a->GetOutputDescription(output) : QString();
}

QString TQMT_D3D_Renderer::GetFullscreenModesOutputName(int32_t Index) {
  int32_t output = -1;
  const TQMT_DXGIAdapterInfos* a = ExclusiveItemAdapter(*this, Index, output);
  return a ? a->GetOutputName(output) : QString();
}

// Choosing the current index again neither calls the setter nor logs. An empty InfoStr suppresses
// only the log line.
void TQMT_D3D_Renderer::Apply_FullscreenMode_FromIndex(int32_t Index, const QString& InfoStr) {
  if (Index == FFullscreenMode_Index) return;
  SetFullscreenMode_Index(Index);
  if (!InfoStr.isEmpty())
    RendererLogMessage(QStringLiteral("Apply_FullscreenMode_FromIndex: ") + InfoStr, true, false, QString());
}
