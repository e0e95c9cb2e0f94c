/*
 * Shows the entries of one file cache in a sortable table and lets the user move the cache folder,
 * set its limits, update it and delete entries. AssignManager does each load: it reads the entry
 * pointers from the bound manager, hands them to the list model and fills the edits from the same
 * manager. The view works on the sort proxy, so a selected row has to be mapped back before the
 * list model can name its entry. Folder change, update and delete act on the manager first and
 * then run AssignManager with DoRefresh set, because the manager is the one already bound. Update
 * and delete share one flag, which stops either from starting inside the other.
 */
#include "main_window/CacheFileManager_Frame.h"

#include "core/CachedFile_Manager.h"
#include "core/Globale_Definitionen_Formats.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "platform/Win32_Types.h"
#include "core/Globale_Definitionen_Log.h"
#include "ui/ORVDialogMessage.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>


namespace {

const QString kTag = QStringLiteral("ORV Cache-file manager");

// Days count from 30 December 1899, with the time of day as the fraction: 0.5 adds 43,200,000 ms,
// which is noon of the base day. Zero stands for no time and gives an empty cell instead of the
// base date.
QString DaysToText(double Days) {
  if (Days == 0) return {};
  static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  return DateTimeToStrProgram(base.addMSecs(qint64(Days * 86'400'000.0)));
}

// Also true while the project tabs do not exist yet, so a missing tab window does not block
// deleting.
bool NoProjectOpen() {
  TMehrspurEditorProjekte* tabs = TMehrspurEditorProjekte::Current();
  return !tabs || !tabs->ActiveProjekt();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// list model

void TCacheFileListModel::SetEntries(std::vector<TCachedFileInfos*> Entries, const QString& CacheFolder) {
  // The model keeps plain pointers and does not own the entries. The reset makes attached views
  // drop their old indexes and selection, which would otherwise refer to rows of the previous
  // list.
  beginResetModel();
  FEntries = std::move(Entries);
  // cleanPath drops a trailing separator, "D:/Cache/" becoming "D:/Cache". InCacheFolder compares
  // with absolutePath(), which has none either, so the two forms can match.
  FCacheFolder = QDir::cleanPath(CacheFolder);
  endResetModel();
}

// An entry counts as inside when it says so itself or when its file lies directly in the folder; a
// file in a subfolder does not pass the path comparison.
bool TCacheFileListModel::InCacheFolder(const TCachedFileInfos& E) const {
  return E.File_IsCachedFile() || QFileInfo(E.FileName()).absolutePath().compare(FCacheFolder, Qt::CaseInsensitive) == 0;
}

QVariant TCacheFileListModel::data(const QModelIndex& Index, int Role) const {
  const TCachedFileInfos* e = Entry(Index.row());
  if (!e) return {};
  const int c = Index.column();
  if (Role == Qt::TextAlignmentRole) return c == 2 || c == 3 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
  // The raw numbers leave here. Columns 4 to 6 have none, so they fall through to the display
  // texts below and UserRole gets a usable value in every column.
  if (Role == Qt::UserRole) {
    switch (c) {
      case 0: return e->LastAccess();
      case 1: return e->LastUpdate();
      case 2: return e->NumAccess();
      case 3: return qlonglong(e->File_Size());
      default: break;
    }
  }
  if (Role != Qt::DisplayRole && Role != Qt::UserRole) return {};
  switch (c) {
    case 0: return DaysToText(e->LastAccess());
    case 1: return DaysToText(e->LastUpdate());
    case 2: return QString::number(e->NumAccess());
    // Whole kilobytes, rounded down: 1536 bytes show as "1 KB" and 1023 as "0 KB". Sorting uses
    // the byte count from UserRole, so the rounding does not affect it.
    case 3: return QString::number(e->File_Size() / 1024) + QStringLiteral(" KB");
    case 4: return e->Description().isEmpty() ? QStringLiteral("File infos") : e->Description();
    // A file outside the cache folder gets "-" here, and the last column then shows its own path
    // in place of a source file.
    case 5: return InCacheFolder(*e) ? e->FileNameWithoutPath() : QStringLiteral("-");
    case 6: return InCacheFolder(*e) ? e->SourceFileName() : e->FileName();
    default: return {};
  }
}

QVariant TCacheFileListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Section < 0 || Section >= FHeaders.size()) return {};
  if (Role == Qt::DisplayRole) return FHeaders[Section];
  if (Role == Qt::ToolTipRole) {
    // Indexed by the section already checked against FHeaders, so this table needs one hint per
    // header title; a new column has to be added to both, to columnCount and to the width table of
    // the frame.
    static const char* const hints[7] = {
        "When was this file accessed the last time (Oldest entries are deleted first if cache becomes too big)",
        "When was the cache-file created/updated the last time", "How often this file was accessed",
        "Size of the cache-file (Not the source-file)", "Name of the cache-file", "", "The source file, which is cached"};
    return QString::fromLatin1(hints[Section]);
  }
  return {};
}

void TCacheFileListModel::SetHeaderText(int Section, const QString& Text) {
  if (Section < 0 || Section >= FHeaders.size()) return;
  FHeaders[Section] = Text;
  // Without this signal an attached header would keep painting the old title.
  Q_EMIT headerDataChanged(Qt::Horizontal, Section, Section);
}

bool TCacheFileSortModel::lessThan(const QModelIndex& Left, const QModelIndex& Right) const {
  const int c = Left.column();
  // Files of 1100 and 1900 bytes both read "1 KB", and as text "10" would come before "9"; the raw
  // values keep both cases in order.
  if (c == 2 || c == 3)
    return Left.data(Qt::UserRole).toLongLong() < Right.data(Qt::UserRole).toLongLong();
  return Left.data(Qt::DisplayRole).toString().compare(Right.data(Qt::DisplayRole).toString(), Qt::CaseInsensitive) < 0;
}

// ---------------------------------------------------------------------------------------
// frame

TFrame_CacheFileManager::TFrame_CacheFileManager(QWidget* AOwner) : QWidget(AOwner) {
  setObjectName(QStringLiteral("Frame_CacheFileManager"));
  auto* v = new QVBoxLayout(this);
  auto* location = new QGroupBox(QStringLiteral("Cache location"), this);
  location->setObjectName(QStringLiteral("GroupBox_Caching_ExplorerViewer"));
  auto* ll = new QHBoxLayout(location);
  Edit_CacheLocation = new QLineEdit(location);
  Edit_CacheLocation->setToolTip(QStringLiteral("Enter the new location for files to cache"));
  Button_CacheLocation_Browse = new QPushButton(QStringLiteral("..."), location);
  Button_CacheLocation_Browse->setToolTip(QStringLiteral("Browse to the new location"));
  ll->addWidget(Edit_CacheLocation, 1);
  ll->addWidget(Button_CacheLocation_Browse);
  v->addWidget(location);
  // editingFinished comes on Return and on loss of focus, but not from setText, so filling the
  // edit in AssignManager does not start a folder change.
  connect(Edit_CacheLocation, &QLineEdit::editingFinished, this, [this] { Edit_CacheLocationExit(); });
  connect(Button_CacheLocation_Browse, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(this, QString(), Edit_CacheLocation->text());
    // The dialog picks files, not folders. A made-up name is preselected so that it can be
    // accepted in any folder, and only the path of the result is used.
    dialog.selectFile(QStringLiteral("- not important -"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The added separator matters: Edit_CacheLocationExit cuts the text after the last one, so
    // without it the chosen folder itself would be lost. The call follows by hand because setText
    // raises no editingFinished.
    Edit_CacheLocation->setText(QFileInfo(dialog.selectedFiles().first()).absolutePath() + QLatin1Char('/'));
    Edit_CacheLocationExit();
  });

  auto* settings = new QGroupBox(this);
  settings->setObjectName(QStringLiteral("GroupBox_CacheSettings"));
  auto* sf = new QFormLayout(settings);
  LabeledEdit_FreeOnLocation = new QLineEdit(settings);
  LabeledEdit_FreeOnLocation->setReadOnly(true);
  LabeledEdit_CacheUsed = new QLineEdit(settings);
  LabeledEdit_CacheUsed->setReadOnly(true);
  sf->addRow(QStringLiteral("Free space:"), LabeledEdit_FreeOnLocation);
  sf->addRow(QStringLiteral("Used cache:"), LabeledEdit_CacheUsed);
  SpinEdit_MaxCacheSizeMB = new QSpinBox(settings);
  // The upper ends of this range and of the one for the free space are repeated as caps in
  // AssignManager; change them together.
  SpinEdit_MaxCacheSizeMB->setRange(0, 1'000'000'000);
  SpinEdit_MaxCacheSizeMB->setSingleStep(100);
  SpinEdit_MaxCacheSizeMB->setToolTip(QStringLiteral("Set the maximum cache-size"));
  SpinEdit_KeepFreeOnLocation = new QSpinBox(settings);
  SpinEdit_KeepFreeOnLocation->setRange(0, 1'000'000);
  SpinEdit_KeepFreeOnLocation->setSingleStep(100);
  SpinEdit_KeepFreeOnLocation->setToolTip(QStringLiteral("Set the size of free space to keep on location"));
  sf->addRow(QStringLiteral("Maximum (MB)"), SpinEdit_MaxCacheSizeMB);
  sf->addRow(QStringLiteral("Keep free (MB)"), SpinEdit_KeepFreeOnLocation);
  Button_UpdateCache = new QPushButton(QStringLiteral("Update"), settings);
  Button_UpdateCache->setToolTip(QStringLiteral("Update all cache-entrys"));
  sf->addRow(Button_UpdateCache);
  v->addWidget(settings);
  // Bound to editingFinished and not to valueChanged, so the values AssignManager sets are not
  // written back to the manager, and a number half typed is not taken as a limit.
  connect(SpinEdit_MaxCacheSizeMB, &QSpinBox::editingFinished, this, [this] {
    if (FCachedFileAccessManager) FCachedFileAccessManager->SetMaxMBytesToStore(SpinEdit_MaxCacheSizeMB->value());
  });
  connect(SpinEdit_KeepFreeOnLocation, &QSpinBox::editingFinished, this, [this] {
    if (FCachedFileAccessManager) FCachedFileAccessManager->SetMinMBytesToKeepFree(SpinEdit_KeepFreeOnLocation->value());
  });
  connect(Button_UpdateCache, &QPushButton::clicked, this, [this] { Button_UpdateCacheClick(); });

  GroupBox_CachedFiles = new QGroupBox(QStringLiteral("Cached files"), this);
  auto* gl = new QVBoxLayout(GroupBox_CachedFiles);
  ListModel = new TCacheFileListModel(this);
  SortModel = new TCacheFileSortModel(this);
  SortModel->setSourceModel(ListModel);
  VirtualStringTree_CachedFiles = new QTreeView(GroupBox_CachedFiles);
  VirtualStringTree_CachedFiles->setRootIsDecorated(false);
  VirtualStringTree_CachedFiles->setUniformRowHeights(true);
  VirtualStringTree_CachedFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VirtualStringTree_CachedFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  VirtualStringTree_CachedFiles->setModel(SortModel);
  const int widths[7] = {120, 120, 40, 70, 120, 300, 300};
  // Widths can be set only once the model is attached, since the header has no sections before
  // that.
  for (int i = 0; i < 7; ++i) VirtualStringTree_CachedFiles->setColumnWidth(i, widths[i]);
  // The view's own click sorting stays off. The header is made clickable and shows the indicator,
  // while the order changes on a double click through HeaderDoubleClicked.
  VirtualStringTree_CachedFiles->header()->setSectionsClickable(true);
  VirtualStringTree_CachedFiles->header()->setSortIndicatorShown(true);
  connect(VirtualStringTree_CachedFiles->header(), &QHeaderView::sectionDoubleClicked, this,
          [this](int s) { HeaderDoubleClicked(s); });
  gl->addWidget(VirtualStringTree_CachedFiles);
  v->addWidget(GroupBox_CachedFiles, 1);

  PopupMenu_FileList = new QMenu(this);
  MI_DeleteselectedItems = PopupMenu_FileList->addAction(QStringLiteral("Delete"));
  MI_DeleteselectedItems->setToolTip(QStringLiteral("Delete selected files"));
  connect(MI_DeleteselectedItems, &QAction::triggered, this, [this] { MI_DeleteselectedItemsClick(); });
  connect(PopupMenu_FileList, &QMenu::aboutToShow, this, [this] { UpdatePopup(); });
  VirtualStringTree_CachedFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VirtualStringTree_CachedFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    // A scroll area reports the menu position in viewport coordinates, so the viewport has to do
    // the mapping; the view itself would be off by the header's height.
    PopupMenu_FileList->popup(VirtualStringTree_CachedFiles->viewport()->mapToGlobal(At));
  });
  // Nothing can be used until AssignManager binds a manager.
  setEnabled(false);
}

// Double-clicking column 3 sorts it ascending, again descending, and a third time ascending.
// Moving to another column starts ascending, as does the first double click, when the proxy has no
// sort column yet.
void TFrame_CacheFileManager::HeaderDoubleClicked(int Section) {
  const int current = SortModel->sortColumn();
  const Qt::SortOrder order = current == Section && SortModel->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                                  : Qt::AscendingOrder;
  VirtualStringTree_CachedFiles->sortByColumn(Section, order);
}

// Null unbinds: the list is emptied, the frame disabled and the size fields keep their last texts.
// Otherwise the whole list is read anew, so callers that changed the cache must pass DoRefresh as
// true.
void TFrame_CacheFileManager::AssignManager(TCachedFileAccessManager* Manager, bool DoRefresh) {
  if (Manager == FCachedFileAccessManager && !DoRefresh) return;
  FCachedFileAccessManager = Manager;
  Edit_CacheLocation->clear();
  if (!Manager) {
    ListModel->SetEntries({}, {});
    setEnabled(false);
    return;
  }
  setEnabled(true);
  const QString folder = Manager->CacheLocation();
  Edit_CacheLocation->setText(folder);
  std::vector<TCachedFileInfos*> entries;
  // Held while the count and the entries are read, so that both belong to the same state, and
  // released before the model and the widgets are filled.
  TCachedFileAccess access(*Manager);
  const int32_t count = Manager->FileInfosCount();
  // A negative count would turn into a huge size_t; it is taken as zero, and the loop then does
  // not run.
  entries.reserve(size_t(std::max(count, 0)));
  // The progress line's fixed parts are made once: on a large cache they cost more than the list.
  const QString head = QStringLiteral("Reading cache-list: ") + Manager->CacheFilePrefix() + QStringLiteral(" (");
  const QString tail = QStringLiteral(" of ") + QString::number(count) + QStringLiteral(" entries)");
  QString line;
  for (int32_t i = 0; i < count; ++i) {
    if (TCachedFileInfos* e = Manager->GetFileInfos_ByIndex(i)) entries.push_back(e);
    // Progress is logged for the first entry, every tenth and the last: 25 entries give lines for
    // 1, 10, 20 and 25. The 11 spare characters cover the ten digits of the largest 32-bit number.
    if (i == 0 || (i + 1) % 10 == 0 || i == count - 1) {
      line.reserve(head.size() + tail.size() + 11);
      line.append(head).append(QString::number(i + 1)).append(tail);
      LogEntry(line, false, false, kTag);
      line.clear();
    }
  }
  access.Release();
  LogEntry(QStringLiteral("Reading cache-list OK"), false, false, kTag);
  ListModel->SetEntries(std::move(entries), folder);
  GroupBox_CachedFiles->setTitle(QStringLiteral("Cached files (") + QString::number(count) + QLatin1Char(')'));
  LabeledEdit_FreeOnLocation->setText(TCachedFileAccessManager::BytesToInfoStr(Manager->FreeBytes_Location()));
  LabeledEdit_FreeOnLocation->setToolTip(Manager->FreeSpace_AllDrivesInfo());
  LabeledEdit_CacheUsed->setText(TCachedFileAccessManager::BytesToInfoStr(Manager->CachedBytes_Total()));
  // The limits are capped while still 64-bit; narrowing to int first could wrap a large value to a
  // negative one.
  SpinEdit_MaxCacheSizeMB->setValue(int(std::min<int64_t>(Manager->MaxMBytesToStore(), 1'000'000'000)));
  SpinEdit_KeepFreeOnLocation->setValue(int(std::min<int64_t>(Manager->MinMBytesToKeepFree(), 1'000'000)));
}

// "D:\Cache\a.txt" gives the folder "D:/Cache/", and a text without a separator gives none. An
// empty folder, one that differs from the current only in case, or one that cannot be made leaves
// the cache as it is and puts the old path back.
void TFrame_CacheFileManager::Edit_CacheLocationExit() {
  if (!FCachedFileAccessManager) return;
  const QString text = QDir::fromNativeSeparators(Edit_CacheLocation->text());
  const int slash = text.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash >= 0 ? text.left(slash + 1) : QString();
  const QString current = FCachedFileAccessManager->CacheLocation();
  // mkdir creates a single level, so the parent must exist already.
  if (!folder.isEmpty() && folder.compare(current, Qt::CaseInsensitive) != 0 &&
      (QDir(folder).exists() || QDir().mkdir(folder))) {
    FCachedFileAccessManager->SetCacheLocation(folder);
    AssignManager(FCachedFileAccessManager, true);
    return;
  }
  Edit_CacheLocation->setText(current);
}

void TFrame_CacheFileManager::Button_UpdateCacheClick() {
  if (Update_Rekursion) return;
  Update_Rekursion = true;
  if (FCachedFileAccessManager) {
    FCachedFileAccessManager->Update(false);
    AssignManager(FCachedFileAccessManager, true);
  }
  Update_Rekursion = false;
}

// Deleting is held back while a project is open. The menu runs this just before it shows, so the
// state is current each time.
void TFrame_CacheFileManager::UpdatePopup() {
  MI_DeleteselectedItems->setEnabled(VirtualStringTree_CachedFiles->selectionModel()->hasSelection() && NoProjectOpen());
}

void TFrame_CacheFileManager::MI_DeleteselectedItemsClick() {
  // The conditions are checked again because this can be called without the menu, and a project
  // may have been opened since it was shown.
  UpdatePopup();
  if (Update_Rekursion || !FCachedFileAccessManager || !MI_DeleteselectedItems->isEnabled()) return;
  // Set before the question, whose dialog processes events while it waits, so a second delete or
  // an update cannot start behind it.
  Update_Rekursion = true;
  if (TORVDialogWithTimeOut::MessageBox(QStringLiteral("Really delete all selected cache-files from HD and cache-list?"),
                                        QStringLiteral("Confirm delete"), MB_YESNO | MB_ICONQUESTION, 0) == IDYES) {
    // The pointers are gathered before anything is deleted, so the loop below does not depend on
    // the selection or on row numbers. The name is logged first, while the entry still exists.
    std::vector<TCachedFileInfos*> chosen;
    for (const QModelIndex& row : VirtualStringTree_CachedFiles->selectionModel()->selectedRows())
      if (TCachedFileInfos* e = ListModel->Entry(SortModel->mapToSource(row).row())) chosen.push_back(e);
    for (TCachedFileInfos* e : chosen) {
      LogEntry(QStringLiteral("Deleting cache-entry: ") + e->FileNameWithoutPath(), true, false, kTag);
      FCachedFileAccessManager->DeleteFileInfos(e, -1);
    }
    // The model still holds pointers to the deleted entries until this reload replaces them.
    AssignManager(FCachedFileAccessManager, true);
  }
  Update_Rekursion = false;
}
