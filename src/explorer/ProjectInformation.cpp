/*
 * Fills a two-tab page from a project's command store and copies the listed files into a chosen
 * folder. Fill makes one walk over the command lists for the grid and another over the chain of
 * unique commands for the file list, each under its own TStoreAccess. The file memo is then the
 * source of the copy: CopyProject splits its text back into names, CopyProjectFiles turns them
 * into a job for CopyProjectWithFiles, and TExplorerCopyHost answers the questions that come up.
 * Fill therefore has to run before CopyProject, which doesn't consult the project itself.
 */
#include "explorer/ProjectInformation.h"

#include "core/CachedFile_Manager.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "project/ProjectCopy.h"
#include "ui/ORVDialogMessage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

namespace {

const QString kCopyTag = QStringLiteral("Copy project function");
constexpr int32_t kTimeOut = 20000;

void CopyLog(const QString& Text) { LogEntry(Text, true, false, kCopyTag); }

// Every box of this page goes through here, so none of them is opened without the time limit.
int32_t Ask(const QString& Text, const QString& Caption, int32_t Flags) {
  return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, kTimeOut);
}

QString InfoText(const QString& FileName, TByHandleFileInformation& Infos) {
  ReadByHandleFileInfos(FileName, Infos);
  // The high half is widened to 64 bits before the shift; shifting a 32-bit value by 32 would be
  // undefined. High 1 and low 5 give 4294967301 bytes.
  const int64_t size = int64_t((uint64_t(Infos.nFileSizeHigh) << 32) | Infos.nFileSizeLow);
  return QStringLiteral("Size: ") + QString::number(size) + QStringLiteral(" bytes.") + QStringLiteral("   (Created: ") +
         TCachedFileInfos::FileTimeToString(Infos.ftCreationTime) + QStringLiteral("   Modified: ") +
         TCachedFileInfos::FileTimeToString(Infos.ftLastWriteTime) + QLatin1Char(')');
}

}  // namespace

std::vector<TCommandSummaryRow> CommandSummary(TCommandListmanager* Store) {
  std::vector<TCommandSummaryRow> rows;
  // Held until the function returns, so the lists can't be walked without access. If access is not
  // granted, the result is empty, just as for a store without commands.
  TStoreAccess access(Store, false);
  if (!access) return rows;
  TCommandListSearchStruct search;
  for (TCommandList* l = Store->FindFirstCommandList(search); l; l = Store->FindNextCommandList(search)) {
    // The class pointer is dereferenced for the row below, so a list without a class has to be
    // skipped here along with the empty ones.
    if (l->CommandCount() <= 0 || !l->CommandClass()) continue;
    rows.push_back({l->CommandCount(), l->CommandClass()->CommandName(),
                    QStringLiteral("on ") + l->CommandClass()->CommandSpurTypInfo(), l->CommandAddress()});
  }
  return rows;
}

QStringList ProjectFileList(TMehrSpurProjekt* Projekt) {
  return Projekt ? ProjectFileList(Projekt->GetProjektDateiName(), Projekt->CommandListManager()) : QStringList();
}

QStringList ProjectFileList(const QString& ProjectFileName, TCommandListmanager* store) {
  // Names that differ only in letter case are different files here unless they name the same
  // one; the list is sorted without regard to case.
  std::map<std::pair<QString, QString>, QString> sorted;  // (case-folded, file) -> the first spelling met
  // The key pairs the case-folded name with the resolved file. Two spellings of one existing file
  // share a key, and emplace keeps the first; "/p/A.wav" and "/p/a.wav" as two separate files get
  // different keys and both stay. A missing file has no canonical path, so its own spelling stands
  // in and differently cased names remain apart. Since the folded name is part of the key, one
  // file reached through two different paths is listed twice.
  const auto add = [&sorted](const QString& Name) {
    const QString canonical = QFileInfo(Name).canonicalFilePath();
    sorted.emplace(std::pair{Name.toCaseFolded(), canonical.isEmpty() ? Name : canonical}, Name);
  };
  // Added first, so its spelling wins if a command also uses the project file.
  add(ProjectFileName);
  if (store) {
    TStoreAccess access(store, false);
    // Without access the list holds just the project file.
    if (access) {
      TCustomCommand* head = store->BaseUniqueCommand();
      for (TCustomCommand* c = head; c; c = c->NextUniqueCommandPtr()) {
        QStringList used;
        c->UsedFileNamesToStringList(used);
        for (const QString& f : used) add(f);
        // Tested after the command's files were added, so a ring is visited exactly once and an
        // open chain ends at the null pointer. A ring of one command stops after its first pass.
        if (c->NextUniqueCommandPtr() == head) break;  // the chain may close into a ring
      }
    }
  }
  QStringList out;
  for (const auto& [key, name] : sorted)
    if (!name.isEmpty()) out << name;
  return out;
}

bool RelativeFolderOf(const QString& FileName, QString& Folder) { return ProjectCopyTargetFolder(FileName, QString(), Folder); }

namespace {

// The project copy's questions as timed boxes; an unanswered one keeps what is there.
class TExplorerCopyHost final : public IProjectCopyHost {
 public:
  bool OverwriteFile(const QString& Destination, const QString& Source) override {
    TByHandleFileInformation src, dst;
    const QString question = QStringLiteral("Overwrite\r\n\r\n") + Destination + QStringLiteral("\r\n") +
                             InfoText(Destination, dst) + QStringLiteral("\r\n\r\nwith\r\n\r\n") + Source +
                             QStringLiteral("\r\n") + InfoText(Source, src) +
                             QStringLiteral("\r\n\r\n? (YES overwrites existing file, NO keeps it)");
    // The second button, No, is the default, and any answer other than IDYES keeps the existing
    // file.
    return Ask(question, QStringLiteral("File already exists"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }
  bool ContinueAfterError(const QString& Destination) override {
    // The box only informs; its answer is ignored and the copy is always told not to go on.
    Ask(QStringLiteral("Could not copy to\r\n") + Destination, QStringLiteral("Copy failed"), MB_OK);
    return false;
  }
  void Log(const QString& Line) override { CopyLog(Line); }
};

}  // namespace

TCopyProjectResult CopyProjectFiles(const QStringList& Files, const QString& Destination) {
  // cleanPath drops a trailing slash, so "/out" and "/out/" both become "/out/" and a file name
  // can be appended directly.
  const QString d = QDir::cleanPath(QDir::fromNativeSeparators(Destination)) + QLatin1Char('/');
  std::vector<TProjectCopyFile> files;
  QString project;
  for (const QString& f : Files) {
    files.push_back({f});
    // The first file with the project ending, in any letter case, is taken as the project; later
    // ones are copied as ordinary files. The project also stays in the file list.
    if (project.isEmpty() && ExtractFileExtEx(f).compare(EditionProjectFileType.Ending, Qt::CaseInsensitive) == 0)
      project = QDir::cleanPath(QDir::fromNativeSeparators(f));
  }
  // The project file keeps its name in the destination folder.
  TProjectCopyOptions options;
  // With "/shows/demo" as the project and "/out/" as the folder this is "/out/demo". A list
  // without a project file falls back to the name "project".
  options.DestinationProject = d + (project.isEmpty() ? QStringLiteral("project") : QFileInfo(project).fileName());
  options.OverwriteAll = false;
  options.IgnoreErrors = false;
  options.SkipIdentical = true;
  TExplorerCopyHost host;
  const TProjectCopyResult copy = CopyProjectWithFiles(files, project, options, host);
  TCopyProjectResult result;
  // Kept files count as copied: 3 copied and 2 kept are reported as 5.
  result.Copied = copy.Copied + int32_t(copy.Kept.size());
  result.Failed = copy.Failed;
  // The caller sees a cancelled copy as stopped too, while the messages below still tell the two
  // apart.
  result.Stopped = copy.Stopped || copy.Canceled;
  if (copy.Stopped) {
    Ask(QStringLiteral("Could not create directory\r\n") + copy.StoppedAt, QStringLiteral("Create directory failed"), MB_OK);
    return result;
  }
  // Failures are listed even after a cancel. A cancel without failures shows nothing here, so the
  // success message appears only when the whole list was worked through.
  if (!result.Failed.isEmpty())
    Ask(QStringLiteral("These files were not copied:\r\n") + result.Failed.join(QStringLiteral("\r\n")),
        QStringLiteral("Copy failed"), MB_OK | MB_ICONWARNING);
  else if (!copy.Canceled)
    Ask(QStringLiteral("Files were copied succesfully!"), QStringLiteral("Finished copying files"),
        MB_OK | MB_ICONASTERISK);
  return result;
}

TFrame_ProjectInformation::TFrame_ProjectInformation(QWidget* AOwner) : QWidget(AOwner) {
  setObjectName(QStringLiteral("Frame_ProjectInformation"));
  auto* v = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setToolTip(
      QStringLiteral("Shows a list of all commands in this project (including commands of non-visible tracks)"));
  v->addWidget(PageControl);
  // One file per line; read-only matters because CopyProject takes its list from this text.
  Memo_Files = new QPlainTextEdit(PageControl);
  Memo_Files->setObjectName(QStringLiteral("Memo_Files"));
  Memo_Files->setReadOnly(true);
  Memo_Files->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_Files->setToolTip(QStringLiteral("Shows a list of all files used in this project"));
  Memo_Files->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo_Files, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy project..."), this, [this] { CopyProject(); });
    menu.exec(Memo_Files->mapToGlobal(At));
  });
  PageControl->addTab(Memo_Files, QStringLiteral("Files"));
  StringGrid_Commands = new QTableWidget(0, 4, PageControl);
  StringGrid_Commands->setObjectName(QStringLiteral("StringGrid_Commands"));
  StringGrid_Commands->setHorizontalHeaderLabels(
      {QStringLiteral("Number of commands"), QStringLiteral("Command-type"), QStringLiteral("Track-type"),
       QStringLiteral("Address")});
  StringGrid_Commands->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid_Commands->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PageControl->addTab(StringGrid_Commands, QStringLiteral("Commands"));
}

// Replaces the contents of both tabs; a null project empties them.
void TFrame_ProjectInformation::Fill(TMehrSpurProjekt* Projekt) {
  const std::vector<TCommandSummaryRow> rows =
      Projekt ? CommandSummary(Projekt->CommandListManager()) : std::vector<TCommandSummaryRow>();
  // The row count has to be set first, since setItem needs an existing row. A smaller count also
  // removes the surplus rows of the previous fill, and the table deletes items that are replaced.
  StringGrid_Commands->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const TCommandSummaryRow& r = rows[size_t(i)];
    StringGrid_Commands->setItem(i, 0, new QTableWidgetItem(QString::number(r.Count)));
    StringGrid_Commands->setItem(i, 1, new QTableWidgetItem(r.CommandType));
    StringGrid_Commands->setItem(i, 2, new QTableWidgetItem(r.TrackType));
    StringGrid_Commands->setItem(i, 3, new QTableWidgetItem(QString::number(r.Address)));
  }
  Memo_Files->setPlainText(ProjectFileList(Projekt).join(QLatin1Char('\n')));
}

void TFrame_ProjectInformation::CopyProject() {
  QFileDialog dialog(this, QStringLiteral("Select a destination directory"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString text = Memo_Files->toPlainText();
  // Reverses the newline join done in Fill, so the copy covers the files as last displayed, not
  // commands added since then. SkipEmptyParts turns an empty memo into an empty list instead of
  // one empty name.
  CopyProjectFiles(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts), dialog.selectedFiles().constFirst());
}
