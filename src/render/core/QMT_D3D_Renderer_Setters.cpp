// The renderer's settings: each setter stores its value and asks for a re-initialisation where
// the device set-up depends on it; the antialiasing mode choice; the frame wait of the export.
#include "render/core/QMT_D3D_Renderer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/Global_StartupManager.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {
QString TrueFalse(bool V) { return V ? QStringLiteral("True") : QStringLiteral("False"); }
}  // namespace

// ---------------------------------------------------------------- antialiasing

const TQMT_Renderer_AntialiasingMode* TQMT_D3D_Renderer::GetAntialiasingModePtr(int32_t Index) const {
  // An index inside the renderer's own list wins; any other falls back to the first entry of the
  // general table, and only an empty table then gives null. The pointer leads into the list
  // itself, so it holds only until that list is rebuilt.
  if (Index >= 0 && size_t(Index) < FAntialiasingModes.size()) return &FAntialiasingModes[size_t(Index)];
  return QMT_Renderer_AntialiasingModes.empty() ? nullptr : &QMT_Renderer_AntialiasingModes[0];
}

void TQMT_D3D_Renderer::SetAntialiasingMode_Wanted(int32_t Value) {
  if (Value == FAntialiasingMode_Wanted) return;
  // Before initialisation the index is checked only for its range in the general table. Whether
  // the mode is available is tested on calls made after the set-up.
  if (!FRenderer_Initialized) {
    if (Value < 0 || size_t(Value) >= QMT_Renderer_AntialiasingModes.size()) Value = 0;
    FAntialiasingMode_Wanted = Value;
    return;
  }
  if (Value < 0 || size_t(Value) >= FAntialiasingModes.size()) Value = 0;
  if (!FAntialiasingModes.empty() && !FAntialiasingModes[size_t(Value)].Available) {
    RendererLog(QStringLiteral("Changing antialiasing mode failed: Mode[") + FAntialiasingModes[size_t(Value)].Name +
                QStringLiteral("] is not available"));
    Value = 0;
  }
  // Compared again because Value may have become 0 in between: with mode 0 wanted and five modes
  // listed, a request for 99 passes the first test, falls back to 0 and ends here without a
  // needless re-initialisation.
  if (Value == FAntialiasingMode_Wanted) return;
  const TQMT_Renderer_AntialiasingMode* before = GetAntialiasingModePtr(FAntialiasingMode_Wanted);
  const TQMT_Renderer_AntialiasingMode* after = GetAntialiasingModePtr(Value);
  ForceReInitialize(QStringLiteral("Changed antialiasing mode[") + (before ? before->Name : QString()) +
                        QStringLiteral(" ->") + (after ? after->Name : QString()) + QLatin1Char(']'),
                    false, false, false, 0);
  FAntialiasingMode_Wanted = Value;
}

// Copies only the DLSS part of the table entry for the wanted mode. A wanted index outside the
// table counts as 0, and an empty table leaves the settings untouched; the activation runs in
// either case and supplies the result.
bool TQMT_D3D_Renderer::AntialiasingModeSettings_Wanted_ToDefault() {
  int32_t i = FAntialiasingMode_Wanted;
  if (i < 0 || size_t(i) >= QMT_Renderer_AntialiasingModes.size()) i = 0;
  if (!QMT_Renderer_AntialiasingModes.empty())
    FAntialiasingModeSettings_WantedPtr->DLSS_Settings = QMT_Renderer_AntialiasingModes[size_t(i)].DLSS_Settings;
  return AntialiasingModeSettings_Wanted_Activate();
}

void TQMT_D3D_Renderer::SetAntialiasingProjectControlled(bool Value) {
  if (Value == FAntialiasingProjectControlled) return;
  FAntialiasingProjectControlled = Value;
  RendererLog(QStringLiteral("Changed Project anti aliasing control mode: ") +
              (Value ? QStringLiteral("ON") : QStringLiteral("OFF")));
  FNeedsAdjustGlobalViewPort = true;
}

void TQMT_D3D_Renderer::SetD3D12_MSAA_SampleCount_Wanted(int32_t Value) {
  if (uint32_t(Value) == FD3D12_MSAA_SampleCount_Wanted) return;
  FD3D12_MSAA_SampleCount_Wanted = uint32_t(Value);
  if (FRenderer_Initialized)
    ForceReInitialize(QStringLiteral("Changed MSAA setting (%1)").arg(Value), false, false, true, 0);
}

// ---------------------------------------------------------------- device settings

void TQMT_D3D_Renderer::SetD3D12_EnableDebugLayer(bool Value) {
  if (Value == FD3D12_EnableDebugLayer) return;
  FD3D12_EnableDebugLayer = Value;
  if (FRenderer_Initialized)
    ForceReInitialize(QStringLiteral("Changed D3D12-Debug-layer mode (") + TrueFalse(Value) + QLatin1Char(')'), true,
                      true, true, 0);
}

// Shared path of the three format setters below. Only Config.Wanted is written here. The callers
// build Reason beforehand, even when the format turns out to be unchanged.
void TQMT_D3D_Renderer::SetFormatWanted(TQMT_Renderer_DXGI_Format_Config& Config, uint32_t Format,
                                        const QString& Reason) {
  if (Format == Config.Wanted) return;
  Config.Wanted = Format;
  if (FRenderer_Initialized) ForceReInitialize(Reason, false, false, false, 0);
}

void TQMT_D3D_Renderer::SetD3D12_TextureFormat_DepthBuffer(uint32_t Format) {
  SetFormatWanted(FD3D12_TextureFormat_DepthBuffer, Format,
                  QStringLiteral("Changed DepthBuffer format (") + DXGI_FormatToName(DXGI_FORMAT(Format), false) +
                      QLatin1Char(')'));
}

void TQMT_D3D_Renderer::SetD3D12_TextureFormat_BackbufferTexture(uint32_t Format) {
  SetFormatWanted(FD3D12_TextureFormat_BackbufferTexture, Format,
                  QStringLiteral("Changed BackbufferTexture format (") + DXGI_FormatToName(DXGI_FORMAT(Format), false) +
                      QLatin1Char(')'));
}

void TQMT_D3D_Renderer::SetD3D12_TextureFormat_RenderTargetTexture(uint32_t Format) {
  SetFormatWanted(FD3D12_TextureFormat_RenderTargetTexture, Format,
                  QStringLiteral("Changed main Rendertarget-texture format to ") +
                      DXGI_FormatToName(DXGI_FORMAT(Format), false));
}

void TQMT_D3D_Renderer::SetDXGI_AdapterIndex_Device(int32_t Value) {
  if (Value == FDXGI_AdapterIndex_Device) return;
  // Device and output move to the same adapter together.
  FDXGI_AdapterIndex_Device = FDXGI_AdapterIndex_Output = Value;
  if (FRenderer_Initialized)
    ForceReInitialize(QStringLiteral("Changed DXGI Adapter: %1").arg(Value), true, false, true, 0);
}

void TQMT_D3D_Renderer::SetDXGI_SwapchainFormatUsed_Index(int32_t Value) {
  if (Value == FDXGI_SwapchainFormatUsed_Index) return;
  FDXGI_SwapchainFormatUsed_Index = Value;
  // A new format needs a new swap chain.
  if (FRenderer_Initialized) ForceReInitialize(QStringLiteral("Changed main Rendertarget DXGI_Format"), false, true, false, 0);
}

void TQMT_D3D_Renderer::SetFullscreenMode_Index(int32_t Value) {
  if (Value == FFullscreenMode_Index) return;
  FFullscreenMode_Index = Value;
  // In windowed mode the index is only stored. It is not range-checked here;
  // SetFullscreenModeFromDescription passes a position it has just found in the mode list.
  if (FFullscreen && FRenderer_Initialized)
    ForceReInitialize(QStringLiteral("Changed fullscreen mode (Index[%1])").arg(Value), false, false, false, 0);
}

void TQMT_D3D_Renderer::SetTriplebuffering(bool Value) {
  if (Value == FTriplebuffering) return;
  FTriplebuffering = Value;
  if (FRenderer_Initialized) ForceReInitialize(QStringLiteral("Changed triple buffering mode"), true, true, true, 0);
}

void TQMT_D3D_Renderer::SetUseMultiheadMode(bool Value) {
  bool changed = false;
  {
    // Test and store share one hold of the rendering lock, so code holding the same lock does not
    // see the mode change halfway through its work. The wait has no time limit: the caller stays
    // here until the lock is free.
    const TRenderingLock rendering(this, INFINITE);
    changed = Value != FUseMultiheadMode;
    FUseMultiheadMode = Value;
  }
  if (changed) FNeedsAdjustGlobalViewPort = true;
}

void TQMT_D3D_Renderer::SetTextureFormat(uint32_t& Field, uint32_t Format, const char* Reason) {
  if (Format == Field) return;
  Field = Format;
  // Once ProgramNotRunning is set, the new format is still stored but no re-initialisation is
  // started for it.
  if (FRenderer_Initialized && !ProgramNotRunning.load()) ForceReInitialize(QLatin1String(Reason), false, false, true, 0);
}

void TQMT_D3D_Renderer::SetTextureFormat_ARGB(uint32_t Format) {
  SetTextureFormat(FTextureFormat_ARGB, Format, "Changed main ARGB-texture format");
}
void TQMT_D3D_Renderer::SetTextureFormat_RGB(uint32_t Format) {
  SetTextureFormat(FTextureFormat_RGB, Format, "Changed main RGB-texture format");
}
void TQMT_D3D_Renderer::SetTextureFormat_ARGB_Compressed(uint32_t Format) {
  SetTextureFormat(FTextureFormat_ARGB_Compressed, Format, "Changed main ARGB-compressed-texture format");
}
void TQMT_D3D_Renderer::SetTextureFormat_RGB_Compressed(uint32_t Format) {
  SetTextureFormat(FTextureFormat_RGB_Compressed, Format, "Changed main RGB-compressed-texture format");
}

// ---------------------------------------------------------------- pacing values

void TQMT_D3D_Renderer::SetRenderFPS_Limit(int32_t Value) {
  // The lower bound of 10 also keeps the division below from meeting a zero.
  FRenderFPS_Limit = std::clamp(Value, 10, 200);
  // Whole milliseconds, rounded down: a limit of 60 gives 16, which is nearer to 62 frames a
  // second; 10 gives 100 and 200 gives 5.
  FRenderFPS_LimitIntervall = 1000 / FRenderFPS_Limit;
}

void TQMT_D3D_Renderer::SetRenderSleepTime_MaxWFG(int32_t Value) {
  FRenderSleepTime_MaxWFG = std::clamp(Value, -500000, 500000);
}

// ---------------------------------------------------------------- queries

float TQMT_D3D_Renderer::GetAspectRatio_Monitor() const {
  // The output window's screen (the primary one without a window).
  QScreen* screen = nullptr;
  if (FRenderWindow) screen = FRenderWindow->screen();
  // QGuiApplication::primaryScreen needs a GUI application. The cast yields null when the program
  // runs with a plain QCoreApplication or with none, and the stored display mode is used instead.
  if (!screen && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QSize s = screen->geometry().size();
    return float(s.width()) / float(std::max(s.height(), 1));
  }
  return float(FCurrent_DisplayMode_Width) / float(std::max(FCurrent_DisplayMode_Height, 1));
}

// ---------------------------------------------------------------- the export's frame wait

bool TQMT_D3D_Renderer::WaitForRendererUpdated(uint32_t TimeOut, bool DisableRenderTimerWhenReady) {
  const int64_t deadline = GetGlobalMSecClock() + int64_t(TimeOut);
  // Waits in slices of 500 so that initialisation requests, window messages and the escape key get
  // their turn. The deadline is tested only after a slice has run out: a TimeOut of 0 still waits
  // for one slice, and 600 ends after the second, at about 1000 ms.
  for (;;) {
    // Only the main thread initialises; elsewhere the request stays for its idle step.
    if (FNeedsTo_Initialize && IsMainThread()) Renderer_Initialize();
    if (RendererUpdated_Event->WaitFor(500)) {
      // Consumed here so that the next call waits for a newer update instead of finding this one
      // again.
      RendererUpdated_Event->ResetEvent();
      // Only a successful wait stops the timer; after a timeout or the escape key it is left as it
      // was.
      if (DisableRenderTimerWhenReady) SetRenderer_TimerEnabled(false);
      return true;
    }
    // The main thread handles its messages between two slices, otherwise the window would not
    // respond during a long wait.
    if (IsMainThread()) ProcessMessagesThrottled();
    if (GetGlobalMSecClock() > deadline || QMT_EscapeKeyDown()) return false;
  }
}
