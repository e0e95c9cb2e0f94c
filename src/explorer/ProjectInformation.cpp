#include "explorer/ProjectInformation.h"

#include "core/CachedFile_Manager.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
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

int32_t Ask(const QString& Text, const QString& Caption, int32_t Flags) {
  return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, kTimeOut);
}

QString InfoText(const QString& FileName, TByHandleFileInformation& Infos) {
  ReadByHandleFileInfos(FileName, Infos);
  const int64_t size = int64_t((uint64_t(Infos.nFileSizeHigh) << 32) | Infos.nFileSizeLow);
  return QStringLiteral("Size: ") + QString::number(size) + QStringLiteral(" bytes.") + QStringLiteral("   (Created: ") +
         TCachedFileInfos::FileTimeToString(Infos.ftCreationTime) + QStringLiteral("   Modified: ") +
         TCachedFileInfos::FileTimeToString(Infos.ftLastWriteTime) + QLatin1Char(')');
}

// The copy keeps the source's time, so a later copy finds it already there.
bool CopyWithTime(const QString& Source, const QString& Target) {
  if (!QFile::copy(Source, Target)) return false;
  QFile out(Target);
  if (out.open(QIODevice::ReadWrite))
    out.setFileTime(QFileInfo(Source).lastModified(), QFileDevice::FileModificationTime);
  return true;
}

bool IsUnder(const QString& Path, const QString& Root) {
  return Path == Root || Path.startsWith(Root.endsWith(QLatin1Char('/')) ? Root : Root + QLatin1Char('/'));
}

}  // namespace

std::vector<TCommandSummaryRow> CommandSummary(TCommandListmanager* Store) {
  std::vector<TCommandSummaryRow> rows;
  TStoreAccess access(Store, false);
  if (!access) return rows;
  TCommandListSearchStruct search;
  for (TCommandList* l = Store->FindFirstCommandList(search); l; l = Store->FindNextCommandList(search)) {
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
  std::map<QString, QString> sorted;  // case-folded -> the first spelling met
  const auto add = [&sorted](const QString& Name) { sorted.emplace(Name.toCaseFolded(), Name); };
  add(ProjectFileName);
  if (store) {
    TStoreAccess access(store, false);
    if (access) {
      TCustomCommand* head = store->BaseUniqueCommand();
      for (TCustomCommand* c = head; c; c = c->NextUniqueCommandPtr()) {
        QStringList used;
        c->UsedFileNamesToStringList(used);
        for (const QString& f : used) add(f);
        if (c->NextUniqueCommandPtr() == head) break;  // the chain may close into a ring
      }
    }
  }
  QStringList out;
  for (const auto& [key, name] : sorted)
    if (!name.isEmpty()) out << name;
  return out;
}

bool RelativeFolderOf(const QString& FileName, QString& Folder) {
  QString path = QDir::fromNativeSeparators(FileName);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  Folder = slash < 0 ? QString() : path.left(slash + 1);
  if (Folder.startsWith(QLatin1String("//"))) {
    // "//host/share/" is the root of a network name.
    qsizetype at = Folder.indexOf(QLatin1Char('/'), 2);
    at = at < 0 ? -1 : Folder.indexOf(QLatin1Char('/'), at + 1);
    Folder = at < 0 ? QString() : Folder.mid(at + 1);
  } else {
    while (Folder.startsWith(QLatin1Char('/'))) Folder.remove(0, 1);
  }
  for (const QString& part : Folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    if (part == QLatin1String("..")) return false;
  return true;
}

TCopyProjectResult CopyProjectFiles(const QStringList& Files, const QString& Destination) {
  TCopyProjectResult result;
  const QString d = QDir::cleanPath(QDir::fromNativeSeparators(Destination)) + QLatin1Char('/');
  const QString canonicalD = QFileInfo(d).canonicalFilePath();
  for (const QString& file : Files) {
    const QString l = QDir::fromNativeSeparators(file);
    QString r;
    if (!RelativeFolderOf(l, r)) {
      CopyLog(QStringLiteral("Refused (leaves the destination): ") + file);
      result.Failed << file;
      continue;
    }
    const bool project = ExtractFileExtEx(l).compare(EditionProjectFileType.Ending, Qt::CaseInsensitive) == 0;
    const QString t = project ? d : d + r;
    const QString target = t + QFileInfo(l).fileName();
    // Level by level, so each created folder is logged and a failure names it.
    QString u = d;
    bool created = true;
    while (created && u.compare(t, Qt::CaseInsensitive) != 0 && u.size() < t.size()) {
      const qsizetype next = t.indexOf(QLatin1Char('/'), u.size());
      u = t.left(next < 0 ? t.size() : next + 1);
      CopyLog(QStringLiteral("Creating directory: ") + u);
      if (!QFileInfo(u).isDir() && !QDir().mkdir(u)) created = false;
    }
    if (!created || !QFileInfo(t).isDir()) {
      Ask(QStringLiteral("Could not create directory\r\n") + u, QStringLiteral("Create directory failed"), MB_OK);
      result.Stopped = true;
      return result;
    }
    // A folder inside D that links elsewhere would carry the copy outside it.
    if (canonicalD.isEmpty() || !IsUnder(QFileInfo(t).canonicalFilePath(), canonicalD)) {
      CopyLog(QStringLiteral("Refused (leaves the destination): ") + file);
      result.Failed << file;
      continue;
    }
    CopyLog(QStringLiteral("Copying file: ") + target);
    if (!QFileInfo(l).isFile() || !QFileInfo(l).isReadable()) {
      CopyLog(QStringLiteral("Source not readable: ") + file);
      result.Failed << file;
      continue;
    }
    if (CopyWithTime(l, target)) {
      ++result.Copied;
      continue;
    }
    TByHandleFileInformation src, dst;
    const QString srcInfo = InfoText(l, src);
    const QString dstInfo = InfoText(target, dst);
    if (QFileInfo::exists(target) && src.nFileSizeHigh == dst.nFileSizeHigh && src.nFileSizeLow == dst.nFileSizeLow &&
        src.ftLastWriteTime == dst.ftLastWriteTime) {
      ++result.Copied;
      continue;
    }
    if (QFileInfo::exists(target)) {
      const QString question = QStringLiteral("Overwrite\r\n\r\n") + target + QStringLiteral("\r\n") + dstInfo +
                               QStringLiteral("\r\n\r\nwith\r\n\r\n") + l + QStringLiteral("\r\n") + srcInfo +
                               QStringLiteral("\r\n\r\n? (YES overwrites existing file, NO keeps it)");
      // An unanswered question keeps the file that is there.
      if (Ask(question, QStringLiteral("File already exists"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        ++result.Copied;
        continue;
      }
      QFile::remove(target);
      if (CopyWithTime(l, target)) {
        ++result.Copied;
        continue;
      }
    }
    Ask(QStringLiteral("Could not copy\r\n") + l + QStringLiteral("\r\nto\r\n") + target, QStringLiteral("Copy failed"),
        MB_OK);
    result.Stopped = true;
    return result;
  }
  if (!result.Failed.isEmpty())
    Ask(QStringLiteral("These files were not copied:\r\n") + result.Failed.join(QStringLiteral("\r\n")),
        QStringLiteral("Copy failed"), MB_OK | MB_ICONWARNING);
  else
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

void TFrame_ProjectInformation::Fill(TMehrSpurProjekt* Projekt) {
  const std::vector<TCommandSummaryRow> rows =
      Projekt ? CommandSummary(Projekt->CommandListManager()) : std::vector<TCommandSummaryRow>();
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
  CopyProjectFiles(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts), dialog.selectedFiles().constFirst());
}
