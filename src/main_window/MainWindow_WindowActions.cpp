// The main window's side of the window manager: its view of the output, the monitors and the
// name prompt, and the Windows menu's arrangement and activation actions.

#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/Form_ORVToolsContainer.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "main_window/MainWindow_WindowManager.h"
#include "playback/Global_StartupManager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "visual/LumaVISO_Manager.h"

#include <QAction>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>

namespace {

// The managed window with this tag, nullptr when there is none.
QWidget* ManagedWindow(int32_t Tag) {
  // The list holds guarded pointers, so a window deleted meanwhile reads as null and is passed
  // over. The first match wins, and a window without the property counts as tag 0.
  for (const QPointer<QWidget>& w : ToolWindowList())
    if (w && w->property("Tag").toInt() == Tag) return w;
  return nullptr;
}

}  // namespace

// The environment is built anew on each call, so a tools container created since the last call is
// picked up. The manager is a static object that can outlive this form, which is why the callbacks
// hold a guarded pointer and test it.
TWindowManager& TFormMehrspurEditor::WindowManager() {
  TWindowManager& wm = MainWindowManager();
  // The manager knows the main window by tag 1. Without it, the name used for its keys in the ini
  // file would fall back to the object name.
  if (property("Tag").toInt() == 0) setProperty("Tag", 1);
  QPointer<TFormMehrspurEditor> self = this;
  TWindowManager::TEnvironment env;
  env.MainWindow = [self]() -> QWidget* { return self.data(); };
  env.OutputWindow = []() -> QWidget* { return OutputWindow(); };
  env.OutputFullScreen = [self] { return self && self->VisualOutputEnabled() && self->VisualOutputFullScreen(); };
  env.ScreenOnlyChecked = [self] { return self && self->Action_ScreenOnly && self->Action_ScreenOnly->isChecked(); };
  // Monitor is an index into Qt's screen list. The manager numbers its work areas in the same
  // order, because no WorkAreas callback is set here.
  env.MonitorIsRendered = [](int32_t Monitor) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    TLumaVISOManager* engine = GlobalLumaVISOManager.load();
    TQMT_D3D_Renderer* r = engine ? engine->Renderer() : nullptr;
    return r && Monitor >= 0 && Monitor < screens.size() && r->MonitorIsRendered(screens[Monitor]);
  };
  // Name goes in as the present slot name and is overwritten only after OK. The dialog runs its
  // own event loop while the manager is marked busy, so a save or restore triggered meanwhile
  // returns false.
  env.AskSlotName = [self](QString& Name) {
    bool ok = false;
    const QString text = QInputDialog::getText(self, QStringLiteral("Saving window-arrangement"),
                                               QStringLiteral("Enter name for window-arrangement"), QLineEdit::Normal,
                                               Name, &ok);
    if (ok) Name = text;
    return ok;
  };
  // The container is found in the list, so a program without one docks nothing.
  const auto container = [] { return qobject_cast<TFormORVToolsContainer*>(ManagedWindow(TFormORVToolsContainer::kTag)); };
  // Without a container these five callbacks stay empty, and the manager tests each one before
  // calling it. Each callback looks the container up again, since it may have gone by then.
  if (container()) {
    env.ToolsContainer = [container]() -> QWidget* { return container(); };
    env.ActivePageIndex = [container] { return container() ? container()->PageControl_ToolsWindow->currentIndex() : 0; };
    env.SetActivePageIndex = [container](int32_t Index) {
      // The index may come from a stored arrangement with more pages than exist now; such a value
      // leaves the current page as it is.
      if (TFormORVToolsContainer* c = container(); c && Index >= 0 && Index < c->PageControl_ToolsWindow->count())
        c->PageControl_ToolsWindow->setCurrentIndex(Index);
    };
    env.DockIntoContainer = [container](QWidget* W) {
      if (TFormORVToolsContainer* c = container()) c->DockWindow(W);
    };
    env.FloatAt = [container](QWidget* W, const QRect& Bounds) {
      if (TFormORVToolsContainer* c = container()) c->UndockWindow(W, Bounds);
    };
  }
  wm.SetEnvironment(std::move(env));
  return wm;
}

void TFormMehrspurEditor::WindowManager_SaveWindowSettings(int32_t Index) {
  const bool ok = WindowManager().SaveWindowSettings(Index);
  // Slots above 0 are the user's own and have menu entries, so their captions and enabled state
  // are refreshed once a name may have changed.
  if (Index > 0 && ok) UpdateWindowManagerSlotActions();
}

void TFormMehrspurEditor::WindowManager_RestoreWindowSettings(int32_t Index) {
  WindowManager().RestoreWindowSettings(Index);
  Action_ScreenOnlyUpdate();
}

void TFormMehrspurEditor::WindowManager_ArrangeWindows_Dododize() {
  WindowManager().ArrangeWindows_Dododize();
  Action_ScreenOnlyUpdate();
}

// True means the window was brought forward. Minimising it, or passing the activation on to
// another window, gives false.
bool TFormMehrspurEditor::Activate_AForm(QWidget* Window, bool AllowHide, bool Force) {
  const bool result = WindowManager().Activate_AForm(Window, AllowHide, Force);
  Action_ScreenOnlyUpdate();
  return result;
}

// Slot 3 reads "- User 3" until the user names it. Its restore action stays disabled until
// something is stored, while the save action is never disabled here.
void TFormMehrspurEditor::UpdateWindowManagerSlotActions() {
  for (int32_t slot = 1; slot <= 5; ++slot) {
    const QString caption = QStringLiteral("- ") + TWindowManager::SlotName(slot);
    if (QAction* a = Action(QStringLiteral("Action_WindowManager_Activate_User") + QString::number(slot))) {
      a->setText(caption);
      a->setEnabled(TWindowManager::SlotStored(slot));
    }
    if (QAction* a = Action(QStringLiteral("Action_WindowManager_Save_User") + QString::number(slot))) a->setText(caption);
  }
}

// The slot actions are added with empty text and get their captions from the last call, which
// finds them by name. It therefore has to come after both loops.
void TFormMehrspurEditor::CreateWindowManagerActions() {
  TActionManager_Main& am = ActionManager_Main();
  const QString windows = QStringLiteral("MainMenu_Windows");
  // The key left of "1" on the operator's layout.
  am.Add(windows, QStringLiteral("Action_WindowManagerDododize"), QStringLiteral("...dododize arrangement"),
         LayoutKeySequences(false, Qt::ControlModifier), [this] { WindowManager_ArrangeWindows_Dododize(); });
  struct TActivation {
    const char* Name;
    const char* Caption;
    QKeySequence Key;
    int32_t Tag;
  };
  static const TActivation activations[] = {
      {"Action_ShortCut_ActivateLumaVISOOutputwindow", "Activate screen", QKeySequence(Qt::Key_F4), 2},
      // Esc reaches it through the key handling; in presenter mode F5 plays instead.
      {"Action_ShortCut_ActivateMultitrackEditor", "Activate MultitrackEditor", QKeySequence(Qt::Key_F5), 1},
      {"Action_ShortCut_ActivateExplorer", "Activate Explorer", QKeySequence(Qt::Key_F6), 100},
      {"Action_ShortCut_ActivateControlCenter", "Activate Control-center", QKeySequence(Qt::CTRL | Qt::Key_F6), 110},
      {"Action_ShortCut_ActivateWaveEditor", "Activate WaveEditor", QKeySequence(Qt::Key_F7), 120},
      {"Action_ShortCut_ActivateCurveEditor", "Activate CurveEditor", QKeySequence(Qt::CTRL | Qt::Key_F7), 130},
      {"Action_ShortCut_ActivateToolsWindow", "Activate ToolsWindow", QKeySequence(Qt::Key_F8), 3},
  };
  for (const TActivation& a : activations) {
    const int32_t tag = a.Tag;
    QList<QKeySequence> keys;
    if (!a.Key.isEmpty()) keys << a.Key;
    am.Add(windows, QString::fromLatin1(a.Name), QString::fromLatin1(a.Caption), keys, [this, tag] {
      // The window is looked up when the action fires, not when it is created, so windows made
      // later are found. If there is none, the null pointer makes Activate_AForm return false.
      QWidget* w = tag == 1 ? this : tag == 2 ? static_cast<QWidget*>(OutputWindow()) : ManagedWindow(tag);
      // AllowHide without Force makes the key a toggle: the first press brings the window forward,
      // and a press while it is in front minimises it and activates another. A docked window is
      // not minimised.
      Activate_AForm(w, true, false);
    });
  }
  // No menu entry and no key: it serves remote rows and the operator's own key bindings.
  QAction* stayOnTop = am.Add(windows, QStringLiteral("Action_Windows_Stayontop"), QStringLiteral("Stay on top"), {},
                              [this] { SetWindowFormStyle(this, WindowFormStyle(this) == 3 ? 0 : 3); });
  stayOnTop->setVisible(false);
  for (int32_t slot = 1; slot <= 5; ++slot) {
    // Qt numbers the digit keys in sequence, so slot 3 gives Key_3: Ctrl+3 restores it and
    // Ctrl+Shift+3 saves it.
    const auto digit = Qt::Key(Qt::Key_0 + slot);
    QAction* restore = am.Add(windows, QStringLiteral("Action_WindowManager_Activate_User") + QString::number(slot),
                              QString(), {QKeySequence(Qt::CTRL | digit)},
                              [this, slot] { WindowManager_RestoreWindowSettings(slot); });
    restore->setProperty("Tag", slot);
  }
  // A second loop, so that the five restore actions are added together, ahead of the save actions.
  for (int32_t slot = 1; slot <= 5; ++slot) {
    const auto digit = Qt::Key(Qt::Key_0 + slot);
    QAction* save = am.Add(windows, QStringLiteral("Action_WindowManager_Save_User") + QString::number(slot), QString(),
                           {QKeySequence(Qt::CTRL | Qt::SHIFT | digit)},
                           [this, slot] { WindowManager_SaveWindowSettings(slot); });
    save->setProperty("Tag", slot);
  }
  UpdateWindowManagerSlotActions();
}
