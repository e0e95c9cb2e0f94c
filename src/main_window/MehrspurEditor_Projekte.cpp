/*
 * Opens project documents in tabs of the main window and carries events between the two.
 * Sheet_Open builds one tab: the sheet owns a holder and a timeline, the holder owns the document,
 * and lookups go from the active sheet through the holder to either. The project list calls in
 * through stateless forwarders that read g_Current on each call. News from timeline and document
 * goes out through the FHost callbacks, which are tested before use because they may be unset.
 * Files from drops or remote text are sorted by kind and handed to the project, curve or wave
 * side.
 */
#include "main_window/MehrspurEditor_Projekte.h"

#include "main_window/CX1_DiaSchauImport.h"

#include "audio/WaveEditor_Hook.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "explorer/FileNotFound_DLG.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/Curve_Manager.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "project/Undo_Manager.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "timeline/MehrSpur_Component_SpurControl.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/Form_Editor.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/ORVDialogMessage.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

TMehrspurEditorProjekte* g_Current = nullptr;

const QString kLogTag = QStringLiteral("ORV Multitrack-Editor");
const QString kHistorySection = QStringLiteral("Project-history");
constexpr int kHistoryMax = 10;

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// Owns the document of one tab. Made before the timeline: children go in the order they were
// made, so the document is unbound from a still living timeline and then freed.
class TProjektHolder : public QObject {
 public:
  TProjektHolder(TDateiSheet* Sheet, TMehrSpurProjekt* Projekt) : QObject(Sheet), FProjekt(Projekt) {
    setObjectName(QStringLiteral("ProjektHolder"));
  }
  // FTimeline is a QPointer, so it reads null when no timeline was made yet or it is already gone,
  // and the unbinding is skipped. Deleting FProjekt first would leave a living timeline bound to a
  // freed document.
  ~TProjektHolder() override {
    if (FTimeline) FTimeline->BindMehrSpurProjekt(nullptr);
    delete FProjekt;
  }
  TMehrSpurProjekt* Projekt() const { return FProjekt; }
  QPointer<TMehrSpurControl> FTimeline;

 private:
  TMehrSpurProjekt* FProjekt;
};

// Null for a null sheet and for one whose holder has not been made yet, so callers can pass
// ActiveSheet() unchecked.
TProjektHolder* HolderOf(TDateiSheet* Sheet) {
  return Sheet ? Sheet->findChild<TProjektHolder*>(QStringLiteral("ProjektHolder"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

// ---- the forwarders the wiring installs ----

class TProjektServicesForwarder final : public IProjektServicesHook {
 public:
  bool IsMainWindowVisible() override { return g_Current && g_Current->IsMainWindowVisible(); }
  bool ForcedExitPending() override { return g_Current && g_Current->ForcedExitPending(); }
  // The leading :: picks the global function; without it the method would call itself without end.
  bool IsModalLoopActive() override { return ::IsModalLoopActive(); }
  void CloseSheetOfFile(const QString& FileName) override {
    if (g_Current) g_Current->CloseSheetOfFile(FileName);
  }
  bool Rename_Sheet(TMehrSpurProjekt* Projekt, const QString& NewName) override {
    return g_Current ? g_Current->Rename_Sheet(Projekt, NewName) : true;
  }
  bool SelectDatei(const QString& FileName) override { return g_Current && g_Current->SelectDatei(FileName); }
  bool ImportCX1DiaSchau(TMehrSpurProjekt* Projekt, const QString& SourceFileName) override {
    return ImportCX1DiaSchauFile(Projekt, SourceFileName);
  }
  void Sheet_Open(const QString& FileName) override {
    if (g_Current) g_Current->Sheet_Open(FileName);
  }
  bool FileNotFoundDLG(QString& FileName, bool CanCreateFile, bool SearchTheFile) override {
    TFileNotFoundDLG* dlg = ::FileNotFoundDLG();
    if (!dlg) return false;
    // "Select another file..." offers files of the missing one's kind first.
    QFileDialog open(FWindowOrNull(), QStringLiteral("Select another file"));
    open.setOption(QFileDialog::DontUseNativeDialog, true);
    open.setFileMode(QFileDialog::ExistingFile);
    const QString ext = ExtractFileExtEx(FileName);
    QStringList filters;
    if (!ext.isEmpty()) filters << QStringLiteral("*") + ext + QStringLiteral(" (*") + ext + QLatin1Char(')');
    filters << QStringLiteral("All files (*)");
    open.setNameFilters(filters);
    return dlg->Execute(FileName, &open, CanCreateFile, SearchTheFile, true, true, true);
  }
  void ClearCanceledFilesList() override {
    if (TFileNotFoundDLG* dlg = ::FileNotFoundDLG()) dlg->ClearCanceledFilesList();
  }
  void Send_CloseProject(const QString& FileName) override { LANGroupHook().Send_CloseProject(FileName); }
  void Request_DevicesONOFFStatus() override { LANGroupHook().Request_DevicesONOFFStatus(); }

 private:
  static QWidget* FWindowOrNull() { return QApplication::activeWindow(); }
};

// The store's questions are the timed box; the rest keeps the store's own answers.
class TStoreServices final : public IStoreServicesHook {
 public:
  int32_t MessageBox(const QString& Text, const QString& Caption, int32_t Flags, int32_t TimeOutMs) override {
    return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, TimeOutMs);
  }
};

// The hooks are given the plain addresses of these two objects, which therefore have to live for
// as long as they are installed; as globals they do.
TProjektServicesForwarder g_ProjektServices;
TStoreServices g_StoreServices;

}  // namespace

void InstallMainWindowProjectHooks() {
  SetProjektServicesHook(&g_ProjektServices);
  SetStoreServicesHook(&g_StoreServices);
}

void RemoveMainWindowProjectHooks() {
  SetStoreServicesHook(nullptr);
  SetProjektServicesHook(nullptr);
}

TMehrspurEditorProjekte* TMehrspurEditorProjekte::Current() { return g_Current; }

TMehrspurEditorProjekte::TMehrspurEditorProjekte(TForm_Editor& Window, TMehrspurEditorProjekteHost Host)
    : FWindow(Window), FHost(std::move(Host)) {
  g_Current = this;
}

TMehrspurEditorProjekte::~TMehrspurEditorProjekte() {
  // The test keeps a newer instance registered when an older one is destroyed after it.
  if (g_Current == this) g_Current = nullptr;
}

TMehrSpurControl* TMehrspurEditorProjekte::TimelineOfSheet(TDateiSheet* Sheet) const {
  TProjektHolder* holder = HolderOf(Sheet);
  return holder ? holder->FTimeline.data() : nullptr;
}

TMehrSpurProjekt* TMehrspurEditorProjekte::ProjektOfSheet(TDateiSheet* Sheet) const {
  TProjektHolder* holder = HolderOf(Sheet);
  return holder ? holder->Projekt() : nullptr;
}

// Looked up anew on each call, since the active tab can change between two calls. The result is
// null for a page without a project, and callers have to test it.
TMehrSpurControl* TMehrspurEditorProjekte::AssignedMehrSpurControl() const {
  PMehrSpurControl = TimelineOfSheet(FWindow.ActiveSheet());
  return PMehrSpurControl.data();
}

TMehrSpurProjekt* TMehrspurEditorProjekte::ActiveProjekt() const { return ProjektOfSheet(FWindow.ActiveSheet()); }

QString TMehrspurEditorProjekte::TitleSuffix() const {
  TMehrSpurProjekt* p = ActiveProjekt();
  return p && p->FileDirty() ? QStringLiteral("[Modified]") : QString();
}

void TMehrspurEditorProjekte::Timeline_IdleAction(int64_t IdleTime) {
  if (TMehrSpurControl* t = AssignedMehrSpurControl()) t->IdleAction(nullptr, IdleTime);
}

// Both conditions count: a position is dropped only while the timeline holds the locator and the
// left button is down. Once the button is up, positions from outside are taken again even if the
// held flag is still set.
void TMehrspurEditorProjekte::Timeline_SetLocator(int64_t Position) {
  TMehrSpurControl* t = AssignedMehrSpurControl();
  if (!t) return;
  // Between the throttled jumps of a drag the play position lags behind the mouse.
  if (t->LocatorHeldByMouse() && (QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  t->SetLocator(Position);
}

// The comparison relies on the order of the enum: only modes above SBM_Normal are reset, so the
// place given to a new mode decides whether it is left here.
void TMehrspurEditorProjekte::Timeline_ResetEditMode() {
  if (TMehrSpurControl* t = AssignedMehrSpurControl(); t && t->SpurBearbeitungsModus() > SBM_Normal)
    t->SetSpurBearbeitungsModus(SBM_Normal);
}

bool TMehrspurEditorProjekte::ActiveProjektModified() const {
  TMehrSpurProjekt* p = ActiveProjekt();
  return p && p->FileDirty();
}

// With Distance 120 the step is 40: no modifier scrolls the tracks by -40, and Shift moves the
// view back by 40 pixels' worth of samples, which is 4000 at 100 samples per pixel. Ctrl passes on
// the full 120. The division is integral, so a Distance of 2 moves nothing.
bool TMehrspurEditorProjekte::Timeline_MouseWheel(const QPoint& GlobalPos, int32_t Distance,
                                                  Qt::KeyboardModifiers Modifiers) {
  TMehrSpurControl* t = AssignedMehrSpurControl();
  if (!t || !t->rect().contains(t->mapFromGlobal(GlobalPos))) return false;
  // Other modifier bits, such as the keypad's, are masked out because the tests below compare for
  // equality. Shift with Ctrl matches no branch and does nothing, yet the method returns true.
  const Qt::KeyboardModifiers mods = Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods == Qt::NoModifier)
    t->ScrollVertical(-(Distance / 3));
  else if (mods == Qt::ShiftModifier)
    t->SetPosition(t->Position() - static_cast<int64_t>(std::llround(t->SamplesPerPixel() * (Distance / 3))));
  else if (mods == Qt::ControlModifier)
    t->MouseWheel(0, Distance, Qt::ControlModifier);
  return true;
}

void TMehrspurEditorProjekte::CopyActiveFromGMM() {
  if (TMehrSpurControl* t = AssignedMehrSpurControl()) t->CopyFromGMM();
}

void TMehrspurEditorProjekte::FreeAllSheets() {
  // Counts down because deleting a sheet takes its page out of the tab widget and shifts the later
  // indices. Pages that are not a TDateiSheet stay.
  for (int i = FWindow.PageControl_Dateien->count() - 1; i >= 0; --i)
    if (auto* sheet = qobject_cast<TDateiSheet*>(FWindow.PageControl_Dateien->widget(i))) delete sheet;
}

// ---- opening ----

void TMehrspurEditorProjekte::Sheet_Open(const QString& FileName) {
  // Lowers the flag on every way out, including the early return without a sheet. As it lives
  // until the end of the method, the flag also covers the closing of a failed tab.
  struct TOpeningFlag {
    TMehrspurEditorProjekteHost& Host;
    explicit TOpeningFlag(TMehrspurEditorProjekteHost& H) : Host(H) {
      if (Host.SetProjectOpening) Host.SetProjectOpening(true);
    }
    ~TOpeningFlag() {
      if (Host.SetProjectOpening) Host.SetProjectOpening(false);
    }
  } opening(FHost);
  if (FHost.HideNoProjectTab) FHost.HideNoProjectTab();
  // Has to come before the new tab is made, because AssignedMehrSpurControl answers for whichever
  // tab is active at the moment.
  if (TMehrSpurControl* left = AssignedMehrSpurControl()) left->CopyFromGMM();
  // The qualified name calls TForm_Editor's own version without virtual dispatch, so an override
  // in a derived window is not entered from here.
  TDateiSheet* sheet = FWindow.TForm_Editor::Sheet_Open(FileName);
  if (!sheet) return;
  TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager();
  bool opened = false;
  try {
    auto* doc = new TMehrSpurProjekt(list);
    auto* holder = new TProjektHolder(sheet, doc);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* timeline = new TMehrSpurControl(sheet);
    timeline->setObjectName(QStringLiteral("MehrSpurControl"));
    layout->addWidget(timeline);
    // Until this link is set, TimelineOfSheet returns null for the sheet. It is also what lets the
    // holder unbind the timeline before the document is freed.
    holder->FTimeline = timeline;
    doc->SetProjektDateiName(FileName);
    // This and the later callbacks capture this, so the tabs have to be gone before this object is
    // destroyed.
    doc->OnFileDirtyChanged = [this](TMehrSpurProjekt*) { FWindow.DisplayTitel(); };
    doc->EvProjectSaved = [this](void*, const QString& Name) { AddToProjectHistory(Name); };
    timeline->BindMehrSpurProjekt(doc);
    if (TCommandListmanager* store = timeline->Store())
      store->OnActualCommandChanged() = [this](TCommandListmanager*) {
        if (FHost.ActualCommandChanged) FHost.ActualCommandChanged();
      };
    // The timeline's handlers are attached only after the load has succeeded, so nothing the load
    // does to locator, area or edit mode is reported through them.
    if (doc->OpenProjekt(timeline)) {
      // Only the active tab's timeline reaches the displays.
      const auto active = [this, timeline] { return AssignedMehrSpurControl() == timeline; };
      timeline->EvLocatorChanged = [this, active](TMehrSpurControl* T) {
        if (active() && FHost.LocatorChanged) FHost.LocatorChanged(T->Locator());
      };
      const auto area = [this, active](TMehrSpurControl* T) {
        if (active() && FHost.AreaChanged) FHost.AreaChanged(T->AreaStart(), T->AreaStop());
      };
      timeline->EvAreaStartChanged = area;
      timeline->EvAreaStopChanged = area;
      timeline->EvSpurBearbeitungsModusChanged = [this, active](TMehrSpurControl*) {
        if (active() && FHost.EditModeChanged) FHost.EditModeChanged();
      };
      timeline->EvMausChangedLocator = [this, active](TMehrSpurControl* T) {
        if (active() && FHost.LocatorMovedByMouse) FHost.LocatorMovedByMouse(T->Locator(), T->LocatorHeldByMouse());
      };
      timeline->EvMausChangeLocatorAndClickRight = [this, active](TMehrSpurControl*) {
        if (active() && FHost.LocatorRightClicked) FHost.LocatorRightClicked();
      };
      // The sheet frees doc through its holder, so the plain pointer stays valid for as long as
      // the sheet can ask.
      sheet->OnCloseQuery = [doc](TDateiSheet*) {
        bool canClose = true;
        doc->CloseQuery(canClose);
        return canClose;
      };
      timeline->SetLocator(0);
      FWindow.Verbinde();
      FWindow.DisplayTitel();
      if (FHost.ProjectFileUsed) FHost.ProjectFileUsed(doc->GetProjektDateiName());
      AddToProjectHistory(doc->GetProjektDateiName());
      // Set last, so an exception in any step above counts as a failure and closes the tab, even
      // when the load itself had succeeded.
      opened = true;
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormMehrspurEditor.Sheet_Open(") + FileName + QStringLiteral(") exception: ") +
        QString::fromUtf8(e.what()));
  }
  if (!opened) {
    // A failed load leaves no tab; the document goes with it and the file stays as it was.
    sheet->OnCloseQuery = nullptr;
    // An exception can come after the close query was attached, so the handler is cleared first in
    // every case; otherwise the document could ask a question or keep the failed tab open.
    FWindow.Sheet_Close(FileName);
  }
}

bool TMehrspurEditorProjekte::OpenProjectFile(const QString& FileName) {
  TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager();
  // The first flag lets the list search for a missing file, the second lets it create one.
  // OpenHistoryFile sets both, OpenRemoteFile only the first. True means that the list returned an
  // entry.
  return list && list->Get_MehrSpurProjektDatei(FileName, false, true, false) != nullptr;
}

bool TMehrspurEditorProjekte::OpenHistoryFile(const QString& FileName) {
  TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager();
  return list && list->Get_MehrSpurProjektDatei(FileName, true, true, false) != nullptr;
}

namespace {

// A curve file into the curve list; without one it is only logged.
void OpenCurveFile(const QString& FileName) {
  if (TGlobalCurveManager* curves = SubTrackCurveManager())
    curves->Get_Curve(FileName);
  else
    Log(QStringLiteral("No curve list to open [") + FileName + QStringLiteral("]"));
}

// Wave files go to the wave editor (with their exact path), else into the shared wave-file list.
void OpenWaveFile(const QString& FileName) {
  if (!ShowWaveFileInEditor(FileName))
    Log(QStringLiteral("Wave-file could not be opened [") + FileName + QStringLiteral("]"));
}

}  // namespace

// True means that the text was recognised as one of the three kinds, not that the file was opened:
// a project text returns true even without a project list.
bool TMehrspurEditorProjekte::OpenRemoteFile(const QString& Text) {
  if (IsProjectFile(Text, true)) {
    if (TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager())
      list->Get_MehrSpurProjektDatei(Text, true, false, false);
    return true;
  }
  if (IsCurveFile(Text)) {
    OpenCurveFile(Text);
    return true;
  }
  if (IsWaveFile(Text)) {
    OpenWaveFile(Text);
    return true;
  }
  return false;
}

bool TMehrspurEditorProjekte::IsOpenableFile(const QString& aFileName) {
  return QFileInfo(aFileName).isFile() &&
         (IsProjectFile(aFileName, true) || IsWaveFile(aFileName) || IsCurveFile(aFileName));
}

void TMehrspurEditorProjekte::DropFiles(const QStringList& FileNames, const QPoint& GlobalPos) {
  if (FileNames.isEmpty()) return;
  // One file of another kind sends the whole drop to the track: two projects and a text file open
  // nothing and go on as three URLs.
  const bool openable = std::all_of(FileNames.begin(), FileNames.end(), &IsOpenableFile);
  if (openable) {
    bool project = false;
    for (const QString& f : FileNames) {
      if (IsProjectFile(f, true)) {
        project = true;
        OpenHistoryFile(f);
      } else if (IsCurveFile(f)) {
        OpenCurveFile(f);
      } else {
        OpenWaveFile(f);
      }
    }
    // Opening a project can change the active tab, so the drop ends here and is not delivered to
    // the new timeline. A drop of only wave and curve files is opened and then also offered to the
    // track below.
    if (project) return;
  }
  TMehrSpurControl* timeline = AssignedMehrSpurControl();
  TMehrSpurProjekt* doc = ActiveProjekt();
  if (!timeline || !doc || timeline->EditingLocked()) return;
  TCommandListmanager* store = doc->CommandListManager();
  try {
    // Held until the try block ends, so the track handles the drop with the store access in place;
    // without access the drop is ignored.
    const TStoreAccess access(store, true);
    if (!access) return;
    QWidget* under = QApplication::widgetAt(GlobalPos);
    TCustomSpurControl* track = nullptr;
    // The widget under the point may be a child of a track, so the search climbs through the
    // parents. A point over no widget of the program leaves track null.
    for (QWidget* w = under; w && !track; w = w->parentWidget()) track = dynamic_cast<TCustomSpurControl*>(w);
    // Refuses a track outside the active timeline, because the lock and the store access were
    // checked for that timeline alone.
    if (!track || !timeline->isAncestorOf(track)) return;
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : FileNames) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    const QPoint local = track->mapFromGlobal(GlobalPos);
    track->DragDropEvent(&FWindow, &data, local.x(), local.y());
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormMehrspurEditor.ProcessDroppedFiles() exception: ") + QString::fromUtf8(e.what()));
  }
}

QString TMehrspurEditorProjekte::ActiveFileName() const {
  TMehrSpurProjekt* doc = ActiveProjekt();
  return doc ? doc->GetProjektDateiName() : QString();
}

bool TMehrspurEditorProjekte::RenameActiveProject(const QString& NewName) {
  TMehrSpurProjekt* doc = ActiveProjekt();
  return doc && doc->RenameProjekt(NewName);
}

void TMehrspurEditorProjekte::ResetActiveUndo() {
  TMehrSpurProjekt* doc = ActiveProjekt();
  if (!doc || !doc->UndoManager()) return;
  doc->UndoManager()->Reset();
  // The LAN group's clients replay undo steps: theirs no longer match, so they take the project anew.
  if (GetEdition() == TEdition::Server) LANGroupHook().Send_CloseProject(doc->GetProjektDateiName());
}

bool TMehrspurEditorProjekte::SaveActiveProject() {
  TMehrSpurProjekt* doc = ActiveProjekt();
  TMehrSpurControl* timeline = AssignedMehrSpurControl();
  if (!doc || !timeline || IsSystemBusy()) return false;
  const bool saved = doc->SaveProjekt(timeline);
  FWindow.DisplayTitel();
  if (saved && FHost.ProjectFileUsed) FHost.ProjectFileUsed(doc->GetProjektDateiName());
  return saved;
}

// ---- the project list's services ----

bool TMehrspurEditorProjekte::IsMainWindowVisible() { return FHost.MainWindowVisible && FHost.MainWindowVisible(); }
bool TMehrspurEditorProjekte::ForcedExitPending() { return FHost.ForcedExitPending && FHost.ForcedExitPending(); }
bool TMehrspurEditorProjekte::IsModalLoopActive() { return ::IsModalLoopActive(); }

void TMehrspurEditorProjekte::CloseSheetOfFile(const QString& FileName) { FWindow.Sheet_Close(FileName); }

bool TMehrspurEditorProjekte::CloseProjectOfFile(const QString& FileName) {
  // Close_ActiveSheet works on whichever tab is active, so it may run only after the selection has
  // succeeded; otherwise another project would be closed.
  return FWindow.SelectDatei(FileName) && FWindow.Close_ActiveSheet();
}

bool TMehrspurEditorProjekte::Rename_Sheet(TMehrSpurProjekt* Projekt, const QString& NewName) {
  for (int i = 0; i < FWindow.PageControl_Dateien->count(); ++i) {
    auto* sheet = qobject_cast<TDateiSheet*>(FWindow.PageControl_Dateien->widget(i));
    // The tab is matched by document, not by name; the sheet's own FileName then tells the window
    // which tab to rename.
    if (sheet && ProjektOfSheet(sheet) == Projekt) return FWindow.Rename_Sheet(sheet->FileName(), NewName);
  }
  return false;
}

bool TMehrspurEditorProjekte::SelectDatei(const QString& FileName) { return FWindow.SelectDatei(FileName); }

// ---- history ----

void TMehrspurEditorProjekte::AddToProjectHistory(const QString& FileName) {
  if (FileName.isEmpty()) return;
  // The old entry, whatever its case, goes before the limit is applied, so a repeated name costs
  // no other one: of 10 names 9 remain, nothing is dropped and the name moves to the end. A new
  // name at 10 pushes out the oldest.
  FProjectHistoryList.removeIf([&](const QString& s) { return s.compare(FileName, Qt::CaseInsensitive) == 0; });
  while (FProjectHistoryList.size() >= kHistoryMax) FProjectHistoryList.removeFirst();
  FProjectHistoryList << FileName;
  if (FHost.HistoryChanged) FHost.HistoryChanged();
}

// Feeds the entries through AddToProjectHistory in stored order, so the oldest stays first, empty
// ones are skipped, and of 12 different names the last 10 remain. HistoryChanged runs once for
// each entry taken.
void TMehrspurEditorProjekte::ReadProjectHistory() {
  const int count = GlobalSettings_ReadInteger(kHistorySection, QStringLiteral("Count"), 0);
  for (int i = 0; i < count; ++i)
    AddToProjectHistory(GlobalSettings_ReadString(kHistorySection, QStringLiteral("Entry_") + QString::number(i),
                                                  QString()));
}

void TMehrspurEditorProjekte::WriteProjectHistory() const {
  // Entries with a higher index, left from a longer list, are not cleared here; the new Count
  // keeps them from being read.
  GlobalSettings_WriteInteger(kHistorySection, QStringLiteral("Count"), static_cast<int>(FProjectHistoryList.size()));
  for (qsizetype i = 0; i < FProjectHistoryList.size(); ++i)
    GlobalSettings_WriteString(kHistorySection, QStringLiteral("Entry_") + QString::number(i),
                               FProjectHistoryList[i]);
}
