// The Screen menu's output actions: enabling, reloading and re-initialising the output, its
// display modes, full screen, the manual freeze, the full-screen brightness, the cameras, the
// soft-edge trims and the screen warp, each calling the visual engine, its renderer or the
// output window.

#include "main_window/ActionManager_Main.h"
#include "main_window/GlobalSettingsDLG.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "main_window/MainWindow_WindowManager.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_ORV_OpenVR_Manager.h"
#include "multihead/QMT_Warp_Editor_Dialog.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "timeline/MehrSpur_Component.h"
#include "playback/MainWindowLog.h"
#include "ui/QMT_Components.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/LumaVISO_SceneDevice.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include <exception>
#include <functional>
#include <mutex>
#include <tuple>

namespace {

// Loaded afresh at each call, so a handler built at start-up works on whichever engine exists when
// it runs. Null while there is none; callers in this file test for that before use.
TLumaVISOManager* Engine() { return GlobalLumaVISOManager.load(); }

// Null without an engine or a renderer, and also when the renderer's configurator is of another
// class, so callers have one test for the three cases.
TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* MultiheadPresets() {
  TLumaVISOManager* engine = Engine();
  TQMT_D3D_Renderer* r = engine ? engine->Renderer() : nullptr;
  return r ? dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(r->AdapterConfigurator()) : nullptr;
}

// A freeze begun by hand waits for the next toggle; one the show began is left to the show.
void ToggleManualFreeze() {
  TLumaVISOManager* engine = Engine();
  TQMT_D3D_Renderer* r = engine ? engine->Renderer() : nullptr;
  if (!r) return;
  // Three outcomes: no freeze running begins a manual one, a running manual one is ended, and a
  // running one of another mode reaches the plain return, so the key neither ends it nor starts a
  // second freeze over it.
  if (r->FreezeScreenActuallyInProgress()) {
    if (r->FFreezeScreenMode == frmFreezeUntilManualOFF)
      r->EndFreezeScreen(engine->FGlobalFreezeScreenFadeDurationMS, rfmImmediate);
    return;
  }
  r->BeginFreezeScreen(engine->FGlobalFreezeScreenTimeOutMS, engine->FGlobalFreezeScreenFadeDurationMS,
                       frmFreezeUntilManualOFF);
}

// Far outside the steps -1, 0 and 1 that the menu table passes, so it can't be mistaken for a
// step. Zero could not serve here, as it already means reset.
constexpr int32_t kSoftedgeKeep = 1000;  // leaves that trim as it is

TQMT_D3D_Renderer* Renderer() {
  TLumaVISOManager* engine = Engine();
  return engine ? engine->Renderer() : nullptr;
}

// Gives the interface only, which is enough to switch the screen warp and set its name. Code that
// lists warps or looks one up by name casts further to TQMT_WarpConfiguration_Manager and has to
// expect null from that as well.
IQMT_RendererWarpManager* Warps() {
  TQMT_D3D_Renderer* r = Renderer();
  return r ? dynamic_cast<IQMT_RendererWarpManager*>(r->FWarpManager) : nullptr;
}

// Mask trims move by a hundredth, the non-overlapped area's brightness by one step (0..255).
void ChangeSoftedgeCorrection(int32_t Mask, int32_t Centre) {
  // The two trims are handled independently: 0 resets a trim, kSoftedgeKeep skips it, and another
  // number is a step relative to the value in force. With the mask offset at 0.02, Mask 1 gives
  // 0.03 and Mask -1 gives 0.01, while Mask 0 gives 0 whatever it was before.
  TQMT_D3D_Renderer* r = Renderer();
  if (!r) return;
  if (Mask == 0) r->SetSoftedgeCorrectionOffset(0);
  else if (Mask != kSoftedgeKeep) r->SetSoftedgeCorrectionOffset(r->GetSoftedgeCorrectionOffset() + 0.01f * float(Mask));
  if (Centre == 0) r->SetSoftedgeCorrectionOffsetCenterBrightness(0);
  else if (Centre != kSoftedgeKeep)
    r->SetSoftedgeCorrectionOffsetCenterBrightness(r->GetSoftedgeCorrectionOffsetCenterBrightness() + Centre);
}

// Bounds the address wherever the operator can choose one here: 0 to 299 are accepted, 300 is not.
constexpr int32_t kCameras = 300;  // one scene device per visual track address

// Returns 0 both for the device with address 0 and when no engine or no active scene device
// exists, so a caller that must tell these apart has to test the engine itself.
int32_t ActualCameraAddress() {
  TLumaVISOManager* e = Engine();
  TLumaVISO_SceneDevice* d = e ? e->LumaVISO_ActiveSceneDevice() : nullptr;
  return d ? d->GetAddress() : 0;
}

// The edit shows Value unless the operator is typing in it.
void ShowInForce(TMouseUpDownEdit* Edit, int32_t Value) {
  // The Tag property holds the value last written, so calls that repeat often touch the text only
  // on a change: with Tag 2000 a Value of 2000 returns at once, a Value of 3000 rewrites both.
  // Setting Tag to -1 from outside forces a rewrite. The focus test comes into play while typing,
  // when a rewrite would wipe half-entered digits.
  if (!Edit || Edit->hasFocus() || Edit->property("Tag").toInt() == Value) return;
  Edit->setProperty("Tag", Value);
  Edit->SetText(QString::number(Value));
}


}  // namespace

// Run this before CreateScreenControls and ArrangeScreenMenu, which find these actions by name.
// The handlers change only the engine, renderer or window, looking them up when triggered; tick
// marks and enabled states follow later from UpdateScreenActions, so a new checkable item needs a
// line there too.
void TFormMehrspurEditor::CreateScreenActions() {
  CreateCodecScanAction();
  TActionManager_Main& am = ActionManager_Main();
  // Used by the handlers that switch the free camera on or off for one or for all cameras. The
  // track control is fetched at each call because no control may be assigned, and then there is
  // nothing to repaint.
  const auto RepaintTracks = [this] {
    if (TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl()) t->Invalidate_Tracks();
  };
  const QString screen = QStringLiteral("MainMenu_Screen");
  // F acts only while the output is enabled, unlike Alt+Enter below. CreateScreenControls later
  // wires the toolbar's full-screen button to this same action, so that test covers the button as
  // well.
  QAction* full = am.Add(screen, QStringLiteral("Action_lumaVISO_Fullscreen"), QStringLiteral("Fullscreen"),
                         {QKeySequence(Qt::Key_F)}, [] {
                           if (TLumaVISOManager* e = Engine(); e && e->Enabled()) e->SetFullScreen(!e->FullScreen());
                         });
  full->setToolTip(QStringLiteral(
      "Toggle fullscreen-mode (ESC returns to window-mode, SPACE starts and stops the playback...)"));
  // Alt+Enter works whether or not the output is enabled; it has no menu item.
  QAction* toggle = am.Add(QStringLiteral("Shortcuts"), QStringLiteral("Action_ToggleFullscreen"),
                           QStringLiteral("Toggle Fullscreen"),
                           {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)}, [] {
                             if (TLumaVISOManager* e = Engine()) e->SetFullScreen(!e->FullScreen());
                           });
  toggle->setVisible(false);
  // The headset's eyes take the current head pose as their origin; no menu item either.
  am.Add(QStringLiteral("Shortcuts"), QStringLiteral("Action_Screen_VR_Reset_Eyes"), QStringLiteral("VR: Reset eyes"),
         {QKeySequence(Qt::ALT | Qt::Key_Space)}, [] {
           TLumaVISOManager* e = Engine();
           TQMT_D3D_Renderer* r = e ? e->Renderer() : nullptr;
           // The VR manager is looked at only once the renderer reports itself initialised, and
           // the reset runs only with an active headset; in other cases the key has no effect.
           if (!r || !r->FRenderer_Initialized.load()) return;
           if (auto* vr = dynamic_cast<TORV_OpenVR_Manager*>(r->FORV_OpenVR_Manager); vr && vr->Active())
             vr->ResetEyeViewMatrixes();
         })
      ->setVisible(false);
  // The raster-synchronised output's scan-line offset, by keys only.
  for (const auto& [name, caption, key, delta] :
       {std::tuple{"Action_INC_RasterEventAtRelativePositionFactor", "Action_INC_SyncToRasterStatusOffset", Qt::Key_Up, 1},
        std::tuple{"Action_DEC_RasterEventAtRelativePositionFactor", "Action_DEC_SyncToRasterStatusOffset", Qt::Key_Down, -1}})
    am.Add(QStringLiteral("Shortcuts"), QString::fromLatin1(name), QString::fromLatin1(caption),
           {QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | key)}, [d = delta] {
             // Up adds one and Down takes one off. The step is copied into the handler because the
             // loop's own variables are gone by the time a key is pressed.
             if (TQMT_D3D_Renderer* r = Renderer()) r->FSyncToRasterStatusOffset += d;
           })
        ->setVisible(false);
  // Refresh rates come with the resolutions' entries; the item stays for the menu's known shape.
  QAction* refresh = am.Add(screen, QStringLiteral("Action_lumaVISO_FullscreenRefreshrate"),
                            QStringLiteral("Fullscreen refreshrate"), {}, [] {});
  refresh->setVisible(false);
  refresh->setEnabled(false);
  am.Add(screen, QStringLiteral("Action_lumaVISO_Toggle_FreezeScreen"), QStringLiteral("Freeze Screen"),
         {QKeySequence(Qt::CTRL | Qt::Key_F)}, [] { ToggleManualFreeze(); })
      ->setToolTip(QStringLiteral("Freeze Screen"));
  // KeypadModifier ties the shortcut to the plus key of the numeric keypad; the plus of the main
  // key block does not match it. The decrease entry does the same with minus.
  am.Add(screen, QStringLiteral("Action_lumaVISO_BrightnessFullscreen_Increase"), QStringLiteral("Increase"),
         {QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)}, [] {
           if (TLumaVISOManager* e = Engine()) e->BrightnessFullscreen_Change(1);
         });
  am.Add(screen, QStringLiteral("Action_lumaVISO_BrightnessFullscreen_Decrease"), QStringLiteral("Decrease"),
         {QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus)}, [] {
           if (TLumaVISOManager* e = Engine()) e->BrightnessFullscreen_Change(-1);
         });
  am.Add(screen, QStringLiteral("Action_lumaVISO_BrightnessFullscreen_Default"),
         QStringLiteral("Default-brightness 255 (0..512)"), {QKeySequence(Qt::CTRL | Qt::Key_Return)},
         [] {
           if (TLumaVISOManager* e = Engine()) e->BrightnessFullscreen_Default();
         })
      ->setToolTip(QStringLiteral("Reset brightness to default-value"));
  // Returns the action so that the call can wrap am.Add directly. An empty Tip leaves the tool tip
  // as am.Add set it up, rather than overwriting it with an empty one.
  const auto checkable = [](QAction* A, const QString& Tip) {
    A->setCheckable(true);
    if (!Tip.isEmpty()) A->setToolTip(Tip);
    return A;
  };
  checkable(am.Add(screen, QStringLiteral("Action_lumaVISO_EnableDisable"), QStringLiteral("Enabled"), {},
                   [] {
                     // The new state is the opposite of the engine's, not of the tick mark. Qt
                     // flips the tick itself on a click, so the two could differ; reading the
                     // engine keeps the toggle right, and UpdateScreenActions then brings the tick
                     // into line. The other checkable items work the same way.
                     if (TLumaVISOManager* e = Engine()) e->SetEnabled(!e->Enabled());
                   }),
            QStringLiteral("Activate / Disable the screen"));
  am.Add(screen, QStringLiteral("Action_lumaVISO_Reload"), QStringLiteral("Reload objects"), {QKeySequence(Qt::Key_R)},
         [] {
           if (TLumaVISOManager* e = Engine()) e->ForceReloadObjects(false);
         });
  am.Add(screen, QStringLiteral("Action_lumaVISO_ReInitialize"), QStringLiteral("Re-Initialize"),
         {QKeySequence(Qt::CTRL | Qt::Key_R)},
         [] { MainWindowOutput().ForceReInitialize(QStringLiteral("Re-Initialize from the Screen menu")); })
      ->setToolTip(QStringLiteral("Restart the 3D-engine: Try this if the screen doesn\u00b4t work properly..."));
  checkable(am.Add(screen, QStringLiteral("MI_lumaVISO_StayonTop"), QStringLiteral("Stay on top"),
                   {QKeySequence(Qt::CTRL | Qt::Key_O)},
                   [] {
                     // UpdateScreenActions ticks this item for window style 3. Another style,
                     // whatever it is, becomes 3 here, and 3 goes back to 0, so a style that was
                     // neither is not restored by toggling twice.
                     if (TFormLumaVISOOutput* w = OutputWindow()) SetWindowFormStyle(w, WindowFormStyle(w) == 3 ? 0 : 3);
                   }),
            QStringLiteral("Screen window stays above all other windows"));
  checkable(am.Add(screen, QStringLiteral("Action_Screen_NoBorders_Windowed"), QStringLiteral("No borders when windowed"),
                   {},
                   [] {
                     if (TLumaVISOManager* e = Engine()) e->FNoBordersIfWindowed = !e->FNoBordersIfWindowed;
                   }),
            QString());
  checkable(am.Add(screen, QStringLiteral("Action_Screen_NoBorders_Maximized"),
                   QStringLiteral("No borders when maximized"), {},
                   [] {
                     // The flag belongs to the window, yet the engine is required too;
                     // UpdateScreenActions enables the item under the same two conditions, and
                     // they should stay matched.
                     if (TFormLumaVISOOutput* w = OutputWindow(); w && Engine())
                       w->SetNoBordersIfMaximized(!w->FNoBordersIfMaximized);
                   }),
            QString());
  checkable(am.Add(screen, QStringLiteral("Action_Screen_Maximized"), QStringLiteral("Maximized"), {},
                   [] {
                     if (TFormLumaVISOOutput* w = OutputWindow()) w->MI_MaximizedClick();
                   }),
            QString());
  checkable(am.Add(screen, QStringLiteral("Action_Screen_KeepAspectRatio"), QStringLiteral("Keep aspect ratio"), {},
                   [] {
                     if (TLumaVISOManager* e = Engine())
                       e->FKeepAspectRatioInWindowMode = !e->FKeepAspectRatioInWindowMode;
                   }),
            QString());
  checkable(am.Add(screen, QStringLiteral("Action_Screen_StretchToScreen"), QStringLiteral("Stretch to screen"), {},
                   [] {
                     TLumaVISOManager* e = Engine();
                     if (!e) return;
                     // The engine keeps the setting and the renderer gets a copy. Without a
                     // renderer only the engine's flag changes, and the tick follows that flag, so
                     // the item is usable before a renderer exists.
                     e->FStretchOutputToScreen = !e->FStretchOutputToScreen;
                     if (TQMT_D3D_Renderer* r = e->Renderer()) r->SetStretchOutput(e->FStretchOutputToScreen);
                   }),
            QString());
  checkable(am.Add(screen, QStringLiteral("Action_lumaVISO_Multihead"), QStringLiteral("Multihead"), {},
                   [] {
                     // The multihead flags are held by the renderer alone, not by the engine, so
                     // without a renderer this click changes nothing and UpdateScreenActions shows
                     // the item disabled.
                     if (TQMT_D3D_Renderer* r = Renderer()) r->SetUseMultiheadMode(!r->GetUseMultiheadMode());
                   }),
            QStringLiteral("Enable rendering multiple heads"));
  checkable(am.Add(screen, QStringLiteral("Action_lumaVISO_WindowedMultihead"),
                   QStringLiteral("Simulate multihead in windowed mode"), {},
                   [] {
                     if (TQMT_D3D_Renderer* r = Renderer()) r->SetWindowedMultihead(!r->GetWindowedMultihead());
                   }),
            QString());
  am.Add(screen, QStringLiteral("Action_Multihead_HeadsToShow"), QStringLiteral("Heads to show: all ..."), {}, [] {
    if (auto* presets = MultiheadPresets()) presets->ExecuteHeadsToShowDialog();
  });
  am.Add(screen, QStringLiteral("Action_lumaVISO_Managepresets"), QStringLiteral("Manage presets..."), {}, [] {
    // A preset the LAN-group server drives is edited in the server's frame, not here.
    auto* presets = MultiheadPresets();
    // While the rendered preset is under server control the click does nothing, with no message.
    // Without a preset manager the test is passed over and the dialog still opens on its multihead
    // page.
    if (presets && presets->GetCurrentPreset_Rendered()->FORVLANServerMode) return;
    GlobalSettingsDLG()->Execute(QStringLiteral("TabSheet_lumaVISO_Multihead"));
  })->setToolTip(QStringLiteral("Manage / edit your mutlihead presets\n Open Global settings dialog showing Multihead Presets manager"));
  checkable(am.Add(screen, QStringLiteral("Action_Screen_GlobalWarp_Enabled"), QStringLiteral("Screen-warp"), {},
                   [] {
                     if (IQMT_RendererWarpManager* w = Warps()) w->SetGlobalWarpEnabled(!w->GlobalWarpEnabled());
                   }),
            QStringLiteral("Enable Screen-warp (if not using multihead mode)"));
  // Starts disabled; UpdateScreenActions enables it only while the screen warp is switched on.
  // That test asks just for the interface, so the handler still has to check for the concrete
  // manager and for a warp of the current name.
  am.Add(screen, QStringLiteral("Action_Screen_GlobalWarp_Edit"), QStringLiteral("Edit..."), {}, [] {
    auto* manager = dynamic_cast<TQMT_WarpConfiguration_Manager*>(Warps());
    TQMT_WarpConfiguration* warp = manager ? manager->GetWarpByName(manager->GlobalWarpName()) : nullptr;
    if (!warp) return;
    // The editor gets a copy of the name to work on. The manager's own choice changes only after
    // Execute returns true, so cancelling the dialog leaves the screen warp in use as it was.
    QString name = warp->Name();
    // The screen warp takes the warp the editor ended on.
    if (QMT_WarpEditorDialog().Execute(warp, &name, 0, weemDododizeWarp) && warp) manager->SetGlobalWarpName(warp->Name());
  })->setEnabled(false);
  checkable(am.Add(screen, QStringLiteral("Action_lumaVISO_FreeCameraMode_Toggle"),
                   QStringLiteral("User-Controlled-Camera"), {QKeySequence(Qt::Key_Home)},
                   [RepaintTracks] {
                     // Toggles the mode the engine reports rather than the item's tick. The camera
                     // button of the tool panel triggers this action by name, so what is changed
                     // here holds for the button too.
                     if (TLumaVISOManager* e = Engine()) e->SetUserCameraControlActive(!e->UserCameraControlActive());
                     RepaintTracks();
                   }),
            QStringLiteral("Enable(Disbale) user-input controlled camera mode"));
  am.Add(screen, QStringLiteral("Action_lumaVISO_ActualCamera_EnabledSyncronizedToProject"),
         QStringLiteral("Camera synchronized to project (default)"), {QKeySequence(Qt::Key_End)}, [] {
           if (TLumaVISOManager* e = Engine()) e->ActiveCameraToShowPosition();
         })->setToolTip(QStringLiteral("Camera is controlled by project\u00b4s scene-commands"));
  am.Add(screen, QStringLiteral("Action_lumaVISO_ActualCamera_FreeCameraMode"),
         QStringLiteral("Camera free (user controlled)"), {}, [] {
           if (TLumaVISOManager* e = Engine()) e->ActiveCameraToFreeCameraMode();
         })->setToolTip(QStringLiteral("Camera is controlled by user inputs"));
  am.Add(screen, QStringLiteral("Action_lumaVISO_ActualCamera_ToInitialPosition"),
         QStringLiteral("Camera at initial position"), {QKeySequence(Qt::SHIFT | Qt::Key_Home)}, [] {
           if (TLumaVISOManager* e = Engine()) e->ActiveCameraToInitialPosition();
         });
  am.Add(screen, QStringLiteral("Action_lumaVISO_AllCamerasDefault"), QStringLiteral("ALL cameras synchronized to project"),
         {QKeySequence(Qt::SHIFT | Qt::Key_End)}, [RepaintTracks] {
           // Reached by its key, by the camera drop-down and by a right click on the camera
           // button, which all trigger this one action and so get the repaint with it.
           if (TLumaVISOManager* e = Engine()) e->Cameras_EnableAll();
           RepaintTracks();
         })
      ->setToolTip(QStringLiteral(
          "Set all cameras to default mode: Synchronized to project (disables free camera mode for all tracks)"));
  // Each row moves one trim and holds the other with kSoftedgeKeep. The signs run opposite ways:
  // darker masks mean a larger offset, so "Masks darker" is +1, while a brighter non-overlapped
  // area is also +1 because that trim is a brightness.
  struct TSoftedgeItem {
    const char* Name;
    const char* Caption;
    int32_t Mask, Centre;
  };
  static const TSoftedgeItem softedge[] = {
      {"MI_SoftedgeMasks_DefaultBrightness", "Masks to default brightness", 0, kSoftedgeKeep},
      {"MI_SoftedgeMasks_Brighter", "Masks brighter", -1, kSoftedgeKeep},
      {"MI_SoftedgeMasks_Darker", "Masks darker", 1, kSoftedgeKeep},
      {"MI_Softedge_Nonoverlappedareatodefaultbrightness", "Non-overlapped area to default brightness", kSoftedgeKeep, 0},
      {"MI_Softedge_Nonoverlappedareabrighter", "Non-overlapped area brighter", kSoftedgeKeep, 1},
      {"MI_Softedge_Nonoverlappedareadarker", "Non-overlapped area darker", kSoftedgeKeep, -1},
  };
  for (const TSoftedgeItem& item : softedge) {
    const int32_t mask = item.Mask, centre = item.Centre;
    am.Add(QStringLiteral("MainMenu_Screen_Softedge"), QString::fromLatin1(item.Name), QString::fromLatin1(item.Caption),
           {}, [mask, centre] { ChangeSoftedgeCorrection(mask, centre); });
  }
}

// The one place where state flows back into the menu and the tool panel. It is meant to be called
// again and again, so it writes only differences, and it copes with a missing engine, renderer,
// window or warp manager by clearing and disabling the items that depend on them.
void TFormMehrspurEditor::UpdateScreenActions() {
  TLumaVISOManager* e = Engine();
  TQMT_D3D_Renderer* r = e ? e->Renderer() : nullptr;
  TFormLumaVISOOutput* w = OutputWindow();
  IQMT_RendererWarpManager* warps = Warps();
  const auto set = [this](const char* Name, bool Checked, bool Enabled) {
    // A name with no action is skipped without a word, so a misspelt one shows up only as an item
    // that never changes. setChecked raises toggled but not triggered, so code hung on triggered
    // is not run by this update.
    if (QAction* a = Action(QString::fromLatin1(Name))) {
      if (a->isChecked() != Checked) a->setChecked(Checked);
      if (a->isEnabled() != Enabled) a->setEnabled(Enabled);
    }
  };
  set("Action_lumaVISO_EnableDisable", e && e->Enabled(), e != nullptr);
  set("MI_lumaVISO_StayonTop", w && WindowFormStyle(w) == 3, w != nullptr);
  set("Action_Screen_NoBorders_Windowed", e && e->FNoBordersIfWindowed, e != nullptr);
  set("Action_Screen_NoBorders_Maximized", w && w->FNoBordersIfMaximized, w != nullptr && e != nullptr);
  set("Action_Screen_Maximized", w && w->isMaximized(), w != nullptr);
  set("Action_Screen_KeepAspectRatio", e && e->FKeepAspectRatioInWindowMode, e != nullptr);
  set("Action_Screen_StretchToScreen", e && e->FStretchOutputToScreen, e != nullptr);
  set("Action_lumaVISO_Multihead", r && r->GetUseMultiheadMode(), r != nullptr);
  set("Action_lumaVISO_WindowedMultihead", r && r->GetWindowedMultihead(), r != nullptr);
  set("Action_Screen_GlobalWarp_Enabled", warps && warps->GlobalWarpEnabled(), warps != nullptr);
  set("Action_Screen_GlobalWarp_Edit", false, warps && warps->GlobalWarpEnabled());
  set("Action_lumaVISO_FreeCameraMode_Toggle", e && e->UserCameraControlActive(), e != nullptr);
  // The warp list needs the concrete manager and the submenu, and is skipped if either is missing.
  // The submenu's Tag holds the change count its entries were built for, which spares a rebuild on
  // each pass.
  if (auto* manager = dynamic_cast<TQMT_WarpConfiguration_Manager*>(warps); manager && MI_lumaVISO_GlobalWarp_Warpselect) {
    QMenu* menu = MI_lumaVISO_GlobalWarp_Warpselect;
    if (menu->property("Tag").toInt() != manager->LastChangeTAG()) {
      manager->UpdateAvailableWarpNames();  // a rescan raises the tag once more
      // Must be read after the rescan. Say the menu holds 4 and the manager 5: the rescan makes it
      // 6, 6 is stored, and the next pass finds them equal. Storing the 5 seen before would leave
      // them unequal, and the menu would be rescanned and rebuilt at each pass, even while open.
      menu->setProperty("Tag", manager->LastChangeTAG());
      AddWarpPresetSubMenuItems(menu);
    }
  }
  // Each edit is refreshed only when the object that owns its value exists. The edits themselves
  // may still be null before CreateScreenControls has run; ShowInForce tests for that.
  if (r) ShowInForce(MouseUpDownEdit_BlackScreen_FadeTime, r->FBlendOutDurationDefault);
  if (e) ShowInForce(MouseUpDownEdit_FreezeScreen_FadeTime, e->FGlobalFreezeScreenFadeDurationMS);
  if (e) ShowInForce(MouseUpDownEdit_Screen_ActualCamera, ActualCameraAddress());
}

// ---- the Screen tool panel ----


void TFormMehrspurEditor::CreateScreenControls(QHBoxLayout* Toolbar) {
  // Call it after CreateScreenActions: the full-screen and freeze actions are looked up once,
  // here, and if they are missing their buttons stay without a click and a tool tip. The drop-down
  // menus work either way.
  scExPanel_Screen = new QWidget(this);
  scExPanel_Screen->setObjectName(QStringLiteral("scExPanel_Screen"));
  auto* row = new QHBoxLayout(scExPanel_Screen);
  row->setContentsMargins(0, 0, 0, 0);
  const auto edit = [this, row](const char* Name, const char* Text, const char* Hint) {
    auto* e = new TMouseUpDownEdit(scExPanel_Screen);
    e->setObjectName(QString::fromLatin1(Name));
    e->setText(QString::fromLatin1(Text));
    e->setToolTip(QString::fromLatin1(Hint));
    // Marks the text as not yet shown from a real value. An unset Tag would read as 0, and a value
    // of 0 would then count as already displayed; with -1 the first UpdateScreenActions replaces
    // the placeholder text.
    e->setProperty("Tag", -1);
    e->AllowNegative = false;
    e->setMaximumWidth(48);
    // Leaving the edit shows the value in force at the next idle step.
    e->OnExit = [e](QObject*) { e->setProperty("Tag", -1); };
    row->addWidget(e);
    return e;
  };
  // The black and freeze buttons drop down their fade-time presets.
  struct TPreset {
    const char* Caption;
    int32_t Ms;
  };
  static const TPreset presets[] = {{"500 ms", 500}, {"1 s", 1000},   {"2 s", 2000},   {"3 s", 3000},
                                    {"4 s", 4000},   {"5 s", 5000},   {"10 s", 10000}, {"20 s", 20000},
                                    {"30 s", 30000}, {"1 min", 60000}};
  // Short labels: the toolbar row must still fit a small screen.
  const auto presetButton = [this, row](const char* Name, const char* Label, const char* MenuName, QAction* Action,
                                        std::function<void(int32_t)> Apply) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(MenuName));
    // Each menu entry carries its time in milliseconds in its Tag, so the handler needs no parsing
    // of captions. Picking "10 s" calls Apply(10000); the edit beside the button is not written
    // here but shows 10000 once UpdateScreenActions has seen the new value.
    for (const TPreset& p : presets) {
      QAction* item = menu->addAction(QString::fromLatin1(p.Caption));
      item->setProperty("Tag", p.Ms);
      connect(item, &QAction::triggered, this, [Apply, item] { Apply(item->property("Tag").toInt()); });
    }
    auto* b = new QToolButton(scExPanel_Screen);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(QString::fromLatin1(Label));
    // A null action is accepted: the button then only offers its menu. With one, the click goes
    // through the action, so the button, the menu item and the shortcut share one handler.
    if (Action) {
      b->setToolTip(Action->toolTip());
      connect(b, &QToolButton::clicked, Action, &QAction::trigger);
    }
    b->setMenu(menu);
    // Splits the button: its face raises clicked, and only the arrow opens the menu. Another popup
    // mode would let the menu take over the click that toggles the screen.
    b->setPopupMode(QToolButton::MenuButtonPopup);
    row->addWidget(b);
  };
  // Full screen on a click; its arrow drops the resolutions, which the main menu builds later.
  scButton_Screen_Fullscreen = new QToolButton(scExPanel_Screen);
  scButton_Screen_Fullscreen->setObjectName(QStringLiteral("scButton_Screen_Fullscreen"));
  scButton_Screen_Fullscreen->setText(QStringLiteral("Full"));
  if (QAction* full = Action(QStringLiteral("Action_lumaVISO_Fullscreen"))) {
    scButton_Screen_Fullscreen->setToolTip(full->toolTip());
    connect(scButton_Screen_Fullscreen, &QToolButton::clicked, full, &QAction::trigger);
  }
  scButton_Screen_Fullscreen->setPopupMode(QToolButton::MenuButtonPopup);
  row->addWidget(scButton_Screen_Fullscreen);
  // Unlike the freeze action, the black-screen action is taken from a member, so that member has
  // to be set before this call or the button gets no click.
  presetButton("scButton_Screen_BlackScreen", "Black", "PopupMenu_lumaVISO_Presets_BlackScreen",
               Action_lumaVISO_Toggle_BlackScreen, [](int32_t Ms) {
                 if (TQMT_D3D_Renderer* r = Renderer()) r->SetBlendOutDurationDefault(Ms);
               });
  MouseUpDownEdit_BlackScreen_FadeTime =
      edit("MouseUpDownEdit_BlackScreen_FadeTime", "2000", "Fade time of the black screen (ms)");
  MouseUpDownEdit_BlackScreen_FadeTime->OnChange = [this](QObject* Sender) {
    TMouseUpDownEdit* e = MouseUpDownEdit_BlackScreen_FadeTime;
    // Only a change made while the edit has the focus counts as the operator's input. ShowInForce
    // writes its text when the focus is elsewhere, so a value shown here is not sent back to the
    // renderer as if it had been typed. toInt reads an empty edit as 0.
    if (Sender != e || !e->hasFocus()) return;
    if (TQMT_D3D_Renderer* r = Renderer()) r->SetBlendOutDurationDefault(e->text().toInt());
  };
  presetButton("scButton_Screen_FreezeScreen", "Freeze", "PopupMenu_lumaVISO_Presets_FreezeScreen",
               Action(QStringLiteral("Action_lumaVISO_Toggle_FreezeScreen")), [](int32_t Ms) {
                 if (TLumaVISOManager* engine = Engine()) engine->FGlobalFreezeScreenFadeDurationMS = Ms;
               });
  MouseUpDownEdit_FreezeScreen_FadeTime =
      edit("MouseUpDownEdit_FreezeScreen_FadeTime", "2000", "Fade time of the freeze screen (ms)");
  MouseUpDownEdit_FreezeScreen_FadeTime->OnChange = [this](QObject* Sender) {
    TMouseUpDownEdit* e = MouseUpDownEdit_FreezeScreen_FadeTime;
    if (Sender != e || !e->hasFocus()) return;
    // Stored in the engine's field and nowhere else. ToggleManualFreeze reads that field when it
    // begins and when it ends a freeze, so a new time counts from the next of these two steps.
    if (TLumaVISOManager* engine = Engine()) engine->FGlobalFreezeScreenFadeDurationMS = e->text().toInt();
  };
  PopupMenu_Screen_Cameras = new QMenu(this);
  PopupMenu_Screen_Cameras->setObjectName(QStringLiteral("PopupMenu_Screen_Cameras"));
  // The menu is filled each time it is about to open, so its lists show the cameras as they are at
  // that moment and nothing has to keep them up to date in between.
  connect(PopupMenu_Screen_Cameras, &QMenu::aboutToShow, this, [this] { PopupMenu_Screen_CamerasPopup(); });
  scButton_Screen_UserControlledCamera = new QToolButton(scExPanel_Screen);
  scButton_Screen_UserControlledCamera->setObjectName(QStringLiteral("scButton_Screen_UserControlledCamera"));
  scButton_Screen_UserControlledCamera->setText(QStringLiteral("Cam"));
  scButton_Screen_UserControlledCamera->setToolTip(QStringLiteral("User-Controlled-Camera (right click: all cameras synchronized to project)"));
  scButton_Screen_UserControlledCamera->setMenu(PopupMenu_Screen_Cameras);
  scButton_Screen_UserControlledCamera->setPopupMode(QToolButton::MenuButtonPopup);
  // Needed for the right click: Qt emits customContextMenuRequested only under this policy, and
  // the connection further down would otherwise stay silent.
  scButton_Screen_UserControlledCamera->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(scButton_Screen_UserControlledCamera, &QToolButton::clicked, this, [this] {
    // Looked up at the click, not while the panel is built, so this button does not depend on the
    // action existing already when CreateScreenControls runs.
    if (QAction* a = Action(QStringLiteral("Action_lumaVISO_FreeCameraMode_Toggle"))) a->trigger();
  });
  // The right button puts every camera back in sync with the show.
  connect(scButton_Screen_UserControlledCamera, &QWidget::customContextMenuRequested, this, [this] {
    if (QAction* a = Action(QStringLiteral("Action_lumaVISO_AllCamerasDefault"))) a->trigger();
  });
  row->addWidget(scButton_Screen_UserControlledCamera);
  MouseUpDownEdit_Screen_ActualCamera = edit("MouseUpDownEdit_Screen_ActualCamera", "0", "Actual camera");
  // Set after edit() has written the first text, so building the panel does not run the handler.
  // It has no focus test here because the handler also adjusts the width, which is wanted for
  // shown values as well as typed ones.
  MouseUpDownEdit_Screen_ActualCamera->OnChange = [this](QObject*) { MouseUpDownEdit_Screen_ActualCameraChange(); };
  Toolbar->addWidget(scExPanel_Screen);
}

// Does two jobs on a change of the text: with the focus in the edit it selects the camera typed,
// and in either case it fits the edit's width to the text.
void TFormMehrspurEditor::MouseUpDownEdit_Screen_ActualCameraChange() {
  TMouseUpDownEdit* edit = MouseUpDownEdit_Screen_ActualCamera;
  TLumaVISOManager* e = Engine();
  if (edit->hasFocus() && e) {
    const int32_t actual = ActualCameraAddress();
    bool ok = false;
    int32_t n = edit->text().toInt(&ok);
    // Text that is no number, an emptied edit above all, is taken as the current camera. The
    // operator can therefore clear the edit and type a new address without a switch in between.
    if (!ok) n = actual;
    if (n != actual) {
      // An address out of range puts the current one back: with camera 12 active, 300 turns into
      // 12 again. Should SetText raise OnChange once more, the nested pass reads 12, finds it
      // equal to the active address and changes nothing.
      if (n < 0 || n >= kCameras) {
        edit->SetText(QString::number(actual));
      } else {
        e->SetLumaVISO_ActiveSceneDevice(e->SceneDevice(n));
        if (TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl()) t->Invalidate_Tracks();
      }
    }
  }
  // As wide as its text and a blank.
  const int width = edit->fontMetrics().horizontalAdvance(edit->text() + QLatin1Char(' ')) +
                    (edit->width() - edit->contentsRect().width()) + 8;
  // setFixedWidth sets the minimum and maximum alike, so the maximum tells which width was set
  // last and an unchanged one causes no new layout. A text and blank of 30 pixels with a frame of
  // 4 gives 30 + 4 + 8 = 42.
  if (edit->maximumWidth() != width) edit->setFixedWidth(width);
}

void TFormMehrspurEditor::PopupMenu_Screen_CamerasPopup() {
  QMenu* menu = PopupMenu_Screen_Cameras;
  menu->clear();
  for (const char* name : {"Action_lumaVISO_AllCamerasDefault", "Action_lumaVISO_ActualCamera_EnabledSyncronizedToProject",
                           "Action_lumaVISO_ActualCamera_FreeCameraMode", "Action_lumaVISO_ActualCamera_ToInitialPosition"}) {
    QAction* source = Action(QString::fromLatin1(name));
    if (!source) continue;
    QAction* item = menu->addAction(source->text());
    // Keys are asked from the action manager, while the tick state is copied from the source
    // action. Both are snapshots; the next opening of the menu takes them again.
    item->setShortcuts(ActionManager_Main().Keys(source));
    item->setCheckable(source->isCheckable());
    item->setChecked(source->isChecked());
    // The source is the connection's context object, so if it is destroyed the entry loses its
    // handler instead of calling a dead pointer.
    connect(item, &QAction::triggered, source, [source] { source->trigger(); });
  }
  menu->addSeparator();
  menu->addAction(QStringLiteral("Cameras free: "));
  // Both lists are gathered first and turned into entries after the loop, since the free cameras
  // have to stand above the ones in sync whatever order the devices come in.
  QList<int32_t> free, inSync;
  if (TLumaVISOManager* e = Engine()) {
    // Kept in a variable so that the scope lasts over the count and the indexed reads together. As
    // an unnamed temporary it would end with this very statement.
    const auto used = e->Used_ObjectDevices_Scope();
    try {
      for (int32_t i = 0; i < e->Used_ObjectDevices_Count(); ++i) {
        TLumaVISO_ObjectDevice* d = e->GetUsed_ObjectDevice(i);
        if (!d) continue;
        const int32_t address = d->GetAddress();
        TLumaVISO_SceneDevice* scene = e->SceneDevice(address);
        // A free camera is listed whether or not its device draws an object. The others count as
        // in sync only while they have a DrawObject, so a used device with neither appears in no
        // list.
        if (scene && scene->GetFreeCameraMode()) free << address;
        else if (d->LumaVISODrawer().DrawObject) inSync << address;
      }
    } catch (const std::exception& ex) {
      // What was collected before the exception is still shown: the lists live outside the try
      // block, and the menu is completed from them below.
      MultitrackEditorLog(QStringLiteral("Cameras popup exception: ") + QString::fromUtf8(ex.what()));
    }
  }
  const auto device = [this, menu](int32_t Address, const QString& Suffix) {
    // CameraSelectClick reads the address back out of this caption, so "Dev[", the number and "]"
    // must keep their form. The suffix after the bracket is free to change.
    QAction* item = menu->addAction(QStringLiteral("  Dev[") + QString::number(Address) + QLatin1Char(']') + Suffix);
    connect(item, &QAction::triggered, this, [this, item] { CameraSelectClick(item); });
  };
  for (int32_t a : free) device(a, QStringLiteral(" (Camera free)"));
  menu->addSeparator();
  menu->addAction(QStringLiteral("Cameras in sync:"));
  for (int32_t a : inSync) device(a, QString());
}

// Serves the entries that PopupMenu_Screen_CamerasPopup makes, whose caption is the only carrier
// of the device address.
void TFormMehrspurEditor::CameraSelectClick(QAction* Item) {
  TLumaVISOManager* e = Engine();
  if (!Item || !e) return;
  const QString caption = Item->text();
  const qsizetype start = caption.indexOf(QStringLiteral("Dev["));
  // For "  Dev[12] (Camera free)" start is 2 and the bracket is found at 8, so mid(6, 2) yields
  // "12". A missing "Dev[" and a missing bracket both leave end at -1, which the next line tests.
  const qsizetype end = start < 0 ? -1 : caption.indexOf(QLatin1Char(']'), start + 4);
  if (end < 0) return;
  bool ok = false;
  const int32_t address = caption.mid(start + 4, end - start - 4).toInt(&ok);
  // Refuses empty brackets, text that is no number and addresses outside 0 to 299 before
  // SceneDevice is asked for a device.
  if (!ok || address < 0 || address >= kCameras) return;
  e->SetLumaVISO_ActiveSceneDevice(e->SceneDevice(address));
  if (TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl()) t->Invalidate_Tracks();
}

// Refills the submenu from the manager's present list without rescanning; UpdateScreenActions does
// the rescan first and decides when a rebuild is due.
void TFormMehrspurEditor::AddWarpPresetSubMenuItems(QMenu* BaseItem) {
  TQMT_D3D_Renderer* r = Renderer();
  auto* warps = r ? dynamic_cast<TQMT_WarpConfiguration_Manager*>(r->FWarpManager) : nullptr;
  if (!BaseItem || !warps) return;
  // r is known to be set from here on, since warps could only have come from it. The preset
  // manager may still be null, and then the list is built without its lock.
  auto* presets = dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(r->FAdapterConfigurator);
  // Declared empty and outside the if, so that a lock taken on the next line is held until the
  // function ends and not just to the end of that if.
  std::unique_lock<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager> held;
  if (presets) held = std::unique_lock(*presets);
  try {
    BaseItem->clear();
    const QString inUse = warps->GlobalWarpName();
    for (int32_t i = 0; i < warps->AvailableWarpCount(); ++i) {
      const QString name = warps->GetAvailableWarpName(i);
      QAction* item = BaseItem->addAction(name);
      item->setToolTip(name);
      // The entries belong to no action group, so Qt does not keep the tick exclusive. Here it is
      // set for the warp in use, and WarpPresetSubMenuClick moves it by hand.
      item->setCheckable(true);
      item->setChecked(name == inUse);
      connect(item, &QAction::triggered, this, [this, item] { WarpPresetSubMenuClick(item); });
    }
  } catch (const std::exception& e) {
    // The exception stops here, and the entries added up to that point stay in the menu and can be
    // used.
    MultitrackEditorLog(QStringLiteral("Warp presets menu exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFormMehrspurEditor::AddMultiheadPresetSubMenuItems(QMenu* BaseItem) {
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* presets = MultiheadPresets();
  if (!BaseItem) return;
  // Emptied before the manager is tested, so that entries from an earlier call do not stay behind
  // when the manager is gone.
  BaseItem->clear();
  if (!presets) return;
  // Covers the whole listing, so the count, the indexes and the preset pointers read in the loop
  // belong to one state of the list. The click handlers run later, when this lock has long been
  // released.
  std::scoped_lock lock(*presets);
  TQMT_MultiAdapterPresentationConfiguration_Preset* currentPreset = presets->GetCurrentPreset();
  const QString current = currentPreset ? currentPreset->GetName() : QString();
  for (int32_t i = 0; i < presets->GetPresetsCount(); ++i) {
    TQMT_MultiAdapterPresentationConfiguration_Preset* p = presets->GetPresets(i);
    if (!p) continue;
    QAction* a = BaseItem->addAction(p->GetName());
    a->setCheckable(true);
    a->setChecked(p->GetName() == current);
    // The handler keeps the name by value and not the pointer p, which need not outlive this call.
    // A name that no longer exists at the click leaves index at -1 and the current preset
    // unchanged.
    const QString name = p->GetName();
    connect(a, &QAction::triggered, this, [name] {
      TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* m = MultiheadPresets();
      int32_t index = -1;
      // The list may have been reloaded since the menu was built: look the name up again.
      if (m && m->ExistsPreset(name, &index) && index >= 0) m->SetCurrentPreset(m->GetPresets(index));
    });
  }
}

// Sets the warp by name through the interface and does not switch the screen warp on; that remains
// with Action_Screen_GlobalWarp_Enabled.
void TFormMehrspurEditor::WarpPresetSubMenuClick(QAction* Item) {
  IQMT_RendererWarpManager* warps = Warps();
  if (!Item || !warps) return;
  // A hot key the menu added is no part of the name.
  QString name = Item->text();
  // An entry that reads "&Dome" thus gives the name "Dome".
  name.remove(QLatin1Char('&'));
  warps->SetGlobalWarpName(name);
  // Qt has already flipped the clicked entry's tick. Going over the entries clears the one chosen
  // before, and sets the tick again if the operator clicked the warp already in use.
  if (QMenu* menu = MI_lumaVISO_GlobalWarp_Warpselect)
    for (QAction* a : menu->actions()) a->setChecked(a->text() == name);
}

// Expects the flat menu with its actions and submenus already added, and is meant to run once. On
// a second run the brightness and camera items would sit in their submenus, where take() does not
// look, and the submenus made anew would stay empty.
void TFormMehrspurEditor::ArrangeScreenMenu(QMenu* Screen) {
  if (!Screen) return;
  // The operator's order; "-" a separator, ">Caption" opens a submenu up to "<".
  static const char* const order[] = {
      "Action_lumaVISO_Informations", "-", "Action_lumaVISO_EnableDisable", "Action_lumaVISO_Reload",
      "Action_lumaVISO_ReInitialize", "-", "Action_ScreenOnly", "MI_lumaVISO_StayonTop",
      "Action_Screen_NoBorders_Windowed", "Action_Screen_NoBorders_Maximized", "Action_Screen_Maximized", "-",
      "Action_Screen_KeepAspectRatio", "Action_Screen_StretchToScreen", "-", "Action_lumaVISO_Fullscreen",
      "Action_lumaVISO_FullscreenResolution", "Action_lumaVISO_FullscreenRefreshrate", ">Fullscreen brightness", "Action_lumaVISO_BrightnessFullscreen_Default",
      "Action_lumaVISO_BrightnessFullscreen_Increase", "Action_lumaVISO_BrightnessFullscreen_Decrease", "<", "-",
      "MI_lumaVISO_AntiAliasingModes", "-", "Action_lumaVISO_Multihead", "Action_lumaVISO_WindowedMultihead",
      "Action_Multihead_HeadsToShow", "MI_lumaVISO_Multihead_Presets", "Action_lumaVISO_Managepresets", "MI_Screen_Softedge", "-",
      "Action_Screen_GlobalWarp_Enabled", "MI_lumaVISO_GlobalWarp_Warpselect", "Action_Screen_GlobalWarp_Edit", "-",
      "Action_lumaVISO_Toggle_BlackScreen", "Action_lumaVISO_Toggle_FreezeScreen", "-",
      "Action_lumaVISO_FreeCameraMode_Toggle", ">Actual camera", "Action_lumaVISO_ActualCamera_EnabledSyncronizedToProject",
      "Action_lumaVISO_ActualCamera_FreeCameraMode", "Action_lumaVISO_ActualCamera_ToInitialPosition", "<",
      "Action_lumaVISO_AllCamerasDefault", "-", "Action_lumaVISO_Screenshot"};
  // A working copy from which each placed action is struck. What remains at the end is what the
  // table does not name.
  QList<QAction*> left = Screen->actions();
  const auto take = [&left](const QString& Name) -> QAction* {
    for (QAction* a : left) {
      // A submenu is represented by its menu action, so the name is taken from the QMenu behind
      // it; plain items use their own object name. That is how entries such as MI_Screen_Softedge
      // match.
      const QString name = a->menu() ? a->menu()->objectName() : a->objectName();
      if (name == Name) {
        left.removeOne(a);
        return a;
      }
    }
    return nullptr;
  };
  // removeAction only detaches, it does not delete, so the pointers in left stay valid for
  // re-adding. The loop runs over the list returned by value and is not disturbed by the removals.
  for (QAction* a : Screen->actions()) Screen->removeAction(a);
  QMenu* target = Screen;
  for (const char* entry : order) {
    const QString e = QString::fromLatin1(entry);
    if (e == QLatin1String("-")) {
      target->addSeparator();
    } else if (e.startsWith(QLatin1Char('>'))) {
      target = Screen->addMenu(e.mid(1));
    } else if (e == QLatin1String("<")) {
      // Returns to the top menu and not to an enclosing one, so the table can describe a single
      // level of submenus. A ">" without its "<" would put the following entries into that
      // submenu.
      target = Screen;
    } else if (QAction* a = take(e)) {
      target->addAction(a);
    } else if (e == QLatin1String("Action_ScreenOnly") && Action_ScreenOnly) {
      target->addAction(Action_ScreenOnly);  // it stands in the Windows menu as well
    }
  }
  // What later parts add keeps its place at the end.
  left.removeIf([](QAction* a) { return a->isSeparator(); });
  // The old separators were dropped from left just before, because the table brought its own and
  // the old ones would pile up at the end. One new separator is added only if real entries follow,
  // which then keep their earlier order.
  if (!left.isEmpty()) Screen->addSeparator();
  for (QAction* a : left) Screen->addAction(a);
}
