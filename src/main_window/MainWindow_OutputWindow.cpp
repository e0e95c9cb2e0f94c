/*
 * Connects the output window, the visual engine and the main window, and creates that window and
 * the main window's actions for it. One static link object serves both hook interfaces; it looks
 * up the engine at each call and gives neutral answers or does nothing when there is none. The
 * window needs an engine with a renderer before it can be created, and it is then shared through a
 * guarded pointer. Menus are created empty and filled later, when the renderer's state has
 * changed. The file also asks for missing effect files and runs the screen-only mode.
 */
#include "main_window/MainWindow_OutputWindow.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/MainWindow_WindowManager.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "platform/Win32_Types.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "ui/ORVDialogMessage.h"
#include "visual/LumaVISO_Manager.h"

#include <QCursor>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <QScreen>
#include <QHash>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <mutex>

namespace {

const QString kLogTag = QStringLiteral("ORV Screen");

// Both pointers turn null by themselves when their window is destroyed, so the code below tests
// them at each use instead of relying on an order of shutdown.
QPointer<TFormMehrspurEditor> g_Main;
QPointer<TFormLumaVISOOutput> g_Window;

// Loaded afresh for each use, as the engine can be absent while the main window exists. Callers
// must test the result for null.
TLumaVISOManager* Engine() { return GlobalLumaVISOManager.load(); }
TQMT_D3D_Renderer* Renderer() {
  TLumaVISOManager* m = Engine();
  return m != nullptr ? m->Renderer() : nullptr;
}
TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* MultiheadPresets() {
  TQMT_D3D_Renderer* r = Renderer();
  // The cast gives null when the renderer has no configurator or one of another type, so a null
  // result here does not mean that the renderer is missing.
  return r ? dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(r->AdapterConfigurator()) : nullptr;
}

// Both directions between the output window, the visual engine and the main window.
class TOutputWindowLinks final : public IQMT_OutputWindowHost, public IMainWindowOutput {
 public:
  // ---- what the window asks ----
  bool KeepAspectRatioInWindowMode() override {
    TLumaVISOManager* m = Engine();
    return m != nullptr && m->FKeepAspectRatioInWindowMode;
  }
  bool ProjectOpen() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t != nullptr && t->MehrSpurProjekt() != nullptr;
  }
  bool VisualOutputEnabled() override { return OutputEnabled(); }
  int32_t MouseHidingDelayMS() override {
    TLumaVISOManager* m = Engine();
    // Without an engine the delay is 3000 ms, which is three seconds.
    return m != nullptr ? int32_t(m->FMouseHidingDelay) : 3000;
  }
  bool MainWindowStartingOrClosing() override { return ProgramNotRunning.load() || ProgramClosing.load(); }
  bool NoBordersIfWindowed() override {
    TLumaVISOManager* m = Engine();
    return m != nullptr && m->FNoBordersIfWindowed;
  }
  bool FullScreenSetting() override {
    TLumaVISOManager* m = Engine();
    return m != nullptr && m->FullScreen();
  }
  void SetFullScreen(bool Value) override {
    if (TLumaVISOManager* m = Engine()) m->SetFullScreen(Value);
  }
  void SetOutputEnabled(bool Value) override {
    if (TLumaVISOManager* m = Engine()) m->SetEnabled(Value);
  }
  QList<QAction*> ScreenMenuActions() override {
    // Found by object name at each call, so the window gets the actions the menu holds at that
    // moment. Renaming the menu object would leave the list empty.
    QMenu* menu = g_Main ? g_Main->findChild<QMenu*>(QStringLiteral("MI_Screen")) : nullptr;
    return menu != nullptr ? menu->actions() : QList<QAction*>();
  }
  void ReloadObjects() override {
    if (TLumaVISOManager* m = Engine()) m->ForceReloadObjects(false);
  }
  void EnableAllCameras() override {
    if (TLumaVISOManager* m = Engine()) m->Cameras_EnableAll();
  }
  void CameraToInitialPosition() override {
    if (TLumaVISOManager* m = Engine()) m->ActiveCameraToInitialPosition();
  }
  void CameraToShowPosition() override {
    if (TLumaVISOManager* m = Engine()) m->ActiveCameraToShowPosition();
  }
  void MakeAScreenShot() override {
    if (TLumaVISOManager* m = Engine()) m->MakeAScreenShot(QString(), 2147483647, false);
  }
  void BuildAntiAliasingModesMenu(QMenu* Menu) override {
    if (TLumaVISOManager* m = Engine()) m->Build_AntiAliasingModesSubMenu(Menu, nullptr);
  }
  void BuildAvailableWarpsMenu(QMenu* Menu) override {
    if (!g_Main || !Menu) return;
    // The main window adds its own warp entries first, so both menus offer the same ones; the
    // editor's action follows after a separator.
    g_Main->AddWarpPresetSubMenuItems(Menu);
    Menu->addSeparator();
    if (QAction* edit = g_Main->Action(QStringLiteral("Action_Screen_GlobalWarp_Edit"))) Menu->addAction(edit);
  }
  void BuildMultiheadPresetsMenu(QMenu* Menu) override {
    if (!g_Main || !Menu) return;
    g_Main->AddMultiheadPresetSubMenuItems(Menu);
    // After the main menu's own handler (which makes the preset current): saved, multi-head on.
    for (QAction* item : Menu->actions())
      QObject::connect(item, &QAction::triggered, Menu, [] {
        // Slots run in the order of their connection, so the main window's handler has already
        // changed the current preset when this one saves it. The loop covers what is in Menu at
        // this point; the separator and the two actions added below do not get this slot.
        if (auto* presets = MultiheadPresets()) presets->SaveCurrentPreset(false, true, false);
        if (TQMT_D3D_Renderer* r = Renderer()) r->SetUseMultiheadMode(true);
      });
    Menu->addSeparator();
    for (const char* name : {"Action_lumaVISO_WindowedMultihead", "Action_lumaVISO_Managepresets"})
      if (QAction* a = g_Main->Action(QString::fromLatin1(name))) Menu->addAction(a);
  }
  // Name and Description keep the caller's values when there is no preset manager or no current
  // preset.
  void CurrentMultiheadPreset(QString& Name, QString& Description) override {
    auto* presets = MultiheadPresets();
    if (!presets) return;
    // The lock covers both the lookup and the reading of the preset, so that another thread which
    // takes the same lock cannot change it in between.
    std::scoped_lock lock(*presets);
    if (TQMT_MultiAdapterPresentationConfiguration_Preset* p = presets->GetCurrentPreset()) {
      Name = p->GetName();
      Description = p->GetDescription().join(QStringLiteral("\r\n"));
    }
  }
  void OpenColourManagement() override {
    // Triggering the action takes the same path as choosing it in the main window.
    if (QAction* a = g_Main ? g_Main->Action(QStringLiteral("Action_Screen_Colormanagement_Global")) : nullptr) a->trigger();
  }
  QMenu* FullscreenResolutionsMenu() override { return g_Main ? g_Main->PopupMenu_lumaVISO_FullscreenResolutions : nullptr; }
  void ScreenOnly() override {
    if (g_Main) g_Main->Action_ScreenOnlyExecute();
  }
  void ScreenOnlyUpdate() override {
    if (g_Main) g_Main->Action_ScreenOnlyUpdate();
  }
  bool ScreenOnlyChecked() override { return g_Main && g_Main->Action_ScreenOnly && g_Main->Action_ScreenOnly->isChecked(); }
  // Files dropped on the output go where the same drop on the main window goes.
  void ProcessDroppedFiles(const QStringList& FileNames, const QPoint& GlobalPos) override {
    // The drop arrives in screen coordinates. With the main window's client area starting at (100,
    // 50), a drop at (500, 300) is passed on as (400, 250).
    if (g_Main) g_Main->ProcessDroppedFiles(FileNames, g_Main->mapFromGlobal(GlobalPos));
  }

  // ---- what the main window's screen actions reach ----
  bool OutputEnabled() override {
    // The one test for an active output: the window's query, the main window's query and the
    // enabling of the tool actions all come here.
    TLumaVISOManager* m = Engine();
    return m != nullptr && m->Enabled();
  }
  void ToggleBlendOutScreen() override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->SetBlendOutScreen(!r->GetBlendOutScreen());
  }
  bool InfoMode() override {
    TQMT_D3D_Renderer* r = Renderer();
    return r != nullptr && r->InfoMode;
  }
  void SetInfoMode(bool Value) override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->InfoMode = Value;
  }
  void ForceReInitialize(const QString& Reason) override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->ForceReInitialize(Reason, false, false, false, 0);
  }
};
TOutputWindowLinks g_Links;

}  // namespace

void InstallMainWindowOutputHooks() {
  // The same object is installed twice, once for each interface. It can be installed before any
  // window exists, since its methods test for that.
  SetOutputWindowHost(&g_Links);
  SetMainWindowOutputHook(&g_Links);
}

void RemoveMainWindowOutputHooks() {
  // Both hooks are cleared before g_Main, so the installed links are gone by the time they lose
  // their main window.
  SetMainWindowOutputHook(nullptr);
  SetOutputWindowHost(nullptr);
  g_Main = nullptr;
}

TFormLumaVISOOutput* OutputWindow() { return g_Window.data(); }

TFormLumaVISOOutput* CreateOutputWindow(TFormMehrspurEditor* Main) {
  // A second call returns the existing window and ignores Main, so calling this repeatedly is
  // harmless to the links already made.
  if (g_Window) return g_Window.data();
  // Set before the engine is tested, so the links know the main window even when no output window
  // comes about.
  g_Main = Main;
  TLumaVISOManager* m = Engine();
  if (m == nullptr || m->Renderer() == nullptr) {
    LogEntry(QStringLiteral("No visual engine: the Screen window is not created"), true, false, kLogTag);
    return nullptr;
  }
  auto* w = new TFormLumaVISOOutput(m->Renderer());
  w->setProperty("Tag", 2);
  // Closing the window only hides it, so g_Window and the engine's reference to it stay usable.
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  // A first place until the window arrangements take it: the primary screen's lower right.
  w->resize(800, 450);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // With an available area of 1920 by 1040 at the origin, right is 1919 and bottom 1039, which
    // gives x = 1099 and y = 549. On an area 800 wide x would be -21, and max() puts the window at
    // the left edge instead.
    w->move(std::max(area.left(), area.right() - 800 - 20), std::max(area.top(), area.bottom() - 450 - 40));
  }
  // The window goes with the main window; the engine (and its renderer) is gone by then.
  if (Main != nullptr) QObject::connect(Main, &QObject::destroyed, w, [w] { delete w; });
  // Asking for the id forces the native window into being. Without it windowHandle() could still
  // be null in the next call.
  w->winId();
  // The engine gets its target before the window is first shown.
  m->SetOutputForm(w->windowHandle(), m->Renderer()->FRenderWindow.data());
  w->show();
  // In front of the main window, which shows after it.
  QTimer::singleShot(0, w, [w] { w->raise(); });
  g_Window = w;
  return w;
}

// FileName is both input and result: it changes only when a replacement file exists, and otherwise
// the caller keeps the missing name. An answer is remembered under the original name, so a
// repeated initialisation does not ask again.
void AskForMissingBaseEffectFile(QString& FileName) {
  // Main thread only (the renderer initialises there). The names asked for in this run, with
  // the file located for each (empty: none); every later initialisation gets the same answer.
  static QHash<QString, QString> answers;
  if (QFileInfo::exists(FileName)) return;
  if (const auto known = answers.constFind(FileName); known != answers.constEnd()) {
    // The located file is tested again, as it may have been removed since. In that case the name
    // stays unchanged and no new question is asked.
    if (!known->isEmpty() && QFileInfo(*known).isFile()) FileName = *known;
    return;
  }
  // A message box needs a QApplication and its thread. Nothing is remembered on this way out, so a
  // later call on the main thread can still ask.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
      QThread::currentThread() != QCoreApplication::instance()->thread()) {
    LogEntry(QStringLiteral("Base effect file missing (not asked off the main thread): ") + FileName, true, false, kLogTag);
    return;
  }
  // An empty answer is stored before the dialog opens. The dialog runs its own event loop, and a
  // further initialisation during it finds this entry instead of opening a second question.
  answers.insert(FileName, QString());
  // A show that starts unattended goes on without the file once the count-down has run out.
  const int32_t answer = TORVDialogWithTimeOut::MessageBox(
      QStringLiteral("A base effect file of the renderer is missing:\r\n") + FileName +
          QStringLiteral("\r\n\r\nLocate it?"),
      QStringLiteral("File not found"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 20000);
  QString located;
  if (answer == IDYES) {
    QFileDialog open(QApplication::activeWindow(), QStringLiteral("Locate ") + QFileInfo(FileName).fileName());
    open.setOption(QFileDialog::DontUseNativeDialog, true);
    open.setFileMode(QFileDialog::ExistingFile);
    open.setNameFilters({QStringLiteral("Effect files (*.orvfx)"), QStringLiteral("All files (*)")});
    open.selectFile(QFileInfo(FileName).fileName());
    if (open.exec() == QDialog::Accepted && !open.selectedFiles().isEmpty()) located = open.selectedFiles().constFirst();
  }
  if (!located.isEmpty() && QFileInfo(located).isFile()) {
    LogEntry(QStringLiteral("Base effect file located: ") + FileName + QStringLiteral(" -> ") + located, true, false, kLogTag);
    // Replaces the empty entry from above. After a No, a cancelled dialog or a choice that is not
    // a file, the empty entry remains and stands for the rest of the run.
    answers.insert(FileName, located);
    FileName = located;
  } else {
    LogEntry(QStringLiteral("Base effect file not located, the renderer goes on without it: ") + FileName, true, false,
             kLogTag);
  }
}

void TFormMehrspurEditor::SetOutputForm() {
  TFormLumaVISOOutput* w = CreateOutputWindow(this);
  // The list may already hold the window, because CreateOutputWindow returns an existing one; the
  // test keeps it from being entered twice.
  if (!w || ToolWindowList().contains(w)) return;
  // It joins the arrangements: the start-up arrangement that follows places it.
  ToolWindowList().append(w);
  SortToolWindowList();
}

bool TFormMehrspurEditor::VisualOutputEnabled() const { return g_Links.OutputEnabled(); }

bool TFormMehrspurEditor::VisualOutputFullScreen() const {
  TLumaVISOManager* m = Engine();
  return m != nullptr && m->FullScreen();
}

void TFormMehrspurEditor::SetVisualOutputFullScreen(bool Value) {
  if (TLumaVISOManager* m = Engine()) m->SetFullScreen(Value);
}

bool TFormMehrspurEditor::RendererDeviceReady() const {
  TQMT_D3D_Renderer* r = Renderer();
  return r != nullptr && r->D3D_DeviceIfReady();
}

void TFormMehrspurEditor::SetTypedID(const QString& Value) {
  // The text is kept even without a renderer. One that appears later does not receive it from here
  // until the next call.
  FTypedID = Value;
  if (TQMT_D3D_Renderer* r = Renderer()) r->SetCommandParameterString(Value);
}

void TFormMehrspurEditor::Action_ScreenOnlyExecute() {
  // The direction follows FScreenOnlyMode and not the check mark. The action has toggled its mark
  // by now, while a call from the output window has not, so each path below sets the mark
  // explicitly.
  if (!FScreenOnlyMode) {
    // Without a Screen window nothing would be left to bring the others back.
    if (!g_Window) {
      Action_ScreenOnly->setChecked(false);
      return;
    }
    // Every other visible window of the program goes; the output stays and comes to the front.
    FHiddenForScreenOnly.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Windows that are already hidden are skipped, so that leaving the mode does not show them.
      // Modal dialogs stay, because a hidden one would go on blocking input with no way to answer
      // it.
      if (w == g_Window.data() || !w->isVisible() || w->isModal() || w->windowType() == Qt::Popup) continue;
      FHiddenForScreenOnly.append(w);
      w->hide();
    }
    FScreenOnlyMode = true;
    Action_ScreenOnly->setChecked(true);
    if (g_Window) {
      g_Window->show();
      g_Window->raise();
      g_Window->activateWindow();
    }
  } else {
    // Windows deleted in the meantime have become null and are skipped.
    for (const QPointer<QWidget>& w : FHiddenForScreenOnly)
      if (w) w->show();
    FHiddenForScreenOnly.clear();
    FScreenOnlyMode = false;
    Action_ScreenOnly->setChecked(false);
    activateWindow();
  }
}

void TFormMehrspurEditor::Action_ScreenOnlyUpdate() {
  // Screen-only ends by itself once the main window shows again (an arrangement, F5).
  if (FScreenOnlyMode && isVisible()) {
    // The mode ends without showing the remembered windows: whatever showed the main window
    // decides about the others, and the list is just dropped.
    FScreenOnlyMode = false;
    FHiddenForScreenOnly.clear();
  }
  Action_ScreenOnly->setChecked(FScreenOnlyMode);
}

void TFormMehrspurEditor::FormsIdleAction_BeforeMainWindow(int64_t IdleTime) {
  // Called with idle time from the main window; without an output window there is nothing to do.
  if (g_Window) g_Window->IdleAction(g_Window.data(), IdleTime);
}

void TFormMehrspurEditor::CreateOutputToolActions() {
  TActionManager_Main& am = ActionManager_Main();
  const QString screen = QStringLiteral("MainMenu_Screen");
  // Each runs the output window's handler, as the window's own context menu does.
  const auto tool = [](void (TFormLumaVISOOutput::*Handler)()) {
    return [Handler] {
      // The window is looked up when the action is triggered, so the actions can be created before
      // it and do nothing while it is missing.
      if (TFormLumaVISOOutput* w = OutputWindow()) (w->*Handler)();
    };
  };
  Action_lumaVISO_Refresh = am.Add(screen, QStringLiteral("Action_lumaVISO_Refresh"), QStringLiteral("Refresh"), {},
                                   tool(&TFormLumaVISOOutput::MI_RefreshClick));
  Action_lumaVISO_Refresh->setToolTip(QStringLiteral("Reload all objects of the screen"));
  Action_lumaVISO_CameraToInitialPosition =
      am.Add(screen, QStringLiteral("Action_lumaVISO_CameraToInitialPosition"),
             QStringLiteral("Camera to initial position"), {}, tool(&TFormLumaVISOOutput::CameraToInitialPosition));
  Action_lumaVISO_CameraToShowPosition =
      am.Add(screen, QStringLiteral("Action_lumaVISO_CameraToShowPosition"), QStringLiteral("Camera to show position"),
             {}, tool(&TFormLumaVISOOutput::CameraToShowPosition));
  Action_lumaVISO_EnableAllCameras =
      am.Add(screen, QStringLiteral("Action_lumaVISO_EnableAllCameras"), QStringLiteral("Enable all cameras"), {},
             tool(&TFormLumaVISOOutput::MI_EnableAllCamerasClick));
  Action_lumaVISO_EnableAllCameras->setToolTip(QStringLiteral("All cameras follow the show again"));
  Action_lumaVISO_Screenshot =
      am.Add(screen, QStringLiteral("Action_lumaVISO_Screenshot"), QStringLiteral("Screenshot"),
             {QKeySequence(Qt::CTRL | Qt::Key_S)}, tool(&TFormLumaVISOOutput::MakeAScreenShot));
  Action_lumaVISO_Screenshot->setToolTip(QStringLiteral(
      "Save the contrents of the screen to a bitmap, stored in the same directory as the executable"));
  Action_ScreenOnly = am.Add(QStringLiteral("MainMenu_Windows"), QStringLiteral("Action_ScreenOnly"),
                             QStringLiteral("Screen only"), {QKeySequence(Qt::CTRL | Qt::Key_F4)},
                             [this] { Action_ScreenOnlyExecute(); });
  // Execute sets the checked state itself, after the action's own toggle.
  Action_ScreenOnly->setCheckable(true);
  Action_ScreenOnly->setToolTip(QStringLiteral("Hide all other windows except screen"));
  CreateScreenActions();
  CreateWindowManagerActions();
}

void TFormMehrspurEditor::CreateOutputModeMenus(QMenu* Screen) {
  // A pop-up of its own: the menu entry opens it at the pointer, the "Full" button drops it.
  PopupMenu_lumaVISO_FullscreenResolutions = new QMenu(QStringLiteral("Fullscreen resolution"), this);
  PopupMenu_lumaVISO_FullscreenResolutions->setObjectName(QStringLiteral("PopupMenu_lumaVISO_FullscreenResolutions"));
  // The button only refers to the menu, which belongs to the main window, so the button and the
  // menu entry share one list of resolutions.
  if (scButton_Screen_Fullscreen) scButton_Screen_Fullscreen->setMenu(PopupMenu_lumaVISO_FullscreenResolutions);
  Action_lumaVISO_FullscreenResolution =
      ActionManager_Main().Add(QStringLiteral("MainMenu_Screen"), QStringLiteral("Action_lumaVISO_FullscreenResolution"),
                               QStringLiteral("Fullscreen resolution"), {},
                               [this] { PopupMenu_lumaVISO_FullscreenResolutions->popup(QCursor::pos()); });
  Screen->addAction(Action_lumaVISO_FullscreenResolution);
  // Created empty, like the pop-up above; UpdateOutputModeMenus fills both once a renderer exists.
  MI_lumaVISO_AntiAliasingModes = Screen->addMenu(QStringLiteral("Antialiasing"));
  MI_lumaVISO_AntiAliasingModes->setObjectName(QStringLiteral("MI_lumaVISO_AntiAliasingModes"));
}

// The tool actions and the mode menus must have been created first, as the list below uses them
// without a test for null.
void TFormMehrspurEditor::UpdateOutputToolActions() {
  const bool output = g_Links.OutputEnabled();
  for (QAction* a : {Action_lumaVISO_Refresh, Action_lumaVISO_CameraToInitialPosition,
                     Action_lumaVISO_CameraToShowPosition, Action_lumaVISO_EnableAllCameras, Action_lumaVISO_Screenshot,
                     MI_lumaVISO_AntiAliasingModes->menuAction()})
    a->setEnabled(output);
  UpdateOutputModeMenus();
  UpdateScreenActions();
}

// Rebuilds the two menus only when the state they were built from has changed, which keeps
// frequent updates cheap. Without a renderer the old entries stay.
void TFormMehrspurEditor::UpdateOutputModeMenus() {
  TLumaVISOManager* m = Engine();
  TQMT_D3D_Renderer* r = m != nullptr ? m->Renderer() : nullptr;
  if (r == nullptr || PopupMenu_lumaVISO_FullscreenResolutions == nullptr) return;
  const int32_t inits = r->FGlobal_InitializationsCount.load();
  // With a stored tag of 2 and a count of 3 the menu is rebuilt and the tag becomes 3; the next
  // update finds them equal and skips it. The tag is set before the build, so a call that returns
  // here during it does not start another.
  if (inits != FFullscreenMenuTag) {
    FFullscreenMenuTag = inits;
    m->Build_FullscreenResolutionSubMenu(PopupMenu_lumaVISO_FullscreenResolutions, Action_lumaVISO_FullscreenResolution,
                                         nullptr);
  }
  // The wanted mode is part of this tag as well: going from {3, 0} to {3, 1} rebuilds the
  // antialiasing menu although the renderer was not initialised again, and leaves the resolutions
  // alone.
  const std::pair<int32_t, int32_t> aa{inits, int32_t(r->FAntialiasingMode_Wanted)};
  if (aa != FAntiAliasingMenuTag) {
    FAntiAliasingMenuTag = aa;
    m->Build_AntiAliasingModesSubMenu(MI_lumaVISO_AntiAliasingModes, MI_lumaVISO_AntiAliasingModes->menuAction());
  }
}
