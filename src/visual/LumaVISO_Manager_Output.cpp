// Whether the visual output exists and fills a screen, the play status and position, the
// screen effects, and the screensaver while the show is on screen.
#include "visual/LumaVISO_Manager.h"

#include "core/Global_StartupManager_State.h"
#include "platform/HookSlot.h"
#include "core/Globale_Definitionen_Threads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/MehrspurEditor_Interfaces.h"

#include <QWindow>

#include <exception>

namespace {

void Log(const QString& Text) { LumaVISOManagerLog(Text); }

// Both calls report success, so while this control is in use the screensaver messages about a
// failed inhibit or restore stay out of the log.
struct TNoScreenSaver final : IScreenSaverControl {
  bool Inhibit() override { return true; }
  bool Restore() override { return true; }
};
THookSlot<IScreenSaverControl, TNoScreenSaver> g_ScreenSaver{"VisualScreenSaverControl"};
IScreenSaverControl& ScreenSaver() { return g_ScreenSaver.Get(); }

THookSlot<IVisualVideoObjects> g_VideoObjects{"VisualVideoObjects"};
IVisualVideoObjects& VideoObjects() { return g_VideoObjects.Get(); }

}  // namespace

void SetVisualScreenSaverControl(IScreenSaverControl* Control) { g_ScreenSaver.Set(Control); }
void SetVisualVideoObjects(IVisualVideoObjects* VideoObjects) { g_VideoObjects.Set(VideoObjects); }

// A request equal to the stored state, or one that arrives while another change is running,
// returns without effect. The guard stops a call made back into this method during the renderer's
// start or reset from beginning a second change.
void TLumaVISOManager::SetEnabled(bool Value) {
  if (Value == FSettings.Enabled || SetEnabledRekursion) return;
  SetEnabledRekursion = true;
  Log(Value ? QStringLiteral("Initializing Screen...") : QStringLiteral("Disabling Screen..."));
  try {
    // Switching on without an output form, or while the program is not running or is closing,
    // takes the else branch: the renderer is reset, the stored state follows it and the log
    // reports a failed start.
    if (Value && FOutputForm != nullptr && !ProgramNotRunning.load() && !ProgramClosing.load()) {
      // The stored state is off while the renderer starts and then takes over the renderer's own
      // flag. A failed start, or an exception on the way, therefore leaves the output disabled
      // although Value was true.
      StoreEnabled(false);
      FRenderer->FRenderWindow = FOutputRenderWindow.data();
      FRenderer->SetFullScreen(FFullScreen);
      FRenderer->Renderer_Initialize();
      StoreEnabled(FRenderer->FRenderer_Initialized.load());
      if (FSettings.Enabled && FFullScreen && !ScreenSaver().Inhibit()) Log(QStringLiteral("Failed to disable screensaver."));
      if (!FSettings.Enabled && FFullScreen) {
        FFullScreen = false;
        WindowManagerState = 2;  // the main window puts its arrangement back
      }
    } else {
      FRenderer->Renderer_Reset(true, true);
      StoreEnabled(FRenderer->FRenderer_Initialized.load());
      if (!ScreenSaver().Restore()) Log(QStringLiteral("Failed to restore screensaver state: ") + QStringLiteral("inhibit not released"));
    }
    // The log tells what really happened.
    if (Value)
      Log(FSettings.Enabled ? QStringLiteral("Initializing Screen OK")
                            : QStringLiteral("Initializing Screen failed (the output stays disabled)"));
    else
      Log(QStringLiteral("Disabling Screen OK"));
  } catch (const std::exception& e) {
    Log(QStringLiteral("Initializing Screen exception: ") + QString::fromUtf8(e.what()));
  }
  // Objects loaded before the output was off have no textures on the new device.
  TGlobalMediaManager* t = GlobalMediaManager.load();
  // This reload has its own try block, so a std::exception from it is logged and the guard below
  // is still cleared; otherwise later calls would return at once.
  if (Enabled() && t != nullptr && t->HasFinished_Initialization() && !ProgramClosing.load()) try {
      ForceReloadObjects(false);
    } catch (const std::exception& e) {
      Log(QStringLiteral("Initializing Screen exception: ") + QString::fromUtf8(e.what()));
    }
  SetEnabledRekursion = false;
}

// Without a separate render window the form itself is rendered into. The window state and frame
// flag noted here are taken afresh each time SetFullScreen switches to full screen, which also
// notes the geometry.
void TLumaVISOManager::SetOutputForm(QWindow* Form, QWindow* RenderWindow) {
  FOutputForm = Form;
  FOutputRenderWindow = RenderWindow != nullptr ? RenderWindow : Form;
  if (Form != nullptr) {
    Merker_FOutputForm_WindowState = int32_t(Form->windowStates());
    Merker_FOutputForm_Frameless = Form->flags().testFlag(Qt::FramelessWindowHint);
  }
}

// Turns full screen on or off for the existing form. The former window state, frame and bounds are
// kept in the Merker fields, and the way back restores them from there.
void TLumaVISOManager::SetFullScreen(bool Value) {
  if (Value == FFullScreen || SetFullScreenRekursion || ProgramNotRunning.load() || FOutputForm == nullptr) return;
  SetFullScreenRekursion = true;
  const bool wasEnabled = Enabled();
  // Busy: the idle chain leaves the window and the swap chain alone while they change.
  TSystemBusyScope busy;
  TRendererCompleteScope complete(*FRenderer);
  try {
    FFullScreen = Value;
    QWindow* w = FOutputForm.data();
    if (Value) {
      // State, frame and bounds must be read before the next lines change the window; read later,
      // they would describe the borderless full screen window and leaving full screen could not
      // bring the old one back.
      Merker_FOutputForm_WindowState = int32_t(w->windowStates());
      Merker_FOutputForm_Frameless = w->flags().testFlag(Qt::FramelessWindowHint);
      Merker_FOutputForm_BoundsRect = w->geometry();
      w->setFlag(Qt::FramelessWindowHint, true);
      w->setWindowStates(Qt::WindowNoState);
      if (!w->isVisible()) w->show();
      FRenderer->SetFullScreen(true);
      if (Enabled() && !ScreenSaver().Inhibit()) Log(QStringLiteral("Failed to disable screensaver."));
    } else {
      FRenderer->SetFullScreen(false);
      w->setFlag(Qt::FramelessWindowHint, Merker_FOutputForm_Frameless);
      // A changed frame may re-create the native window: show it again in its former state.
      const Qt::WindowStates states(Merker_FOutputForm_WindowState);
      // This is a bit test, so a window that was both minimised and maximised also comes back
      // maximised. The saved bounds are not applied here, because they were taken while the window
      // was maximised.
      if (states & Qt::WindowMaximized) {
        w->showMaximized();
      } else {
        w->setGeometry(Merker_FOutputForm_BoundsRect);
        w->setWindowStates(states);
        w->show();
      }
      // The screensaver is released only when the show is stopped. A paused or playing show keeps
      // it inhibited in the window too, until ToStopped releases it.
      if (Status() == msStopped && !ScreenSaver().Restore())
        Log(QStringLiteral("Failed to restore screensaver state: inhibit not released"));
    }
    if (wasEnabled && !ProgramNotRunning.load()) StoreEnabled(true);
  } catch (const std::exception& e) {
    Log(QStringLiteral("TLumaVISOManager.SetFullScreen exception: ") + QString::fromUtf8(e.what()));
  }
  // The renderer scope ends before the guard is cleared, while the busy scope lasts until the
  // method returns.
  complete.Release();
  SetFullScreenRekursion = false;
}

void TLumaVISOManager::FullScreenFellBackToWindowed() {
  if (!FFullScreen) return;
  SetFullScreen(false);
  WindowManagerState = 2;  // the main window puts its arrangement back
}

// ---- play status ----

void TLumaVISOManager::ToStopped() {
  // In full screen the screensaver stays inhibited even when stopped; leaving full screen then
  // releases it in SetFullScreen.
  FStatus = msStopped;
  if (!FFullScreen && !ScreenSaver().Restore()) Log(QStringLiteral("Failed to restore screensaver state: "));
}

// Coming from playing, this passes through stopped, which in a window restores the screensaver and
// inhibits it again. SetStatus avoids that detour by storing msPaused directly.
void TLumaVISOManager::ToPaused() {
  if (FStatus != msStopped) ToStopped();
  if (FStatus == msStopped) {
    if (!FFullScreen && !ScreenSaver().Inhibit()) Log(QStringLiteral("Failed to disable screensaver."));
    FStatus = msPaused;
  }
}

void TLumaVISOManager::ToPlaying() {
  // From stopped the change runs through paused, so the screensaver is inhibited in one place for
  // both states.
  if (FStatus == msStopped) ToPaused();
  if (FStatus == msPaused) {
    // A freeze that waits for loading has served its purpose once playback starts, so it is faded
    // out with its own fade duration. Freezes in other modes go on.
    if (FRenderer->FFreezeScreenInProgress && FRenderer->FFreezeScreenMode == rfmWaitUntilLoaded)
      FRenderer->EndFreezeScreen(FRenderer->FFreezeScreenFadeDurationMS, rfmImmediate);
    FStatus = msPlaying;
  }
}

// Playing, or a switched-off display, yields an empty text, which clears both status lines. An
// unknown status returns early and leaves the old text standing.
void TLumaVISOManager::ShowPlayStatus() {
  QString text;
  if (FDisplay_PlayStatus) {
    switch (FStatus.load()) {
      case msStopped: text = QStringLiteral("Stopped"); break;
      case msPaused: text = QStringLiteral("Paused"); break;
      case msPlaying: break;
      default: return;
    }
  }
  SetStatusStr(text);
  FRenderer->SetStatusStr(text);  // the screen's status line
}

// The lock lets one status change finish before the next one reads the old status. Slow rendering
// is broken off and the status text refreshed even when the status stays the same.
void TLumaVISOManager::SetStatus(TMediaStatus Value) {
  std::lock_guard lock(CriticalSection_SetStatus);
  FRenderer->SlowSpeedRendering_Break();
  const TMediaStatus from = FStatus.load();
  if (Value != from) {
    if (from == msStopped && (Value == msPaused || Value == msPlaying)) {
      Value == msPaused ? ToPaused() : ToPlaying();
      // Leaving stopped syncs the videos and checks the VR output, and going back to stopped syncs
      // the videos again. Changes between paused and playing do neither.
      if (Enabled()) {
        VideoObjects().SyncVideos(false);
        FRenderer->VR_CheckForReInit();
      }
    } else if (from == msPaused && Value == msStopped) {
      ToStopped();
      if (Enabled()) VideoObjects().SyncVideos(false);
    } else if (from == msPaused && Value == msPlaying) {
      ToPlaying();
    } else if (from == msPlaying && Value == msStopped) {
      ToStopped();
      if (Enabled()) VideoObjects().SyncVideos(false);
    } else if (from == msPlaying && Value == msPaused) {
      FStatus = msPaused;
    }
  }
  ShowPlayStatus();
}

// While the output is off the position is dropped, not kept for later. Example: with 100 stored, a
// call with 250 notes 100 as the last position and reports a change; a second call with 250 notes
// 250 and reports none.
void TLumaVISOManager::SetPlayPosition(int64_t Position) {
  if (!Enabled()) return;
  const int64_t previous = FPlayPosition.exchange(Position);
  FPlayPosition_LastSet = previous;
  VideoObjects().UpdatePlayPosition(Position, Position != previous);
}

void TLumaVISOManager::SetDisplay_PlayStatus(bool Value) {
  FDisplay_PlayStatus = Value;
  ShowPlayStatus();
}

void TLumaVISOManager::BrightnessFullscreen_Change(int32_t Delta) {
  FRenderer->SetBrightness_FullScreen(FRenderer->FBrightness_FullScreen + Delta);
}

void TLumaVISOManager::BrightnessFullscreen_Default() { FRenderer->SetBrightness_FullScreen(255); }

// ---- freeze screen ----

namespace {
void BeginRendererFreeze(TQMT_D3D_Renderer& R, int32_t TimeOutMS, int32_t FadeDurationMS,
                         TQMT_RendererFreezeScreenMode Mode) {
  // A running output freezes through the renderer (captured on its next frame); without a device
  // there is no picture to hold, and only the request's values are kept.
  if (R.D3D_DeviceIfReady()) return R.BeginFreezeScreen(TimeOutMS, FadeDurationMS, Mode);
  R.FFreezeScreenTimeOutMS = TimeOutMS;
  R.FFreezeScreenFadeDurationMS = FadeDurationMS;
  R.FFreezeScreenMode = Mode;
  // The marker records that a freeze was asked for although no device could take it.
  R.FFreezeScreenRequested = true;
}
}  // namespace

bool TLumaVISOManager::BeginGlobalFreezeScreenIfEnabled() {
  if (!FGlobalFreezeScreenEnabled) return false;
  // The mode "until switched off by hand" is resolved for this freeze only; the setting stays.
  TQMT_RendererFreezeScreenMode mode = FGlobalFreezeScreenMode;
  // While playing, the freeze becomes immediate; when paused or stopped it waits for loading, and
  // ToPlaying is then what ends it.
  if (mode == frmFreezeUntilManualOFF) mode = Status() == msPlaying ? rfmImmediate : rfmWaitUntilLoaded;
  BeginRendererFreeze(*FRenderer, FGlobalFreezeScreenTimeOutMS, FGlobalFreezeScreenFadeDurationMS, mode);
  return true;
}

bool TLumaVISOManager::BeginGlobalFreezeScreen(TQMT_RendererFreezeScreenMode Mode, int32_t TimeOutMS,
                                               int32_t FadeDurationMS, int32_t EnabledMode) {
  // Counted from 0: value 0 obeys the global setting, 1 and 2 start the freeze regardless of it,
  // and 3 refuses.
  enum { fsemAutoIfGlobal, fsemAuto, fsemON, fsemOFF };
  if (EnabledMode == fsemOFF) return false;
  // Only negative numbers stand for the global settings. A time of 0 is passed on as 0.
  if (TimeOutMS < 0) TimeOutMS = FGlobalFreezeScreenTimeOutMS;
  if (FadeDurationMS < 0) FadeDurationMS = FGlobalFreezeScreenFadeDurationMS;
  if (EnabledMode == fsemAutoIfGlobal && !FGlobalFreezeScreenEnabled) return false;
  BeginRendererFreeze(*FRenderer, TimeOutMS, FadeDurationMS, Mode);
  return true;
}

void TLumaVISOManager::EndGlobalFreezeScreen() {
  // The global switch is not asked here, so a freeze started in spite of it ends too.
  FRenderer->EndFreezeScreen(FGlobalFreezeScreenFadeDurationMS, rfmImmediate);
}
