// TFormMehrspurEditor: cut, copy and paste through the command clipboard, undo and redo,
// delete, the command selections, the edit lock and the editor of the current command.
// Main thread only.

#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_Projekte.h"

#include "audio_tracks/AudioTracks_Hooks.h"
#include "audio_tracks/WaveCommand_Editors.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/MainWindowLog.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "project/Undo_Manager.h"
#include "timeline/CustomCommand_Editor.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/Form_ORVBaseClass.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <vector>

namespace {
// The pointer is loaded once into a local, so the null test and both queries work on the same
// manager. With no manager the answer is false, as nothing can be loading.
bool LoadingProjectOrMacro() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  return gmm != nullptr && (gmm->IsProjectLoading() || gmm->IsMacroLoading());
}

// The busy count is the whole program's: any thread's exclusive store access, a pump, a load
// or an export raises it. An edit key pressed meanwhile is kept, in the order pressed, and runs
// when the count drops; one still waiting after this long (a load or an export, not a short
// step) is dropped with a log line.
constexpr int64_t kDeferredEditMaxMS = 10000;
// The timer's period, so a waiting edit starts about 10 ms after the busy count drops, at the
// earliest turn of the event loop.
constexpr int kDeferredEditPollMS = 10;

// One edit waiting for its turn. Step holds a raw pointer to the form, so Form has to be tested
// before Step is called; it turns null when the form is destroyed.
struct TDeferredEdit {
  QPointer<QObject> Form;
  QString What;
  std::function<void()> Step;
  QElapsedTimer Since;  // the operator's time, not the show clock's
};

// Oldest edit at the front: DeferWhileBusy appends, RunDeferredEdits takes from the front. As each
// clock starts on appending, no entry behind the front one has waited longer than it.
std::deque<TDeferredEdit> g_DeferredEdits;
QPointer<QTimer> g_DeferredEditTimer;
// True while RunDeferredEdits drains the queue. It keeps a nested timer call out, and it lets the
// edit being run pass DeferWhileBusy although others still wait behind it.
bool g_RunningDeferredEdits = false;

// Drains the queue from the timer until it is empty or the program is busy again. The busy state
// is asked anew before each edit, because the one before may have changed it.
void RunDeferredEdits() {
  // A step that pumps may let the timer in again: the outer run goes on in order.
  if (g_RunningDeferredEdits) return;
  g_RunningDeferredEdits = true;
  while (!g_DeferredEdits.empty()) {
    TDeferredEdit& next = g_DeferredEdits.front();
    // The form is gone, so its step would run on a destroyed object; the entry is dropped without
    // a log line.
    if (!next.Form) {
      g_DeferredEdits.pop_front();
      continue;
    }
    if (IsSystemBusy()) {
      // Stopping at the front entry is enough, since those behind it are younger. With a limit of
      // 10000 ms, an edit that has waited 4000 ms stays and the timer asks again; one at 10001 ms
      // is logged and dropped, and the next is looked at.
      if (!next.Since.hasExpired(kDeferredEditMaxMS)) break;
      MultitrackEditorLog(next.What + QStringLiteral(": not done, the program stayed busy for ") +
                          QString::number(kDeferredEditMaxMS / 1000) + QStringLiteral(" s"));
      g_DeferredEdits.pop_front();
      continue;
    }
    // The entry is moved out and popped before it runs. The step may append to the queue or pump
    // events, and the reference to the front must not be used after the pop.
    TDeferredEdit edit = std::move(next);
    g_DeferredEdits.pop_front();
    edit.Step();
  }
  g_RunningDeferredEdits = false;
  // After a break for busy the queue isn't empty, so the timer keeps running and tries again.
  if (g_DeferredEdits.empty() && g_DeferredEditTimer) g_DeferredEditTimer->stop();
}

// True when the edit is not done now: kept for later while the program is busy or edits
// pressed before it still wait; off the main thread, not done while busy, with a log line.
bool DeferWhileBusy(QObject* Form, const QString& What, std::function<void()> Step) {
  const bool busy = IsSystemBusy();
  // Being idle isn't enough while older edits wait: a paste pressed just after a queued copy must
  // queue too, or it would overtake the copy. During the drain this test lets the step through,
  // otherwise it would put itself back in the queue for ever.
  if (!busy && (g_DeferredEdits.empty() || g_RunningDeferredEdits)) return false;
  // The queue needs the main thread and an application object for its timer. Without them nothing
  // is kept, and the result is just the busy state: the caller gives up when busy and goes on when
  // idle.
  if (!IsMainThread() || QCoreApplication::instance() == nullptr) {
    if (busy) MultitrackEditorLog(What + QStringLiteral(": not done, the program is busy"));
    return busy;
  }
  MultitrackEditorLog(What + QStringLiteral(": the program is busy, done when the busy step ends"));
  // Form goes into a QPointer here, which is what later tells whether the form still lives. The
  // clock is started on the stored entry in the next step.
  g_DeferredEdits.push_back({Form, What, std::move(Step), {}});
  g_DeferredEdits.back().Since.start();
  if (!g_DeferredEditTimer) {
    // Made on first use and then reused. The application owns the timer, and the QPointer turns
    // null when it is deleted.
    g_DeferredEditTimer = new QTimer(QCoreApplication::instance());
    g_DeferredEditTimer->setInterval(kDeferredEditPollMS);
    QObject::connect(g_DeferredEditTimer, &QTimer::timeout, &RunDeferredEdits);
  }
  g_DeferredEditTimer->start();
  return true;
}
}  // namespace

// Runs one undo or redo step on the active timeline's project. An open command editor is prepared
// before the step and refreshed after it, so that it doesn't go on showing the old values.
void TFormMehrspurEditor::UndoRedo(bool Redo) {
  if (LoadingProjectOrMacro()) return;
  TMehrSpurControl* t = ActiveTimeline();
  TMehrSpurProjekt* doc = t ? t->MehrSpurProjekt() : nullptr;
  TUndo_Manager* undo = doc ? doc->UndoManager() : nullptr;
  if (undo == nullptr) return;
  TForm_CustomCommandEditor* editor = CustomCommandEditor_ActiveForm();
  if (editor != nullptr) {
    // The dialog shows the restored values on the page it had open.
    editor->FDisableUpdateToProject = true;
    editor->SavePages();
    // Losing the focus can make an input field finish its edit and signal it. That happens here,
    // after the flag is set and before the step runs.
    if (QWidget* focus = editor->focusWidget()) focus->clearFocus();
  }
  if (Redo)
    undo->Redo(1);
  else
    undo->Undo(1);
  // The step may have closed or replaced the editor, so the stored pointer is used only if it is
  // still the active form.
  if (editor != nullptr && editor == CustomCommandEditor_ActiveForm()) {
    editor->RestorePages();
    // The values are shown while the flag is still set, and it is cleared only afterwards, so
    // filling the fields falls under the flag as well.
    editor->Alles_Anzeigen(nullptr);
    editor->FDisableUpdateToProject = false;
    editor->UndoRedo_DoneAction();
  }
  t->Invalidate_Tracks();
}

void TFormMehrspurEditor::Edit_Undo() { UndoRedo(false); }
void TFormMehrspurEditor::Edit_Redo() { UndoRedo(true); }

// Shared body of cut and copy. It first gets past the busy check, then holds the store while it
// widens the selection, writes the clipboard and puts the selection mode back.
void TFormMehrspurEditor::CutOrCopy(bool Cut) {
  const QString what = Cut ? QStringLiteral("Cut") : QStringLiteral("Copy");
  // Kept for the timeline it was pressed on: another one active by then takes none of it.
  const auto later = [this, Cut, what, pressedOn = QPointer<TMehrSpurControl>(ActiveTimeline())] {
    // The QPointer turns null if that timeline is destroyed, which then also differs from another
    // active one. If both are null the call goes on and ends at the null test in CutOrCopy.
    if (ActiveTimeline() != pressedOn) {
      MultitrackEditorLog(what + QStringLiteral(": not done, another timeline is active now"));
      return;
    }
    // Starts again from the top, so the lock, the project and the selection are judged as they are
    // when the edit runs, not as they were when the key was pressed.
    CutOrCopy(Cut);
  };
  if (DeferWhileBusy(this, what, later)) return;
  // Opened only after DeferWhileBusy has let the call through, so this edit isn't held up by its
  // own busy state.
  TSystemBusyScope busy;
  TMehrSpurControl* t = ActiveTimeline();
  TMehrSpurProjekt* doc = t ? t->MehrSpurProjekt() : nullptr;
  TCommandListmanager* store = t ? t->Store() : nullptr;
  TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager();
  if (t == nullptr || t->EditingLocked() || doc == nullptr || store == nullptr || list == nullptr) return;
  // Held from reading the current command until the selection is restored, and released before the
  // tracks are redrawn.
  TStoreAccess access(store, false);
  if (!access) return;
  // A load-object command takes the commands that move with it along.
  auto* load = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(store->ActualCommand());
  // Only when the commands in progress belong to this very load-object command. With another owner
  // or none in the list, the plain selection is used.
  const bool withASC = load != nullptr && store->CommandsInProgressOwner() == load && store->CommandsInProgressCount() > 0;
  std::vector<std::pair<TCustomCommand*, bool>> remembered;
  const bool multiSelect = store->MultiSelect;
  QAction* single = Action(QStringLiteral("Action_Modes_SingleMode"));
  const bool singleMode = single != nullptr && single->isChecked();
  if (withASC) {
    store->MultiSelect = true;
    if (single) single->setChecked(true);
    for (int32_t i = 0; i < store->CommandsInProgressCount(); ++i) {
      TCustomCommand* c = store->GetCommandsInProgress(i);
      // The state is noted before Select changes it. If one of three commands was selected, the
      // list holds one true and two false, and all three are selected for the clipboard.
      remembered.emplace_back(c, c->Selected());
      if (!c->Selected()) store->Select(c);
    }
  }
  // Nothing to copy is no fault, but the operator's key says why it left the clipboard as it was.
  if (!list->CanCopy(doc))
    MultitrackEditorLog(what + QStringLiteral(": no command selected, the clipboard is as it was"));
  else if (!(Cut ? list->CutSelectedCommandsToClipboard(doc) : list->CopySelectedCommandsToClipboard(doc)))
    MultitrackEditorLog(what + QStringLiteral(": the clipboard was not written"));
  if (withASC) {
    // After a copy, only the commands whose state differs are switched back; in the example of
    // three, two are unselected. After a cut the noted pointers are left alone, as those commands
    // may no longer be there.
    if (!Cut)
      for (const auto& [c, selected] : remembered)
        if (c->Selected() != selected) selected ? store->Select(c) : store->UnSelect(c);
    // Put back after a cut, after a copy and when the clipboard wasn't written, since no branch
    // above returns early.
    store->MultiSelect = multiSelect;
    if (single) single->setChecked(singleMode);
  }
  access.Release();
  t->Invalidate_Tracks();
}

void TFormMehrspurEditor::Edit_Cut() { CutOrCopy(true); }
void TFormMehrspurEditor::Edit_Copy() { CutOrCopy(false); }

void TFormMehrspurEditor::Edit_Paste() {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr) return;
  // Behind a copy pressed before it, so it pastes what that copy took.
  const auto later = [this, pressedOn = QPointer<TMehrSpurControl>(t)] {
    if (ActiveTimeline() != pressedOn) {
      MultitrackEditorLog(QStringLiteral("Paste: not done, another timeline is active now"));
      return;
    }
    Edit_Paste();
  };
  // The lock is tested after the busy check, so a paste that had to wait is tested again when it
  // runs.
  if (DeferWhileBusy(this, QStringLiteral("Paste"), later) || t->EditingLocked()) return;
  // Nothing is inserted here: the timeline is only switched to its paste mode.
  t->SetSpurBearbeitungsModus(SBM_PasteClipboard);
}

void TFormMehrspurEditor::Edit_Delete() {
  TMehrSpurControl* t = ActiveTimeline();
  // Unlike cut, copy and paste, a delete pressed while the program is busy is dropped, not kept
  // for later.
  if (t == nullptr || t->Store() == nullptr || IsSystemBusy()) return;
  // Dragging the free camera holds the key for the camera.
  if (ActualCameraIsFree() && PrimaryMouseButtonDown()) return;
  t->Store()->DeleteAllSelected(true, true);
  t->Invalidate_Tracks();
}

void TFormMehrspurEditor::Edit_Clearclipboard() {
  if (TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager()) list->ClearClipboard();
}

void TFormMehrspurEditor::Edit_ClearUndoRedo() {
  TMehrSpurControl* t = ActiveTimeline();
  TMehrSpurProjekt* doc = t ? t->MehrSpurProjekt() : nullptr;
  // Refused while busy and not queued, so the key has to be pressed again.
  if (doc == nullptr || IsSystemBusy() || doc->UndoManager() == nullptr) return;
  doc->UndoManager()->Reset();
}

void TFormMehrspurEditor::Select_Commands(const QString& Name) {
  TMehrSpurControl* t = ActiveTimeline();
  TCommandListmanager* store = t ? t->Store() : nullptr;
  if (store == nullptr || IsSystemBusy() || LoadingProjectOrMacro()) return;
  // Clearing the selection is allowed on a locked timeline; the other selections are not.
  const bool none = Name == QLatin1String("Action_Commands_Select_None");
  if (!none && t->EditingLocked()) return;
  if (Name == QLatin1String("Action_Commands_Select_WithinMouseRectangle")) {
    // Only starts the rectangle mode, so no store access is taken in this branch.
    t->SetSpurBearbeitungsModus(SBM_SelectRect);
  } else {
    // The marked area may have been drawn in either direction, so its ends are sorted below: a
    // start of 900 and a stop of 400 select from 400 to 900. Right of the locator has no upper
    // end, hence the largest int64.
    TStoreAccess access(store, true);
    if (!access) return;
    if (none)
      store->UnSelectAll();
    else if (Name == QLatin1String("Action_Commands_Select_All"))
      store->SelectAll(nullptr);
    else if (Name == QLatin1String("Action_Commands_Select_RightOfLocator"))
      store->SelectAllInArea(t->Locator(), std::numeric_limits<int64_t>::max());
    else if (Name == QLatin1String("Action_Commands_Select_AllWithinMarkedArea"))
      store->SelectAllInArea(std::min(t->AreaStart(), t->AreaStop()), std::max(t->AreaStart(), t->AreaStop()));
  }
  t->Invalidate_Tracks();
  // Reached only when the selection wasn't refused, so a refused one doesn't become the one to
  // repeat.
  SetLastFunction(QStringLiteral("Action_Edit_Commands_Select_DoLastSelect"), Name);
}

void TFormMehrspurEditor::Action_EditMode_UnLockExecute() {
  TMehrSpurControl* t = ActiveTimeline();
  // Leaves any mode other than normal, so it also ends a pending paste or rectangle selection, not
  // just the lock.
  if (t != nullptr && t->SpurBearbeitungsModus() != SBM_Normal) t->SetSpurBearbeitungsModus(SBM_Normal);
}

void TFormMehrspurEditor::Action_EditMode_LockExecute() {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr || t->EditingLocked()) return;
  ITimelineProject& project = t->Project();
  // Declared before the marker is set, so the password is emptied on every way out, even by an
  // exception, and only after the mode change has used it.
  struct TClear {
    ITimelineProject& P;
    ~TClear() { P.SetEnableEditPassword(QString()); }
  } clear{project};
  // The marker makes the timeline lock without asking.
  project.SetEnableEditPassword(EnableEditPasswordLockMarker);
  t->SetSpurBearbeitungsModus(SBM_Locked);
}

void TFormMehrspurEditor::Action_EditMode_LockChangingPasswordExecute() {
  TMehrSpurControl* t = ActiveTimeline();
  // The same mode change without the marker, which leaves it to the timeline to ask for the
  // password.
  if (t != nullptr && !t->EditingLocked()) t->SetSpurBearbeitungsModus(SBM_Locked);
}

void TFormMehrspurEditor::EditActualCommand() {
  TMehrSpurControl* t = ActiveTimeline();
  TCommandListmanager* store = t ? t->Store() : nullptr;
  if (store == nullptr || t->EditingLocked()) return;
  TCustomCommand* c = nullptr;
  {
    // The access ends with this block, so the store isn't held while the editor is open.
    TStoreAccess access(store, false);
    if (access) c = store->ActualCommand();
  }
  if (c == nullptr) return;
  try {
    // The installed dispatch is asked first, then the wave command types are tried, and the base
    // editor takes whatever is left, so there is always an editor to run.
    TCustomCommandEditor* editor = FEditorDispatch ? FEditorDispatch(c) : nullptr;
    if (editor == nullptr) {
      if (dynamic_cast<TWaveReferenceCommand*>(c) != nullptr) editor = WaveReferenceCommandEditor();
      else if (dynamic_cast<TWaveVolumeCommand*>(c) != nullptr) editor = VolumeCommandEditor();
    }
    if (editor == nullptr) {
      // Made at the first need and kept by the form for later commands.
      if (!FBaseCommandEditor) FBaseCommandEditor = std::make_unique<TCustomCommandEditor>();
      editor = FBaseCommandEditor.get();
    }
    editor->Execute(c);
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("EditActualCommand exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFormMehrspurEditor::SaveSelectedAsMacro() {
  TMehrSpurControl* t = ActiveTimeline();
  TMehrSpurProjekt* doc = t ? t->MehrSpurProjekt() : nullptr;
  if (doc == nullptr || IsSystemBusy() || t->Store() == nullptr) return;
  {
    // An empty selection ends here, before the dialog appears. The block gives the store back, so
    // it isn't held while the operator picks a name.
    TStoreAccess access(t->Store(), false);
    if (!access || t->Store()->SelectedCommandsCount() == 0) return;
  }
  QFileDialog dialog(this, QStringLiteral("Save a multitrack-macro..."));
  dialog.setObjectName(QStringLiteral("SaveDialog_Macros"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QString ending = FileType_ORV_Macro.Ending;
  dialog.setNameFilters({FileType_ORV_Macro.Descr + QStringLiteral(" (*") + ending + QLatin1Char(')'), QStringLiteral("All files (*)")});
  // The suffix is given without its dot: an ending of ".abc" becomes "abc".
  dialog.setDefaultSuffix(ending.mid(1));
  dialog.setDirectory(QFileInfo(FMacroDialogFileName).absolutePath());
  dialog.selectFile(QFileInfo(FMacroDialogFileName).fileName());
  // Set just around exec and cleared before the result is judged, so cancelling clears it too.
  SetModalLoopActive(true);
  const bool ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  SetModalLoopActive(false);
  if (!ok) return;
  // Kept only after an accepted dialog; the next one opens in this folder with this name.
  FMacroDialogFileName = dialog.selectedFiles().first();
  doc->SaveMacro(FMacroDialogFileName);
}

void TFormMehrspurEditor::InstallEditActions() {
  SetActionHandler(QStringLiteral("Action_Edit_SaveAsMacro"), [this] { SaveSelectedAsMacro(); });
  SetActionHandler(QStringLiteral("Action_Edit_Undo"), [this] { Edit_Undo(); });
  SetActionHandler(QStringLiteral("Action_Edit_Redo"), [this] { Edit_Redo(); });
  SetActionHandler(QStringLiteral("Action_Edit_Cut"), [this] { Edit_Cut(); });
  SetActionHandler(QStringLiteral("Action_Edit_Copy"), [this] { Edit_Copy(); });
  SetActionHandler(QStringLiteral("Action_Edit_Paste"), [this] { Edit_Paste(); });
  SetActionHandler(QStringLiteral("Action_Edit_Delete"), [this] { Edit_Delete(); });
  SetActionHandler(QStringLiteral("Action_Project_Clearclipboard"), [this] { Edit_Clearclipboard(); });
  SetActionHandler(QStringLiteral("Action_Edit_ClearUndoRedo"), [this] { Edit_ClearUndoRedo(); });
  for (const char* select : {"Action_Commands_Select_None", "Action_Commands_Select_All", "Action_Commands_Select_RightOfLocator",
                             "Action_Commands_Select_WithinMouseRectangle", "Action_Commands_Select_AllWithinMarkedArea"}) {
    const QString name = QString::fromLatin1(select);
    // The name is captured by value, since the loop's variable is gone when the action fires. It
    // both picks the selection and is stored as the last one used.
    SetActionHandler(name, [this, name] { Select_Commands(name); });
  }
  SetActionHandler(QStringLiteral("Action_Edit_Select_All_AutoSelectedCommands"), [this] {
    TMehrSpurControl* t = ActiveTimeline();
    TCommandListmanager* store = t ? t->Store() : nullptr;
    // Refused on a locked timeline or while busy, and not kept for later.
    if (store == nullptr || t->EditingLocked() || IsSystemBusy()) return;
    TStoreAccess access(store, true);
    if (access) store->SelectAllCommandsInProgress(false);
  });
  SetActionHandler(QStringLiteral("Action_EditMode_UnLock"), [this] { Action_EditMode_UnLockExecute(); });
  SetActionHandler(QStringLiteral("Action_EditMode_Lock"), [this] { Action_EditMode_LockExecute(); });
  SetActionHandler(QStringLiteral("Action_EditMode_LockChangingPassword"), [this] { Action_EditMode_LockChangingPasswordExecute(); });
}
