/*
 * Resolves the name of a file that can't be found: first through the search paths, then by asking
 * the user in a modal window. The holder's Execute drives this: it creates a window for one
 * question, loops while the user retries and writes the accepted name back to the caller. The
 * window's buttons only set a modal result or change the edit field, which Execute reads
 * afterwards. Cancelled names and extensions are remembered in the holder while a project or macro
 * loads, so the same question is not repeated.
 */
#include "explorer/FileNotFound_DLG.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "platform/HookSlot.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/SearchPath_Manager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "ui/QMT_Components.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The function-local static is built on first use, so a hook can be set even from another file's
// static initializer.
THookSlot<TEditSearchPathHook>& EditSearchPathSlot() {
  static THookSlot<TEditSearchPathHook> slot{"EditSearchPathHook"};
  return slot;
}
// Binding this reference builds the slot during static initialization instead of at the first set
// or query.
[[maybe_unused]] THookSlot<TEditSearchPathHook>& g_EditSearchPathSlot = EditSearchPathSlot();

THookSlot<TMediaFileDialogFiltersHook>& MediaFiltersSlot() {
  static THookSlot<TMediaFileDialogFiltersHook> slot{"MediaFileDialogFilters"};
  return slot;
}
[[maybe_unused]] THookSlot<TMediaFileDialogFiltersHook>& g_MediaFiltersSlot = MediaFiltersSlot();

// A missing video or sound file is looked for among every media kind, not only its own ending.
void OfferMediaFilters(QFileDialog* Dialog, const QString& FileName) {
  // Without a media file, a hook or filters from it, the dialog keeps the filters its caller gave
  // it.
  if (!Dialog || !IsStreamingMediaFile(FileName)) return;
  const TMediaFileDialogFiltersHook hook = MediaFiltersSlot().Installed();
  const QStringList filters = hook ? hook() : QStringList();
  if (filters.isEmpty()) return;
  Dialog->setNameFilters(filters);
  Dialog->selectNameFilter(filters.constFirst());
}

const QString kLogTag = QStringLiteral("File not found dialog: ");

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// A project, a macro or the project's commands are being read.
bool TransportIsLoading() {
  IProjectTransportHook& t = ProjectTransportHook();
  return t.IsProjectLoading() || t.IsMacroLoading();
}

// A computer following a LAN-group server has nobody at it to answer: the file is not asked for.
bool NETClientIsEnabled() { return LANGroupHook().ClientIsEnabled(); }

QPushButton* AddButton(QWidget* Parent, QLayout* Layout, const QString& Caption, const QString& Hint,
                       const QString& Name) {
  auto* b = new QPushButton(Caption, Parent);
  b->setObjectName(Name);
  b->setToolTip(Hint);
  // Push buttons in a QDialog are auto-default, so Enter in the edit field could otherwise press
  // one of these extra buttons.
  b->setAutoDefault(false);
  Layout->addWidget(b);
  return b;
}

// FileName goes on by reference, and callers carry on with whatever it holds after a hit. Without
// a manager the file counts as not found.
bool SearchInSearchPaths(QString& FileName, bool AllowNETSearch) {
  if (!SearchPathManager) return false;
  return SearchPathManager->SearchFile(FileName, true, false, false, AllowNETSearch);
}

}  // namespace

// ---- the window ----

TForm_FileNotFoundDLG::TForm_FileNotFoundDLG(TFileNotFoundDLG& Holder, QWidget* AOwner)
    : TForm_DododizeDLG(AOwner), FHolder(Holder) {
  setObjectName(QStringLiteral("Form_FileNotFoundDLG"));
  setWindowTitle(QStringLiteral("File not found"));
  setMinimumWidth(500);
  auto* v = new QVBoxLayout(Panel_All_Settings);
  Label_FileName = new QLabel(Panel_All_Settings);
  Label_FileName->setObjectName(QStringLiteral("Label_FileName"));
  v->addWidget(Label_FileName);
  Edit_FileName = new QLineEdit(Panel_All_Settings);
  Edit_FileName->setObjectName(QStringLiteral("Edit_FileName"));
  v->addWidget(Edit_FileName);
  auto* row = new QHBoxLayout();
  v->addLayout(row);
  Button_OK->setText(QStringLiteral("&OK"));
  Button_OK->setToolTip(QStringLiteral("Select this file"));
  Button_CANCEL->setText(QStringLiteral("&CANCEL"));
  Button_CANCEL->setToolTip(QStringLiteral("Continue without correcting this filename"));
  Button_SelectAnotherFile =
      AddButton(Panel_All_Settings, row, QStringLiteral("Select &another file..."),
                QStringLiteral("Select another existing file with a 'Open file' dialog box"),
                QStringLiteral("Button_SelectAnotherFile"));
  Button_CancelAll = AddButton(Panel_All_Settings, row, QStringLiteral("... &All"),
                               QStringLiteral("CANCEL ALL following unfound filenames with current ending!"),
                               QStringLiteral("Button_CancelAll"));
  Button_CreateIt = AddButton(Panel_All_Settings, row, QStringLiteral("Create it"),
                              QStringLiteral("Leave this dialog and create a file with the given name"),
                              QStringLiteral("Button_CreateIt"));
  Button_Retry = AddButton(Panel_All_Settings, row, QStringLiteral("Retry"),
                           QStringLiteral("Retry searching (downloading) the file..."), QStringLiteral("Button_Retry"));
  Button_EditSearchPath = AddButton(
      Panel_All_Settings, row, QStringLiteral("Edit &Search-path..."),
      QStringLiteral("Edit the search-path list and retry searching (Opens the 'Global settings' dialog). "),
      QStringLiteral("Button_EditSearchPath"));
  // Checked once per window. As Execute builds a new window for each question, a hook set later
  // takes effect with the next one.
  Button_EditSearchPath->setEnabled(EditSearchPathSlot().Installed() != nullptr);
  // textChanged also fires for setText, so names put in by Execute, the file dialog or a retry
  // refresh the buttons as typing does.
  connect(Edit_FileName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(Button_SelectAnotherFile, &QPushButton::clicked, this, [this] { Button_SelectAnotherFileClick(); });
  connect(Button_CancelAll, &QPushButton::clicked, this, [this] { Button_CancelAllClick(); });
  connect(Button_CreateIt, &QPushButton::clicked, this, [this] { Button_CreateItClick(); });
  connect(Button_Retry, &QPushButton::clicked, this, [this] { SetModalResult(mrRetry); });
  connect(Button_EditSearchPath, &QPushButton::clicked, this, [this] { Button_EditSearchPathClick(); });
}

// OK needs an existing file, "All" needs a running load. Outside a load the cancelled extensions
// are dropped here too, because they are valid for one load only.
void TForm_FileNotFoundDLG::UpdateButtons() {
  const bool exists = FileExistsEx(Edit_FileName->text());
  Button_OK->setEnabled(exists);
  if (exists) Button_OK->setFocus();
  const bool loading = TransportIsLoading();
  Button_CancelAll->setEnabled(loading);
  if (!loading) FHolder.SetCanceled_All(false);
}

void TForm_FileNotFoundDLG::Button_SelectAnotherFileClick() {
  if (!OpenDialog) return;
  SetDisableStayOnTopUpdate(true);
  const QFileInfo current(Edit_FileName->text());
  OpenDialog->setDirectory(current.absolutePath());
  OpenDialog->selectFile(current.fileName());
  const bool chosen = OpenDialog->exec() == QDialog::Accepted && !OpenDialog->selectedFiles().isEmpty();
  // Reset before the early return below, so a cancelled file dialog doesn't leave the flag set.
  SetDisableStayOnTopUpdate(false);
  if (!chosen) return;
  const QString name = QDir::toNativeSeparators(OpenDialog->selectedFiles().constFirst());
  Log(QStringLiteral("Select another file: ") + name);
  Edit_FileName->setText(name);
  // An existing choice closes the window at once; any other name stays in the edit field for the
  // user to correct.
  if (FileExistsEx(name)) SetModalResult(mrOk);
}

void TForm_FileNotFoundDLG::Button_CancelAllClick() {
  // The holder files this under the extension Execute stored before opening the window, not under
  // that of the edited text.
  FHolder.SetCanceled_All(true);
  Log(QStringLiteral("CANCELED ALL!!!"));
  SetModalResult(mrCancel);
}

void TForm_FileNotFoundDLG::Button_CreateItClick() {
  Log(QStringLiteral("Create file: ") + Edit_FileName->text());
  // Unlike OK, this accepts a name without an existing file. Nothing is created here; the caller
  // receives the name and has to make the file.
  SetModalResult(mrOk);
}

void TForm_FileNotFoundDLG::Button_EditSearchPathClick() {
  // The settings dialog is modeless and answers nothing: this dialog stays for the retry.
  if (TEditSearchPathHook open = EditSearchPathSlot().Installed()) open();
}

void SetEditSearchPathHook(TEditSearchPathHook Hook) { EditSearchPathSlot().Set(Hook); }
void SetMediaFileDialogFiltersHook(TMediaFileDialogFiltersHook Hook) { MediaFiltersSlot().Set(Hook); }

// ---- the holder ----

bool TFileNotFoundDLG::ContainsText(const QStringList& List, const QString& Text) {
  return List.contains(Text, Qt::CaseInsensitive);
}

// The comparison ignores case: after "All" for a.wav, a missing B.WAV in the same load brings up
// no window.
bool TFileNotFoundDLG::Canceled_All() const { return ContainsText(FCanceled_All_FileTypesList, FCurrentFileExt); }

// True adds the current extension once; false forgets all extensions, not just the current one.
void TFileNotFoundDLG::SetCanceled_All(bool Value) {
  if (!Value) {
    FCanceled_All_FileTypesList.clear();
    return;
  }
  if (!ContainsText(FCanceled_All_FileTypesList, FCurrentFileExt)) FCanceled_All_FileTypesList << FCurrentFileExt;
}

// Returns true when AFileName can be used; it may then hold a different name than the one passed
// in. An empty name, or a call while the window is already open, gives false at once. Open_DLG
// stays the caller's and may be null, in which case selecting another file does nothing.
bool TFileNotFoundDLG::Execute(QString& AFileName, QFileDialog* Open_DLG, bool CanCreateFile, bool SearchTheFile,
                               bool ShowSearchDialog, bool /*AllowCanceled_All*/, bool AllowNETSearch) {
  if (Form_FileNotFoundDLG || AFileName.isEmpty()) return false;
  // Network paths are accepted without checking that the file exists.
  if (IsNetworkPath(AFileName)) return true;
  if (FileExistsEx(AFileName)) return true;
  if (TransportIsLoading()) {
    // A name cancelled earlier in this load fails at once, without another search or question.
    if (ContainsText(FCanceledFilesList, AFileName)) return false;
  } else {
    // Both lists belong to one load; an extension cancelled then is asked for again after it.
    FCanceledFilesList.clear();
    FCanceled_All_FileTypesList.clear();
  }
  if (SearchTheFile && SearchInSearchPaths(AFileName, AllowNETSearch)) return true;
  // Must be set before Canceled_All() below, which looks up this extension.
  FCurrentFileExt = ExtractFileExtEx(AFileName);
  bool result = false;
  if (ShowSearchDialog && !Canceled_All() && !ProjectTransportHook().IsMacroLoading() && !NETClientIsEnabled()) {
    QWidget* owner = QApplication::activeWindow();
    // The unique_ptr deletes the window when this block ends, rather than leaving it to the owner
    // widget. The guard declared after it is destroyed first, so the member is null before the
    // window goes.
    auto owned = std::make_unique<TForm_FileNotFoundDLG>(*this, owner);
    Form_FileNotFoundDLG = owned.get();
    // The window goes on every way out, so a later call is not taken for a nested one.
    struct TForget {
      TForm_FileNotFoundDLG*& Form;
      ~TForget() { Form = nullptr; }
    } forget{Form_FileNotFoundDLG};
    TForm_FileNotFoundDLG& form = *owned;
    form.Label_FileName->setText(AFileName);
    form.Edit_FileName->setText(AFileName);
    form.OpenDialog = Open_DLG;
    OfferMediaFilters(Open_DLG, AFileName);
    form.Button_CreateIt->setVisible(CanCreateFile);
    form.Button_CreateIt->setEnabled(CanCreateFile);
    int answer = mrCancel;
    try {
      TSystemBusyScope busy;
      for (;;) {
        Log(QStringLiteral("Execute for: ") + form.Edit_FileName->text());
        form.UpdateButtons();
        answer = ShowModal(form);
        // A successful search puts the found name into the edit field. If the file named there now
        // exists, the retry turns into OK; otherwise the answer stays mrRetry and the window opens
        // again with the user's text kept.
        if (answer == mrRetry) {
          if (SearchPathManager) SearchPathManager->SetNext_AllowedUpdateTime(0);
          QString name = form.Edit_FileName->text();
          if (SearchInSearchPaths(name, AllowNETSearch)) form.Edit_FileName->setText(name);
          if (FileExistsEx(form.Edit_FileName->text())) answer = mrOk;
        }
        if (answer == mrOk || answer == mrCancel) break;
      }
    } catch (const std::exception& e) {
      Log(QStringLiteral("Execute exception: ") + QString::fromUtf8(e.what()));
      // A failure counts as a cancel, so the name also joins the cancelled list below.
      answer = mrCancel;
    }
    result = answer == mrOk;
    const QString edited = form.Edit_FileName->text();
    if (result) {
      // Runs before AFileName is overwritten, because the replacement needs both the old and the
      // new name.
      if (SearchTheFile && SearchPathManager) SearchPathManager->ReplaceInSessionlist(AFileName, edited);
      AFileName = edited;
      Log(QStringLiteral("OK: ") + edited);
    } else {
      // The name as requested is stored, not the edited text, since the next request in this load
      // arrives with the former.
      FCanceledFilesList << AFileName;
      Log(QStringLiteral("CANCELED: ") + edited);
    }
  }
  // For a file that may be created, an existing folder is enough: with out/new.txt missing but out
  // present, the result is true. A relative name is resolved against the current directory.
  if (!result && CanCreateFile) result = QFileInfo(AFileName).absoluteDir().exists();
  return result;
}

// Runs Execute with a temporary QFileDialog set up from Open_DLG; with a null Open_DLG no file
// dialog is offered.
bool TFileNotFoundDLG::ExecuteWithOpenDialog(QString& AFileName, TQMTOpenDialog* Open_DLG, bool CanCreateFile,
                                             bool SearchTheFile, bool ShowSearchDialog, bool AllowCanceled_All,
                                             bool AllowNETSearch) {
  QFileDialog open;
  if (Open_DLG) Open_DLG->SetUp(open);
  const bool result = Execute(AFileName, Open_DLG ? &open : nullptr, CanCreateFile, SearchTheFile, ShowSearchDialog,
                              AllowCanceled_All, AllowNETSearch);
  // The selection is copied back only if the file dialog was itself accepted. When the name came
  // from the search paths or was typed, Open_DLG keeps its FileName and only AFileName carries the
  // result.
  if (Open_DLG && result && open.result() == QDialog::Accepted && !open.selectedFiles().isEmpty())
    Open_DLG->FileName = open.selectedFiles().constFirst();
  return result;
}
