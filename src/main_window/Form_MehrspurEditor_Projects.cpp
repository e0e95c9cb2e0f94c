// The main window's project tabs: open, save (also as, with undo reset), close and close all,
// the history menus, dropped files, and the tab the transport plays.

#include "main_window/Form_MehrspurEditor.h"

#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/ScopeExit.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "main_window/ProjektSettingsDialog.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "playback/MainWindowLog.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "timeline/Form_Comments.h"
#include "timeline/MehrSpur_Component.h"

#include <QAction>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>

#include <algorithm>

namespace {

// The open dialog's filters: all project kinds together first, then one per kind (Qt's form
// of the "caption (patterns)|patterns|description|*ext" list).
QString ProjectFileFilter(bool ForSaving = false) {
  // Both lists grow in step, one entry per kind. With the kinds A (.a) and B (.b) the result is
  // "Project files (*.a *.b);;A (*.a);;B (*.b)".
  QStringList patterns;
  QStringList kinds;
  for (const TFileTypeDescr& t : OpenableFileTypes) {
    if (!t.Attributes.Contains(ftaIsProject) || t.Ending.isEmpty()) continue;
    // A read-only kind can be opened but not written, so the list for saving can be shorter than
    // the one for opening.
    if (ForSaving && t.Attributes.Contains(ftaReadOnly)) continue;
    patterns << QLatin1Char('*') + t.Ending;
    kinds << t.Descr + QStringLiteral(" (*") + t.Ending + QLatin1Char(')');
  }
  // Added last, because it needs all the patterns. It always lands at index 0, and Project_SaveAs
  // relies on that to tell it from the one-kind filters.
  kinds.prepend(QStringLiteral("Project files (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
  return kinds.join(QStringLiteral(";;"));
}

// The extension of a one-kind filter ("Descr (*.ext)") replaces the name's extension.
QString WithFilterExtension(const QString& FileName, const QString& Filter) {
  // Searched from the end, so parentheses inside the description do no harm. The combined filter
  // must not come here: "(*.a *.b)" would yield the extension ".a *.b".
  const qsizetype open = Filter.lastIndexOf(QStringLiteral("(*"));
  if (open < 0) return FileName;
  const QString ext = Filter.mid(open + 2).section(QLatin1Char(')'), 0, 0);
  if (!ext.startsWith(QLatin1Char('.'))) return FileName;
  // A dot counts only behind the last separator of either style. With ".x", "/p/song.old" becomes
  // "/p/song.x", while "/p.1/song" has no extension to replace and becomes "/p.1/song.x".
  const qsizetype slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
  return (dot > slash ? FileName.left(dot) : FileName) + ext;
}

bool ProjectOrMacroLoading() {
  IProjectTransportHook& t = ProjectTransportHook();
  return t.IsProjectLoading() || t.IsMacroLoading();
}

}  // namespace

// ---- project tabs ----

void TFormMehrspurEditor::Project_Open() {
  // Refused while the window is hidden, the system is busy or another project is still being
  // opened, so two openings cannot overlap.
  if (!FVisible.load() || IsSystemBusy() || ProjectOpening) return;
  QString name;
  {
    // The flag covers exactly the time of the dialog's own event loop. The block also ends the
    // dialog's life, so it is gone before the project starts to load; only the name leaves the
    // block.
    SetModalLoopActive(true);
    QFileDialog dialog(this, QStringLiteral("Open a multitrack project..."), QFileInfo(FProjectDialogFileName).absolutePath());
    dialog.setObjectName(QStringLiteral("OpenDialog_Project_Files"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // AnyFile also accepts a name that does not exist, so OpenProjectFile may be handed a path
    // without a file behind it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(ProjectFileFilter().split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(EditionProjectFileType.Ending.mid(1));
    dialog.selectFile(FProjectDialogFileName);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) name = dialog.selectedFiles().first();
    SetModalLoopActive(false);
  }
  if (!name.isEmpty()) FProjekte->OpenProjectFile(name);
}

void TFormMehrspurEditor::Project_Save() {
  // A save is dropped while the transport loads or saves. The renaming flag lifts that block for
  // Project_SaveAs, which holds it while it calls this method.
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load();
      gmm && gmm->IsBusyLoadingOrSaving() && !gmm->IsProjectRenaming())
    return;
  FProjekte->SaveActiveProject();
}

void TFormMehrspurEditor::Project_SaveAs() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if ((gmm && gmm->IsBusyLoadingOrSaving()) || !TimelineActive() || IsSystemBusy()) return;
  // Sets the renaming flag for the rest of the method and clears it on every way out, including a
  // cancelled dialog. As a local it outlives the Project_Save call at the end, which needs the
  // flag.
  struct TRenaming {
    TGlobalMediaManager* Transport;
    explicit TRenaming(TGlobalMediaManager* T) : Transport(T) {
      if (Transport) Transport->SetIsProjectRenaming(true);
    }
    ~TRenaming() {
      if (Transport) Transport->SetIsProjectRenaming(false);
    }
  } renaming(gmm);
  const QString current = FProjekte->ActiveFileName();
  const QStringList filters = ProjectFileFilter(true).split(QStringLiteral(";;"));
  QString name;
  qsizetype filterIndex = 0;
  {
    SetModalLoopActive(true);
    QFileDialog dialog(this, QStringLiteral("Save project as..."), QFileInfo(current).absolutePath());
    dialog.setObjectName(QStringLiteral("SaveDialog_Projects"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The project asks before it overwrites a file, with No as its default.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(0));
    dialog.setDefaultSuffix(EditionProjectFileType.Ending.mid(1));
    dialog.selectFile(current);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      name = dialog.selectedFiles().first();
      // The position in the list tells which kind was picked: 0 is the combined entry, and -1
      // means the dialog's filter is not in the list.
      filterIndex = filters.indexOf(dialog.selectedNameFilter());
    }
    SetModalLoopActive(false);
  }
  if (name.isEmpty()) return;
  // Only a one-kind filter overrides the extension: "/p/song.a" saved as "B (*.b)" becomes
  // "/p/song.b". With the combined entry (0) or an unknown filter (-1) the name stays as the
  // dialog returned it.
  if (filterIndex > 0) name = WithFilterExtension(name, filters[filterIndex]);
  // If the rename is refused, nothing is saved.
  if (FProjekte->RenameActiveProject(name)) Project_Save();
}

void TFormMehrspurEditor::Project_SaveWithUndoReset() {
  if (ProjectOrMacroLoading()) return;
  // The reset comes before the save, so the save sees the project without its old undo steps. When
  // the reset is skipped the save is still tried, under its own conditions.
  if (TimelineActive() && !IsSystemBusy()) FProjekte->ResetActiveUndo();
  Project_Save();
}

void TFormMehrspurEditor::Project_Close() {
  // The busy test stands here and not in Close_ActiveSheet, because Close_AllSheets calls that
  // method from inside its own busy scope.
  if (IsSystemBusy() || ProjectOrMacroLoading()) return;
  Close_ActiveSheet();
}

void TFormMehrspurEditor::Project_CloseAll() {
  if (IsSystemBusy() || ProjectOrMacroLoading()) return;
  Close_AllSheets();
}

bool TFormMehrspurEditor::Close_ActiveSheet() {
  // A tab without a timeline is closed by the base class alone; the transport is not touched.
  if (!TimelineActive()) return TForm_Editor::Close_ActiveSheet();
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  // Remembered before the stop and put back at the end, whether or not the tab closed.
  const TMediaStatus status = gmm ? gmm->Status() : msStopped;
  if (gmm) gmm->SetStatus(msStopped);
  TSystemBusyScope busy;
  const bool running = !ProgramNotRunning.load() && !ProgramClosing.load();
  // Read before the close, since afterwards the active tab is another one or none. It serves the
  // log and the message to the clients.
  const QString name = running ? FProjekte->ActiveFileName() : QString();
  MultitrackEditorLog(QStringLiteral("Closing project [") + name + QStringLiteral("]..."));
  const bool closed = TForm_Editor::Close_ActiveSheet();
  if (closed) {
    // The transport must let go of the closed timeline here: Verbinde returns at once during
    // start-up and shutdown and would leave the old link in place.
    if (gmm) gmm->AssignMehrSpurControl(nullptr);
    Verbinde();
  }
  // The LAN group's clients close their copy too.
  if (closed && running && GetEdition() == TEdition::Server) ProjektServicesHook().Send_CloseProject(name);
  MultitrackEditorLog((closed ? QStringLiteral("Closing project OK [") : QStringLiteral("Closing project FAILED [")) +
                      name + QLatin1Char(']'));
  // Verbinde saves and restores the status too, but it finds the msStopped set above. The status
  // from before the close therefore comes back only here.
  if (running && gmm) gmm->SetStatus(status);
  return closed;
}

bool TFormMehrspurEditor::Close_AllSheets() {
  TSystemBusyScope busy;
  FClosing_AllSheets = true;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  const TMediaStatus status = gmm ? gmm->Status() : msStopped;
  if (gmm) {
    gmm->SetStatus(msStopped);
    gmm->Reset_Actuals(false);
  }
  // Closes the active tab again and again until none is left; the first one that refuses ends the
  // loop. Without any open tab the result is true.
  bool all = true;
  while (all && ActiveSheet()) all = Close_ActiveSheet();
  FClosing_AllSheets = false;
  if (gmm) {
    gmm->AssignMehrSpurControl(nullptr);
    // After a refusal the transport stays stopped, because the calls in the loop each saved and
    // restored msStopped.
    if (all) gmm->SetStatus(status);
  }
  // A tab that refused stays the one the transport plays.
  if (!all) Verbinde();
  return all;
}

void TFormMehrspurEditor::ProjectHistory_Open(const QString& FileName) { FProjekte->OpenHistoryFile(FileName); }

void TFormMehrspurEditor::RebuildProjectHistoryMenus() {
  if (!MI_PCD_ReOpenProject) return;
  // The conditional yields a temporary list that the reference keeps alive, so the loops below
  // work on a stable list, empty while there is no FProjekte.
  const QStringList& list = FProjekte ? FProjekte->ProjectHistoryList() : QStringList();
  Action_Project_ProjectHistory->setEnabled(true);
  const QFileIconProvider icons;
  for (QMenu* menu : {MI_PCD_ReOpenProject, PopupMenu_ProjectHistory}) {
    menu->clear();
    menu->setEnabled(true);
    // The newest first, numbered from 1.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
      const QString file = list[i];
      // The list holds the newest entry last. With three entries i runs 2, 1, 0 and the captions
      // get the numbers 1, 2, 3.
      QAction* item = menu->addAction(icons.icon(QFileInfo(file)),
                                      QString::number(list.size() - i) + QStringLiteral("   ") + ExtractFileNameEx(file));
      item->setToolTip(file);
      item->setStatusTip(file);
      // The path is captured by value, so an entry opens the file it shows even if the history has
      // changed since; an index would then point elsewhere.
      connect(item, &QAction::triggered, this, [this, file] { ProjectHistory_Open(file); });
    }
  }
}

void TFormMehrspurEditor::ProcessDroppedFiles(const QStringList& FileNames, const QPoint& DropPoint) {
  FProjekte->DropFiles(FileNames, mapToGlobal(DropPoint));
}

// Binds the transport to the active tab: stop, hand over the timeline, load its settings and
// locator, refresh the displays, then restore the status. It does nothing during start-up and
// shutdown.
void TFormMehrspurEditor::Verbinde() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!FProjekte || ProgramNotRunning.load() || ProgramClosing.load() || !gmm) return;
  TSystemBusyScope busy;
  const TMediaStatus status = gmm->Status();
  gmm->SetStatus(msStopped);
  // The list of the project entered may carry the change count of the one shown.
  if (FFormComments) FFormComments->ForceUpdateCommandList();
  TMehrSpurControl* timeline = FProjekte->AssignedMehrSpurControl();
  TMehrSpurProjekt* doc = FProjekte->ActiveProjekt();
  if (!timeline || !doc) {
    // With no timeline or document there is nothing to play: both links are cleared, and the
    // transport stays stopped because the saved status is not restored on this path.
    gmm->AssignMehrSpurControl(nullptr);
    SetCurrentMehrSpurControl(nullptr);
    return;
  }
  // The timeline the track services answer for when asked without a store.
  SetCurrentMehrSpurControl(timeline);
  const QString name = doc->GetProjektDateiName();
  MultitrackEditorLog(QStringLiteral("Activating project [") + name + QStringLiteral("]..."));
  // Read before the timeline is handed to the transport, so the calls below cannot change the
  // position that is restored.
  const int64_t locator = timeline->Locator();
  ProjectTransportHook().ProjectOpened(doc, timeline);
  // The project entered brings its own transport settings; without the lock in time they stay.
  if (TGlobalMediaManager::EnterCriticalSection_Playback(true, 10'000)) {
    gmm->SetUpdateDevices(false);
    // Runs at the end of the block, even on an early exit: device updates are switched on again
    // while the lock is still held, then the lock is released.
    TScopeExit leave([gmm] {
      gmm->SetUpdateDevices(true);
      TGlobalMediaManager::LeaveCriticalSection_Playback(true);
    });
    MehrSpurControlHook().Settings_Activate(timeline, false);
    timeline->CopyFromGMM();
    gmm->SetPlayPosition(locator);
    FMainLoop.oldPlayposition = -1;
    FMainLoop.FNeedsRefreshLocatorWindow = true;
  }
  // Outside the locked block, so the fields show this project's locator and area even if the lock
  // was not obtained.
  LocatorAnzeige(locator);
  AreaAnzeige(timeline->AreaStart(), timeline->AreaStop());
  // The project entered keeps its own edit mode (a LAN client's stays locked, so no change
  // event would name it).
  TrackModusAnzeige();
  gmm->SetStatus(status);
  MultitrackEditorLog(QStringLiteral("Activating project [") + name + QStringLiteral("]...OK"));
}

bool TFormMehrspurEditor::TransportPlaying() const {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  return gmm && gmm->Status() == msPlaying;
}

void TFormMehrspurEditor::PageControl_DateienChanging(QObject*, bool& AllowChange) {
  // While the transport plays, the tab cannot be changed. Otherwise the project being left takes
  // over the transport's settings now, before Verbinde loads those of the next one.
  AllowChange = !TransportPlaying();
  if (AllowChange && !ProgramNotRunning.load() && !ProgramClosing.load()) {
    FProjekte->CopyActiveFromGMM();
    CheckForFreezeScreen();
  }
}

void TFormMehrspurEditor::Project_Settings() {
  if (TProjektSettingsClass* settings = ActiveTimelineProjektSettings()) ProjektSettingsDialog()->Execute(settings, {}, this);
}

bool TFormMehrspurEditor::ProjectHistoryEmpty() const { return FProjekte->ProjectHistoryList().isEmpty(); }
