// The Screen menu's output actions: full screen, the manual freeze, and the full-screen
// brightness, each calling the visual engine or its renderer.

#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "visual/LumaVISO_Manager.h"

#include <QAction>

namespace {

TLumaVISOManager* Engine() { return GlobalLumaVISOManager.load(); }

// A freeze begun by hand waits for the next toggle; one the show began is left to the show.
void ToggleManualFreeze() {
  TLumaVISOManager* engine = Engine();
  TQMT_D3D_Renderer* r = engine ? engine->Renderer() : nullptr;
  if (!r) return;
  if (r->FreezeScreenActuallyInProgress()) {
    if (r->FFreezeScreenMode == frmFreezeUntilManualOFF)
      r->EndFreezeScreen(engine->FGlobalFreezeScreenFadeDurationMS, rfmImmediate);
    return;
  }
  r->BeginFreezeScreen(engine->FGlobalFreezeScreenTimeOutMS, engine->FGlobalFreezeScreenFadeDurationMS,
                       frmFreezeUntilManualOFF);
}

}  // namespace

void TFormMehrspurEditor::CreateScreenActions() {
  TActionManager_Main& am = ActionManager_Main();
  const QString screen = QStringLiteral("MainMenu_Screen");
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
  am.Add(screen, QStringLiteral("Action_lumaVISO_Toggle_FreezeScreen"), QStringLiteral("Freeze Screen"),
         {QKeySequence(Qt::CTRL | Qt::Key_F)}, [] { ToggleManualFreeze(); })
      ->setToolTip(QStringLiteral("Freeze Screen"));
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
}
