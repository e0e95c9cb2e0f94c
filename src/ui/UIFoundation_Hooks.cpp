/*
 * Connects the lower-level core code to the dialogs, progress window and theme functions of the
 * user interface. InstallUIFoundationHooks hands the core function pointers and the addresses of
 * two adapter objects, whose methods forward to the real services; RemoveUIFoundationHooks takes
 * them back. In the other direction, UIFoundationHost gives the user interface access to the host
 * that higher subsystems set. The host slot is independent of installing and removing the hooks.
 */
#include "ui/UIFoundation_Hooks.h"
#include "platform/HookSlot.h"

#include "core/CachedFile_Manager.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Globale_Definitionen_Window.h"
#include "core/ORV_ThemeManager.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/Form_ORVDialog.h"
#include "ui/ORVDialogMessage.h"
#include "ui/ORV_VisualStyles.h"
#include "ui/Progress_Dlg.h"

#include <atomic>
#include <memory>

namespace {

THookSlot<IUIFoundationHost> g_Host{"UIFoundationHost"};

int SettingsMessageBox(const QString& Text, const QString& Caption, int Flags, int TimeOutMS) {
  return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, TimeOutMS);
}

int32_t StreamMessageBox(const QString& Text, const QString& Caption, int32_t Flags, int32_t TimeOutMSec) {
  return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, TimeOutMSec);
}

// The core gets a plain QObject and needs no widget type; nullptr means that no progress window is
// showing.
QObject* VisibleProgressDialog() {
  return TProgressDialog::Showing() ? static_cast<QObject*>(TProgressDialog::Window()) : nullptr;
}

// The progress window and the timed box for the document files and the file caches (their
// size-limit and relocation questions).
class TProgressAndQuestionUI final : public ISectionItemUIHook, public ICachedFileUIHook {
 public:
  // The progress calls go to static functions of TProgressDialog, so this object holds no state
  // and all its users share one window.
  void ProgressSetTitel(const QString& Titel) override { TProgressDialog::SetTitel(Titel); }
  void ProgressSetText1(const QString& Text) override { TProgressDialog::SetText1(Text); }
  void ProgressSetText2(const QString& Text) override { TProgressDialog::SetText2(Text); }
  void ProgressSetMaxProgress(int64_t Value) override { TProgressDialog::SetMaxProgress(Value); }
  void ProgressSetProgress(int64_t Value) override { TProgressDialog::SetProgress(Value); }
  void ProgressShow() override { TProgressDialog::Show(); }
  void ProgressHide(bool HideInAnyCase) override { TProgressDialog::Hide(HideInAnyCase); }
  int32_t MessageBox(const QString& Text, const QString& Caption, int32_t Flags, int32_t TimeOut) override {
    return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, TimeOut);
  }
  // The start-up splash belongs to the main window, which has none yet.
  void SplashHint(const QString& /*Text*/) override {}
};

class TThemeUI final : public IThemeUIHook {
 public:
  // The leading :: matters in this class: without it the call would find the member of the same
  // name and recurse without end.
  QString ApplicationStyleName() const override { return ::ApplicationStyleName(); }
  bool ActivateStyle(const QString& StyleName) override { return ::ActivateStyle(StyleName); }
  int32_t GetThemeColor(TThemeColor Which) const override { return GetORVColor(Which); }
  void SetThemeColor(TThemeColor Which, int32_t Color) override { SetORVColor(Which, Color); }
  TThemeShadow GetFormShadow() const override {
    // The values are positional and must stay in the order in which TThemeShadow takes them.
    return TThemeShadow{ShowFormWindowShadows(), ShadowAlpha(), ShadowRounding(), ShadowWidth()};
  }
  // The four settings are stored first and the open forms adapted once at the end, so no form is
  // rebuilt with a mix of old and new values.
  void SetFormShadow(const TThemeShadow& Shadow) override {
    SetShadowAlpha(Shadow.Alpha);
    SetShadowRounding(Shadow.Rounding);
    SetShadowWidth(Shadow.Width);
    SetShowFormWindowShadows(Shadow.Enabled);
    ::AdaptAllShadowForms();
  }
  void AdaptAllShadowForms() override { ::AdaptAllShadowForms(); }
  void UpdateDialogTransparency() override { ::UpdateDialogTransparency(); }
};

// The hooks keep the addresses of these two objects, so they have static lifetime.
TProgressAndQuestionUI g_ProgressAndQuestionUI;
TThemeUI g_ThemeUI;

}  // namespace

void SetUIFoundationHost(IUIFoundationHost* Host) { g_Host.Set(Host); }

IUIFoundationHost& UIFoundationHost() { return g_Host.Get(); }

namespace {
// The program's popup menus, so that the menu-loop state follows them (main thread).
std::unique_ptr<TExPopupList> g_PopupMenus;
}  // namespace

// May be called again: the popup list is created once and kept, and the same pointers are set
// anew.
void InstallUIFoundationHooks() {
  if (!g_PopupMenus) g_PopupMenus = std::make_unique<TExPopupList>();
  SetPopupList(g_PopupMenus.get());
  SetGlobalSettingsMessageBoxHook(&SettingsMessageBox);
  SetStreamMessageBoxHook(&StreamMessageBox);
  // The same object serves both hooks, so document files and file caches report to the same
  // progress window.
  SetSectionItemUIHook(&g_ProgressAndQuestionUI);
  SetCachedFileUIHook(&g_ProgressAndQuestionUI);
  SetVisibleProgressDialogHook(&VisibleProgressDialog);
  SetThemeUIHook(&g_ThemeUI);
  InstallSysColorHook();
  UpdateMouseButtonSwap();
}

void RemoveUIFoundationHooks() {
  SetGlobalSettingsMessageBoxHook(nullptr);
  SetStreamMessageBoxHook(nullptr);
  SetSectionItemUIHook(nullptr);
  SetCachedFileUIHook(nullptr);
  SetVisibleProgressDialogHook(nullptr);
  SetThemeUIHook(nullptr);
  // The registered pointer must go before the list is destroyed, or it would point at freed
  // memory.
  SetPopupList(nullptr);
  g_PopupMenus.reset();
}
