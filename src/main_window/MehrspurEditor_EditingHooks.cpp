// The main window's answers to the command model's editing questions: the single, snap, fine
// and grid modes, the group action, the command popups, the undo manager's environment and
// the rotation step of the Y-fine mode.

#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/MehrspurEditor_Projekte.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"
#include "project/Undo_Manager.h"
#include "main_window/MehrspurEditor_CommandMenus.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/Timeline_Hooks.h"
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>

namespace {
// Set by InstallMainWindowEditingHooks. As a QPointer it turns null when the form is destroyed, so
// the hooks below then answer with neutral values instead of reaching a dead form.
QPointer<TFormMehrspurEditor> g_Main;

// A missing form or action counts as not checked, that is, the mode is off.
bool Checked(const char* Name) {
  QAction* a = g_Main ? g_Main->Action(QString::fromLatin1(Name)) : nullptr;
  return a != nullptr && a->isChecked();
}

// The Y-fine multiplier while Y-fine is on.
double YFineStepMultiplier() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  // 1.0 leaves a step unchanged while Y-fine is off or no media manager exists.
  return Checked("Action_Modes_SwapYFineMode") && gmm != nullptr ? gmm->YFine_Multiplikator() : 1.0;
}
// A free function, since SetRotationStepMultiplier is given a function pointer and not a hook
// object.
float RotationStepMultiplier() { return float(YFineStepMultiplier()); }

class TMainWindowEditingHook final : public IMainWindowHook {
 public:
  // Not a plain query: the form's method also lets the Alt key flip the mode, so a call can change
  // it.
  bool Action_Modes_SingleMode_Active() override { return g_Main && g_Main->Action_Modes_SingleMode_Active(); }
  bool Action_Modes_SwapSnapMode() override { return Checked("Action_Modes_SwapSnapMode"); }
  bool Action_Modes_SwapXFineMode() override { return Checked("Action_Modes_SwapXFineMode"); }
  bool Action_Modes_Grid_ON() override { return Checked("Action_Modes_Grid_ON"); }
  double YFine_StepMultiplier() override { return YFineStepMultiplier(); }
  void SetGroupAction(const QString& Caption, const QString& Hint, int32_t ImageIndex) override {
    QAction* a = g_Main ? g_Main->Action(QStringLiteral("Action_Edit_Group")) : nullptr;
    if (a == nullptr) return;
    a->setText(Caption);
    a->setToolTip(Hint);
    a->setProperty("ImageIndex", ImageIndex);
  }
  void PopupCommandMenu(QMenu* Menu, TCustomCommand* Command) override {
    if (Menu == nullptr) return;
    // Set before popup, which emits aboutToShow and then returns without waiting for a choice. The
    // command travels as void*, so a reader must take out void* and cast it back.
    Menu->setProperty("PopupCommand", QVariant::fromValue(static_cast<void*>(Command)));
    Menu->popup(QCursor::pos());
  }
  void SetEditHint(const QString& Text) override {
    if (g_Main) g_Main->ShowHintText(Text);
  }
  void Zoom_SelectedAfterRestore(TCommandListmanager* Store) override {
    // A project restored in the background keeps the shown project's view.
    TMehrSpurControl* t = g_Main ? g_Main->Projekte().AssignedMehrSpurControl() : nullptr;
    if (t != nullptr && Store != nullptr && t->Store() == Store) g_Main->Zoom_Selected(false);
  }
};
TMainWindowEditingHook g_EditingHook;

// Gives the undo manager the program around it: undo depth, change tag, mouse, cursor and the
// network group.
class TMainWindowUndoHooks final : public IUndoManagerHooks {
 public:
  // The transport keeps the program-wide undo depth with its settings.
  int32_t GetMaxUndoSetting() override {
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    // -1 tells the caller that there was no media manager to read the setting from.
    return gmm != nullptr ? gmm->GlobalSettings.MaxUndo : -1;
  }
  void SetMaxUndoSetting(int32_t Value) override {
    if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) gmm->GlobalSettings.MaxUndo = Value;
  }
  int32_t ActiveCommandStoreChangedTag() override {
    TMehrSpurControl* t = g_Main ? g_Main->Projekte().AssignedMehrSpurControl() : nullptr;
    // 0 is the answer when there is no form, timeline or store.
    return t != nullptr && t->Store() != nullptr ? t->Store()->LastChangedTag() : 0;
  }
  // Pairs with RestoreMousePosIfDragging, which reads the position noted here and moves the cursor
  // only while the left button is down.
  void RememberMousePos() override { FMousePos = QCursor::pos(); }
  void RestoreMousePosIfDragging() override {
    // A drag must not jump by the time the snapshot took.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) QCursor::setPos(FMousePos);
  }
  // Qt stacks override cursors, so each push needs its PopWaitCursor; otherwise the wait cursor
  // stays.
  void PushWaitCursor() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
  // Without it no edit step ever went to the clients that follow the server's editing.
  bool IsServerEdition() override { return GMM_IsServerEdition(); }
  void Undo_Execute(int32_t NewUndoCount, int32_t NewEndungsIndex, int32_t NrEditings,
                    bool ForceClientToDownloadLastFile) override {
    LANGroupHook().Undo_Execute(NewUndoCount, NewEndungsIndex, NrEditings, ForceClientToDownloadLastFile);
  }
  void PopWaitCursor() override { QApplication::restoreOverrideCursor(); }
  bool ReceiveFileFromServer(QString& FileName, int32_t TimeOutMSec) override {
    return LANGroupHook().ReceiveFileFromServer(FileName, TimeOutMSec);
  }

 private:
  QPoint FMousePos;
};
TMainWindowUndoHooks g_UndoHooks;

}  // namespace

// g_Main is set first because the hooks read it as soon as they can be reached. The two hook
// objects of this file have static lifetime, so their pointers outlast the form.
void InstallMainWindowEditingHooks(TFormMehrspurEditor* Main) {
  g_Main = Main;
  SetTrackMenusHook(Main->CommandMenus());
  SetMainWindowHook(&g_EditingHook);
  SetUndoManagerHooks(&g_UndoHooks);
  SetRotationStepMultiplier(&RotationStepMultiplier);
}

// Unhooks before g_Main is cleared, so a caller finds either a hook with its form or no hook.
void RemoveMainWindowEditingHooks() {
  SetTrackMenusHook(nullptr);
  SetRotationStepMultiplier(nullptr);
  SetUndoManagerHooks(nullptr);
  SetMainWindowHook(nullptr);
  g_Main = nullptr;
}
