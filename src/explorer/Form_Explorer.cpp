/*
 * Shows a file browser window: a favorites tree, a location tree and a file-type filter tree on
 * the left, a file list with status bar and preview on the right. Control handlers mostly just
 * store a wish, either a target path or a flag, and the periodic idle call carries it out while
 * the program is not busy. The first idle pass that gets through also finishes the setup: it
 * restores settings, creates the favorites folders and opens the last location. The list shows the
 * file system model through a proxy that can swap in cached thumbnails, so indexes must be mapped
 * between the two. Settings are written back when the window is about to close, and only if that
 * setup has run.
 */
#include "explorer/Form_Explorer.h"

#include "core/GlobalRegistry_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Shell.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "explorer/CachedFileInfos_Manager.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const QString kLogTag = QStringLiteral("ORV Explorer");
// Set by the constructor and cleared by the destructor; it does not own the window.
TFormExplorer* g_FormExplorer = nullptr;

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// An empty folder stays empty, since adding a slash would turn it into the root folder. "/a/b" and
// "/a/b/" both give "/a/b/", which lets folders be compared as plain strings.
QString WithSlash(const QString& Folder) {
  return Folder.isEmpty() || Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

// The program's file-type table as the explorer filters it.
TFileTypeDescrArray& FileTypeTable() { return OpenableFileTypes; }

// Group entries and entries without an ending have no file pattern and no settings key, so the
// code that filters, loads or saves types must pass over them.
bool IsContainer(const TFileTypeDescr& T) { return T.Attributes.Contains(ftaIsContainer) || T.Ending.isEmpty(); }

// Parent owns the button. It is checkable because its pressed state is the setting itself: other
// methods read it with isChecked and WriteSettings stores it.
QToolButton* SpeedButton(QWidget* Parent, QLayout* Layout, const QString& Caption, const QString& Hint,
                         const QString& Name) {
  auto* b = new QToolButton(Parent);
  b->setObjectName(Name);
  b->setText(Caption);
  b->setToolTip(Hint);
  b->setCheckable(true);
  Layout->addWidget(b);
  return b;
}

// The range goes in before the position, because a new QSlider runs from 0 to 99 and would cut a
// larger Position.
QSlider* TrackBar(QWidget* Parent, int Min, int Max, int Position, const QString& Name) {
  auto* s = new QSlider(Qt::Horizontal, Parent);
  s->setObjectName(Name);
  s->setRange(Min, Max);
  s->setValue(Position);
  return s;
}

}  // namespace

// Gives nullptr before a window is constructed and after it is destroyed, so callers must check.
TFormExplorer* FormExplorer() { return g_FormExplorer; }

// ---- thumbnails ----

QVariant TExplorerThumbnailModel::data(const QModelIndex& Index, int Role) const {
  // Only the icon of the name column is replaced, and only in thumbnail mode; every other request
  // goes through to the file system model unchanged.
  if (Role != Qt::DecorationRole || !FThumbnails || Index.column() != 0) return QIdentityProxyModel::data(Index, Role);
  auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
  TCachedFileInfosWithThumbsManager* cache = CachedFileInfosWithThumbsManager;
  const QString name = files ? files->filePath(mapToSource(Index)) : QString();
  // Folders, and files asked for while there is no cache, keep the icon of the file system model.
  if (!cache || name.isEmpty() || !QFileInfo(name).isFile()) return QIdentityProxyModel::data(Index, Role);
  const auto known = FIcons.constFind(name);
  if (known != FIcons.cend()) return known.value();
  QIcon icon;
  {
    // The access object lives until the end of this block, and the cache entry is used only within
    // it. The icon is made from the entry here, so nothing of the entry is needed afterwards.
    const TCachedFileAccess access(*cache);
    if (cache->IsUsableFile(name))
      if (TCachedFileInfosWithThumb* e = cache->GetFileInfosWithThumb(name, false))
        icon = QIcon(QPixmap::fromImage(cache->ImageListLargeThumbnails().MaskedImage(e->FThumbnailIndex)));
  }
  // A missing thumbnail is not remembered, so the next repaint asks the cache again and picks the
  // picture up once it exists. A found one is answered from FIcons until SetThumbnails empties it.
  if (icon.isNull()) return QIdentityProxyModel::data(Index, Role);
  FIcons.insert(name, icon);
  return icon;
}

// ApplyViewStyle calls this on every style or preview click. Leaving early when nothing changes
// keeps the icons already gathered; a real switch drops them and tells the views to ask for their
// icons again.
void TExplorerThumbnailModel::SetThumbnails(bool Value) {
  if (FThumbnails == Value) return;
  FThumbnails = Value;
  FIcons.clear();
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

// Builds the controls and connects them, but reads only the filter flags of the file types. The
// other settings wait for FinishInitialization, so until then the buttons and sliders show the
// defaults given here.
TFormExplorer::TFormExplorer(QWidget* AOwner) : TFormORVToolsWindow(AOwner) {
  Log(QStringLiteral("Creating Explorer..."));
  setObjectName(QStringLiteral("FormExplorer"));
  setWindowTitle(QStringLiteral("ORV-Explorer"));
  setProperty("Tag", kTag);
  g_FormExplorer = this;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("Panel_Content"));
  content->setMinimumSize(425, 200);
  scroll->setWidget(content);
  auto* v = new QVBoxLayout(content);

  // History: the two actions are there and wait for a history to go through.
  auto* back = new QAction(QStringLiteral("<--"), this);
  back->setObjectName(QStringLiteral("Action_History_Back"));
  back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  back->setToolTip(QStringLiteral("Hirtory list: Goto previous location"));
  back->setEnabled(false);
  auto* next = new QAction(QStringLiteral("-->"), this);
  next->setObjectName(QStringLiteral("Action_History_Next"));
  next->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  next->setToolTip(QStringLiteral("Hirtory list: Goto next location"));
  next->setEnabled(false);
  addAction(back);
  addAction(next);

  Splitter_Main = new QSplitter(Qt::Horizontal, content);
  v->addWidget(Splitter_Main, 1);

  Panel_Left = new QWidget(Splitter_Main);
  Panel_Left->setObjectName(QStringLiteral("Panel_Left"));
  auto* leftLayout = new QVBoxLayout(Panel_Left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  PageControl_Left = new QTabWidget(Panel_Left);
  leftLayout->addWidget(PageControl_Left);

  Splitter_Favorites = new QSplitter(Qt::Vertical, PageControl_Left);
  FavoritesModel = new QFileSystemModel(this);
  // The favorites folders hold links. With System the list also keeps links whose target no longer
  // exists.
  FavoritesModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
  JamShellTree_Favorites = new QTreeView(Splitter_Favorites);
  JamShellTree_Favorites->setObjectName(QStringLiteral("JamShellTree_Favorites"));
  JamShellTree_Favorites->setModel(FavoritesModel);
  JamShellTree_Favorites->setHeaderHidden(true);
  // The model also has columns for size, type and date; only the name is wanted in the tree.
  for (int c = 1; c < FavoritesModel->columnCount(); ++c) JamShellTree_Favorites->hideColumn(c);
  LocationModel = new QFileSystemModel(this);
  LocationModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  LocationModel->setRootPath(QString());
  auto* locationBox = new QWidget(Splitter_Favorites);
  auto* locationLayout = new QVBoxLayout(locationBox);
  locationLayout->setContentsMargins(0, 0, 0, 0);
  locationLayout->addWidget(new QLabel(QStringLiteral("Location:"), locationBox));
  JamShellTree_Location = new QTreeView(locationBox);
  JamShellTree_Location->setObjectName(QStringLiteral("JamShellTree_Location"));
  JamShellTree_Location->setModel(LocationModel);
  JamShellTree_Location->setHeaderHidden(true);
  for (int c = 1; c < LocationModel->columnCount(); ++c) JamShellTree_Location->hideColumn(c);
  locationLayout->addWidget(JamShellTree_Location);
  PageControl_Left->addTab(Splitter_Favorites, QStringLiteral("Favorites"));

  FilterTree = new QTreeWidget(PageControl_Left);
  FilterTree->setObjectName(QStringLiteral("FilterTree"));
  FilterTree->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Ending"), QStringLiteral("Linked to"),
                               QStringLiteral("Content")});
  PageControl_Left->addTab(FilterTree, QStringLiteral("Filter"));

  auto* viewstyle = new QWidget(PageControl_Left);
  auto* vs = new QVBoxLayout(viewstyle);
  vs->addWidget(new QLabel(QStringLiteral("Thumbnail spacing X"), viewstyle));
  TrackBar_SpacingX = TrackBar(viewstyle, 0, 100, 20, QStringLiteral("TrackBar_SpacingX"));
  vs->addWidget(TrackBar_SpacingX);
  vs->addWidget(new QLabel(QStringLiteral("Thumbnail spacing Y"), viewstyle));
  TrackBar_SpacingY = TrackBar(viewstyle, 0, 100, 20, QStringLiteral("TrackBar_SpacingY"));
  vs->addWidget(TrackBar_SpacingY);
  TrackBar_InfoHeight = TrackBar(viewstyle, 1, 3, 3, QStringLiteral("TrackBar_InfoHeight"));
  // Hidden from the operator, yet its value is still read at start and written at the end, so a
  // stored setting survives.
  TrackBar_InfoHeight->hide();
  vs->addWidget(TrackBar_InfoHeight);
  vs->addStretch(1);
  PageControl_Left->addTab(viewstyle, QStringLiteral("Viewstyle"));

  auto* right = new QWidget(Splitter_Main);
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout();
  rv->addLayout(bar);
  TrackBar_ThumbSize = TrackBar(right, 16, 256, 64, QStringLiteral("TrackBar_ThumbSize"));
  TrackBar_ThumbSize->setSingleStep(16);
  TrackBar_ThumbSize->setPageStep(16);
  TrackBar_ThumbSize->setToolTip(QStringLiteral("Adjust thumbnail-size"));
  bar->addWidget(TrackBar_ThumbSize, 1);
  SpeedButton_ShowFolders = SpeedButton(right, bar, QStringLiteral("Folders"), QStringLiteral("If pressed, folders are displayed"),
                                        QStringLiteral("SpeedButton_ShowFolders"));
  SpeedButton_ShowAllFiles = SpeedButton(
      right, bar, QStringLiteral("All"),
      QStringLiteral("If pressed, all files in current location are shown, not only those checked in the filter list"),
      QStringLiteral("SpeedButton_ShowAllFiles"));
  SpeedButton_ShowTabs = SpeedButton(right, bar, QStringLiteral("<--"),
                                     QStringLiteral("Show or Hide tabs containing Location, History and Filter sheets"),
                                     QStringLiteral("SpeedButton_ShowTabs"));
  SpeedButton_Viewstyle_Thumbnails = SpeedButton(right, bar, QStringLiteral("T"), QStringLiteral("Viewstyle: Thumbnails"),
                                                 QStringLiteral("SpeedButton_Viewstyle_Thumbnails"));
  SpeedButton_Viewstyle_Report = SpeedButton(right, bar, QStringLiteral("R"), QStringLiteral("Viewstyle: Report (All file-infos)"),
                                             QStringLiteral("SpeedButton_Viewstyle_Report"));
  SpeedButton_Viewstyle_List = SpeedButton(right, bar, QStringLiteral("L"), QStringLiteral("Viewstyle: List"),
                                           QStringLiteral("SpeedButton_Viewstyle_List"));
  SpeedButton_Viewstyle_Preview = SpeedButton(right, bar, QStringLiteral("P"), QStringLiteral("Show Preview area"),
                                              QStringLiteral("SpeedButton_Viewstyle_Preview"));
  SpeedButton_Viewstyle_Preview->setChecked(true);
  SpeedButton_Viewstyle_Icons = SpeedButton(right, bar, QStringLiteral("I"), QStringLiteral("Viewstyle: Icons"),
                                            QStringLiteral("SpeedButton_Viewstyle_Icons"));
  Edit_Search = new QLineEdit(right);
  Edit_Search->setObjectName(QStringLiteral("Edit_Search"));
  Edit_Search->setPlaceholderText(QStringLiteral("Search"));
  rv->addWidget(Edit_Search);
  auto* viewRow = new QSplitter(Qt::Horizontal, right);
  rv->addWidget(viewRow, 1);
  ShellModel = new QFileSystemModel(this);
  // Names that do not match the filter vanish from the list; by default the model would show them
  // greyed out.
  ShellModel->setNameFilterDisables(false);
  ShellModel->setRootPath(QString());
  JamSystemShellView_Explorer = new QListView(viewRow);
  JamSystemShellView_Explorer->setObjectName(QStringLiteral("JamSystemShellView_Explorer"));
  ThumbnailModel = new TExplorerThumbnailModel(this);
  ThumbnailModel->setSourceModel(ShellModel);
  // The view works on the proxy, so its indexes belong to ThumbnailModel. They need mapToSource
  // before ShellModel can use them and mapFromSource on the way back.
  JamSystemShellView_Explorer->setModel(ThumbnailModel);
  JamSystemShellView_Explorer->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Dragging out hands file URLs to the timeline and other programs.
  JamSystemShellView_Explorer->setDragEnabled(true);
  JamSystemShellView_Explorer->setDragDropMode(QAbstractItemView::DragOnly);
  PreviewPane = new QLabel(QStringLiteral("Preview not available"), viewRow);
  PreviewPane->setObjectName(QStringLiteral("PreviewPane"));
  auto* status = new QHBoxLayout();
  StatusPanel_Count = new QLabel(right);
  StatusPanel_Name = new QLabel(QStringLiteral("nothing selected..."), right);
  status->addWidget(StatusPanel_Count);
  status->addWidget(StatusPanel_Name, 1);
  rv->addLayout(status);
  Splitter_Main->setSizes({249, 400});

  // The model reads folders in the background, so a file in a newly opened folder can be selected
  // only after this signal.
  connect(ShellModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& Folder) { ShellViewPopulated(Folder); });
  connect(JamShellTree_Favorites, &QTreeView::clicked, this, [this] { FavoritesClicked(); });
  // This must follow setModel, which gives the tree a new selection model. The handler only moves
  // the mark in the favorites tree to the same folder; setting the current index emits no clicked
  // signal, so FavoritesClicked does not run and the shown folder stays.
  connect(JamShellTree_Location->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    JamShellTree_Favorites->clearSelection();
    const QModelIndex i = FavoritesModel->index(LocationModel->filePath(JamShellTree_Location->currentIndex()));
    if (i.isValid()) JamShellTree_Favorites->setCurrentIndex(i);
  });
  // Moving a slider sends many signals. They only raise a flag, and the next idle pass applies the
  // last values once.
  for (QSlider* s : {TrackBar_ThumbSize, TrackBar_SpacingX, TrackBar_SpacingY, TrackBar_InfoHeight})
    connect(s, &QSlider::valueChanged, this, [this] { NeedsAdjustIconSizeSettings = true; });
  // The clicked signal comes only from the operator, not from setChecked, so restoring settings
  // does not raise this flag.
  for (QToolButton* b : {SpeedButton_ShowAllFiles, SpeedButton_ShowFolders})
    connect(b, &QToolButton::clicked, this, [this] { NeedsUpdateFilterList = true; });
  for (QToolButton* b : {SpeedButton_Viewstyle_Thumbnails, SpeedButton_Viewstyle_Report, SpeedButton_Viewstyle_List,
                         SpeedButton_Viewstyle_Icons, SpeedButton_Viewstyle_Preview})
    connect(b, &QToolButton::clicked, this, [this, b] {
      // One style at a time; the preview is its own switch.
      if (b != SpeedButton_Viewstyle_Preview)
        for (QToolButton* o : {SpeedButton_Viewstyle_Thumbnails, SpeedButton_Viewstyle_Report, SpeedButton_Viewstyle_List,
                               SpeedButton_Viewstyle_Icons})
          o->setChecked(o == b);
      ApplyViewStyle();
    });
  connect(Edit_Search, &QLineEdit::textChanged, this, [this] { NeedsUpdateFilterList = true; });
  connect(FilterTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I) { FilterTreeItemChanged(I); });

  // Each type's ending is its settings key, and the table's own value is the default when nothing
  // is stored. This must come before BuildFilterTree, which takes the check marks from these
  // flags.
  for (TFileTypeDescr& t : FileTypeTable())
    if (!IsContainer(t)) t.InExplorerFilterlist = GlobalSettings_ReadBool(kSection, t.Ending, t.InExplorerFilterlist);
  Log(QStringLiteral("Creating Explorer OK"));
}

TFormExplorer::~TFormExplorer() {
  // If a second window has taken the pointer over meanwhile, it stays with that one.
  if (g_FormExplorer == this) g_FormExplorer = nullptr;
}

// Only stores the wish; IdleAction opens it once the window is visible and the program idle. Of
// several calls in between, the last one wins. Path may be a folder, or a file to be selected in
// its folder.
void TFormExplorer::OpenLocation(const QString& Path) { FNextDestination = Path; }

QString TFormExplorer::ShellViewPath() const { return FShownFolder; }

// The indexes come from the proxy and are mapped back to get full paths. Without a selection the
// list is empty.
QStringList TFormExplorer::SelectedFiles() const {
  QStringList out;
  for (const QModelIndex& i : JamSystemShellView_Explorer->selectionModel()->selectedIndexes())
    out << ShellModel->filePath(ThumbnailModel->mapToSource(i));
  return out;
}

void TFormExplorer::SetShellViewFolder(const QString& Folder) {
  ++FLocationChanges;
  // Stored cleaned and with a closing slash. IdleAction and ShellViewPopulated compare against
  // this form, so any new comparison has to normalise its side the same way.
  FShownFolder = WithSlash(QDir::cleanPath(Folder));
  // setRootPath starts reading the folder and returns its index in ShellModel, which has to be
  // mapped because the view shows the proxy.
  JamSystemShellView_Explorer->setRootIndex(ThumbnailModel->mapFromSource(ShellModel->setRootPath(FShownFolder)));
}

void TFormExplorer::SelectInShellView(const QString& File) {
  const QModelIndex i = ThumbnailModel->mapFromSource(ShellModel->index(File));
  // The file may not be listed yet, or the filter may hide it. NextFile is then left as it is, so
  // a later directoryLoaded signal can try again.
  if (!i.isValid()) return;
  JamSystemShellView_Explorer->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
  JamSystemShellView_Explorer->setCurrentIndex(i);
  JamSystemShellView_Explorer->scrollTo(i);
  // This has to stay the last step: ShellViewPopulated passes NextFile itself as File, so clearing
  // it earlier would empty the name still in use.
  NextFile.clear();
}

void TFormExplorer::ShellViewPopulated(const QString& Folder) {
  // The model also reports folders other than the shown one; a report counts only when a file is
  // waiting and the folder is the one on show.
  if (NextFile.isEmpty() || WithSlash(QDir::cleanPath(Folder)) != FShownFolder) return;
  SelectInShellView(NextFile);
}

// Restores just the two buttons that UpdateFilterlist reads. Because setChecked raises no flag
// here, the caller has to run UpdateFilterlist afterwards.
void TFormExplorer::ReadSettings() {
  SpeedButton_ShowAllFiles->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("SpeedButton_ShowAllFiles_Down"), false));
  SpeedButton_ShowFolders->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("SpeedButton_ShowFolders_Down"), false));
}

// Turns the flat type table into a tree by its level numbers. With levels 0, 1, 1, 0 the first
// entry becomes a top item, the next two its children, and the fourth climbs back to the top.
// Climbing goes one parent per level, so the table must go deeper by one level at a time.
void TFormExplorer::BuildFilterTree() {
  // Creating items and setting their check state emits itemChanged. The flag keeps
  // FilterTreeItemChanged from writing to the table while it is being read here.
  FFilterTreeChanging = true;
  FilterTree->clear();
  TGlobalRegistryManager* registry = GetGlobalRegistryManager();
  QTreeWidgetItem* parent = nullptr;
  QTreeWidgetItem* previous = nullptr;
  int32_t level = 0;
  for (TFileTypeDescr& t : FileTypeTable()) {
    if (previous && t.Treelevel > level) {
      parent = previous;
    } else {
      while (parent && t.Treelevel < level) {
        parent = parent->parent();
        --level;
      }
    }
    level = t.Treelevel;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FilterTree);
    item->setText(0, t.Descr);
    item->setText(1, t.Ending);
    if (registry && !IsContainer(t) && registry->IsLinkedToApplication(t)) {
      item->setText(2, registry->IsLinkedToApplication_ReadStringValue);
      item->setText(3, registry->IsLinkedToApplication_ReadStringValue_OutReaded);
    }
    // The item keeps the address of its table entry, so the table must not be moved or resized
    // while the tree is filled.
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(&t));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    if (!IsContainer(t)) item->setCheckState(0, t.InExplorerFilterlist ? Qt::Checked : Qt::Unchecked);
    else item->setCheckState(0, Qt::Unchecked);
    previous = item;
  }
  FilterTree->expandAll();
  FFilterTreeChanging = false;
}

// Ticking a group makes Qt set the mark on its children, and each child arrives here by itself and
// updates its own table entry. The group holds no flag, so it only asks for a new filter.
void TFormExplorer::FilterTreeItemChanged(QTreeWidgetItem* Item) {
  if (FFilterTreeChanging || !Item) return;
  auto* t = static_cast<TFileTypeDescr*>(Item->data(0, Qt::UserRole).value<void*>());
  if (t && !IsContainer(*t)) t->InExplorerFilterlist = Item->checkState(0) == Qt::Checked;
  NeedsUpdateFilterList = true;
}

// Builds the pattern string from the checked types and gives it to the model. With folders shown
// and the endings ".JPG" and ".txt" checked it becomes "*.lnk;*.jpg;*.txt;".
void TFormExplorer::UpdateFilterlist() {
  FActiveFilterList.clear();
  FActiveFilterStringList.clear();
  // Shortcuts go along with the folders, so they are let through by the same button.
  if (SpeedButton_ShowFolders->isChecked()) {
    FActiveFilterList += QStringLiteral("*.lnk;");
    FActiveFilterStringList.insert(QStringLiteral(".lnk"));
  }
  for (const TFileTypeDescr& t : FileTypeTable()) {
    if (!t.InExplorerFilterlist || t.Ending.isEmpty() || IsContainer(t)) continue;
    const QString e = t.Ending.toLower();
    FActiveFilterList += QLatin1Char('*') + e + QLatin1Char(';');
    FActiveFilterStringList.insert(e);
  }
  // The search text narrows the pattern to names that contain it.
  const QString search = Edit_Search->text().trimmed().remove(QLatin1Char('*')).remove(QLatin1Char('?'))
                             .remove(QLatin1Char('[')).remove(QLatin1Char(']'));
  QStringList patterns = ShellFilter().split(QLatin1Char(';'), Qt::SkipEmptyParts);
  if (!search.isEmpty())
    for (QString& p : patterns) p = QLatin1Char('*') + search + p;
  ShellModel->setNameFilters(patterns);
  QDir::Filters f = QDir::Files | QDir::NoDotAndDotDot | QDir::System;
  // AllDirs lists folders whatever their names, while plain Dirs would put them through the name
  // patterns and hide nearly all of them.
  if (SpeedButton_ShowFolders->isChecked()) f |= QDir::AllDirs;
  ShellModel->setFilter(f);
}

QString TFormExplorer::ShellFilter() const {
  return SpeedButton_ShowAllFiles->isChecked() ? QStringLiteral("*") : FActiveFilterList;
}

void TFormExplorer::ApplyThumbSize() {
  const int s = TrackBar_ThumbSize->value();
  JamSystemShellView_Explorer->setIconSize(QSize(s, s));
  // The list view knows one spacing for both directions, so the larger slider decides: 20 and 20
  // give 5, 20 and 60 give 15, and values below 4 give 0.
  JamSystemShellView_Explorer->setSpacing(std::max(TrackBar_SpacingX->value(), TrackBar_SpacingY->value()) / 4);
}

void TFormExplorer::ApplyViewStyle() {
  // Only the first pressed button in this order counts, should stored settings have several
  // pressed. If none is pressed the view mode stays as it is.
  if (SpeedButton_Viewstyle_Report->isChecked() || SpeedButton_Viewstyle_List->isChecked()) {
    JamSystemShellView_Explorer->setViewMode(QListView::ListMode);
  } else if (SpeedButton_Viewstyle_Icons->isChecked()) {
    JamSystemShellView_Explorer->setViewMode(QListView::IconMode);
    JamSystemShellView_Explorer->setIconSize(QSize(32, 32));
  } else if (SpeedButton_Viewstyle_Thumbnails->isChecked()) {
    JamSystemShellView_Explorer->setViewMode(QListView::IconMode);
    ApplyThumbSize();
  }
  ThumbnailModel->SetThumbnails(SpeedButton_Viewstyle_Thumbnails->isChecked());
  const bool preview = SpeedButton_Viewstyle_Preview->isChecked();
  // isVisibleTo answers as if the explorer window were shown, so the test also works while it is
  // hidden. The first call always sets the state.
  if (!FPreviewSetOnce || PreviewPane->isVisibleTo(this) != preview) {
    PreviewPane->setVisible(preview);
    FPreviewSetOnce = true;
  }
}

// This is the width last set or saved, not the splitter's present position; WriteSettings reads
// that one before saving.
int32_t TFormExplorer::Panel_Left_Width() const { return FPanel_Left_Width; }

void TFormExplorer::SetPanel_Left_Width(int32_t Value) {
  FPanel_Left_Width = std::max(10, Value);
  const QList<int> sizes = Splitter_Main->sizes();
  // The left part gets at least 10 and the right part at least 100. With 249 and 400 in the
  // splitter, a Value of 700 gives a total of 800 and the sizes 700 and 100; the splitter then
  // scales them to its real width.
  const int total = std::max(sizes.value(0) + sizes.value(1), FPanel_Left_Width + 100);
  Splitter_Main->setSizes({FPanel_Left_Width, total - FPanel_Left_Width});
}

void TFormExplorer::FinishInitialization() {
  // Once; an exception on the way still counts as done, so the main loop goes on.
  // The log may pump messages, and the main loop's next pass asks again meanwhile.
  if (FInitialized || FInitializing) return;
  FInitializing = true;
  // The destructor runs on every way out, also through an exception, and marks the setup as done.
  // WriteSettings may run from then on.
  struct TDone {
    TFormExplorer* W;
    ~TDone() {
      W->FInitializing = false;
      W->FInitialized = true;
    }
  } done{this};
  try {
    Log(QStringLiteral("Initializing Explorer..."));
    GetGlobalRegistryManager();  // the filter tree asks it for the linked types
    // The order matters: the folder and all-files buttons first, then the tree, then the filter
    // that depends on them.
    ReadSettings();
    BuildFilterTree();
    FNextDestination.clear();
    NextFile.clear();
    UpdateFilterlist();
    PageControl_Left->setTabText(0, QStringLiteral("Favorites"));
    SetPanel_Left_Width(GlobalSettings_ReadInteger(kSection, QStringLiteral("Panel_Left_Width"), 249));
    // A stored page number may not fit the tabs: with three tabs, 7 becomes 2 and -1 becomes 0.
    PageControl_Left->setCurrentIndex(
        std::clamp(GlobalSettings_ReadInteger(kSection, QStringLiteral("PageControl_Left_ActivePageIndex"), 0), 0,
                   PageControl_Left->count() - 1));
    SpeedButton_ShowTabs->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("SpeedButton_ShowTabs_Down"), false));
    FolderTree_Directory_HeightFactor = std::clamp(
        GlobalSettings_ReadFloat(kSection, QStringLiteral("FolderTree_Directory_HeightFactor"), 0.5), 0.0, 1.0);
    FPreviewArea_Width = GlobalSettings_ReadInteger(kSection, QStringLiteral("PreviewArea_Width"), 0);
    SpeedButton_Viewstyle_Report->setChecked(
        GlobalSettings_ReadBool(kSection, QStringLiteral("SpeedButton_Viewstyle_Report_Down"), false));
    SpeedButton_Viewstyle_Thumbnails->setChecked(
        GlobalSettings_ReadBool(kSection, QStringLiteral("SpeedButton_Viewstyle_Thumbnails_Down"), false));
    SpeedButton_Viewstyle_Icons->setChecked(
        GlobalSettings_ReadBool(kSection, QStringLiteral("SpeedButton_Viewstyle_Icons_Down"), false));
    SpeedButton_Viewstyle_List->setChecked(
        GlobalSettings_ReadBool(kSection, QStringLiteral("SpeedButton_Viewstyle_List_Down"), false));
    SpeedButton_Viewstyle_Preview->setChecked(
        GlobalSettings_ReadBool(kSection, QStringLiteral("SpeedButton_Viewstyle_Preview_Down"), true));
    ApplyViewStyle();
    TrackBar_ThumbSize->setValue(GlobalSettings_ReadInteger(kSection, QStringLiteral("Thumb_Size"), 64));
    TrackBar_SpacingX->setValue(GlobalSettings_ReadInteger(kSection, QStringLiteral("Thumb_Spacing_X"), 20));
    TrackBar_SpacingY->setValue(GlobalSettings_ReadInteger(kSection, QStringLiteral("Thumb_Spacing_Y"), 20));
    TrackBar_InfoHeight->setValue(GlobalSettings_ReadInteger(kSection, QStringLiteral("ThumbInfoHeight"), 3));
    // ApplyViewStyle ran before the sliders were restored, so the sizes are applied once more with
    // the stored values.
    ApplyThumbSize();

    PathForFavorites = EditionFolder + QStringLiteral("Favorites/");
    PathForFavorites_UserShows = PathForFavorites + QStringLiteral("Projects/");
    PathForFavorites_ORVShows = PathForFavorites_UserShows;
    PathForFavorites_UserMacros = PathForFavorites + QStringLiteral("Macros/");
    PathForFavorites_ORVMacros = PathForFavorites_UserMacros;
    PathForFavorites_UserImages = PathForFavorites + QStringLiteral("Images/");
    PathForFavorites_UserSounds = PathForFavorites + QStringLiteral("Sounds/");
    PathForFavorites_UserTools = PathForFavorites + QStringLiteral("Tools/");
    Log(QStringLiteral("Scanning for installed projects..."));
    // Needs the paths set above and must come before the tree gets its root, since it creates the
    // favorites folders and a missing folder would have no index in the model.
    CheckForInstalledShows();
    Log(QStringLiteral("Settings Favorites base-path..."));
    JamShellTree_Favorites->setRootIndex(FavoritesModel->setRootPath(PathForFavorites));

    const QString favorite =
        GlobalSettings_ReadString(kSection, QStringLiteral("ActualFavorite"), PathForFavorites_UserShows);
    // A folder that has gone since the last run is skipped. Setting the current index only marks
    // the favorite; what the list shows is restored separately below.
    if (QFileInfo(favorite).isDir()) {
      Log(QStringLiteral("Restoring Favorites [") + favorite + QStringLiteral("]..."));
      JamShellTree_Favorites->setCurrentIndex(FavoritesModel->index(favorite));
    }
    const QString location =
        GlobalSettings_ReadString(kSection, QStringLiteral("ActualLocation"), PathForFavorites_UserShows);
    if (QFileInfo(location).isDir()) {
      Log(QStringLiteral("Restoring Location [") + location + QStringLiteral("]..."));
      // Opened directly and not through FNextDestination, so no file is waiting to be selected.
      SetShellViewFolder(location);
    }
    Log(QStringLiteral("Restoring history..."));
    NeedsUpdateHistoryHints = true;
    Log(QStringLiteral("Initializing Explorer OK"));
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormExplorer.FinishInitialization exception: ") + QString::fromUtf8(e.what()));
  }
}

// An empty Folder means the top of the favorites. Errors are caught for each link, so one that
// fails does not keep CheckForInstalledShows from adding the rest.
void TFormExplorer::AddToFavorites(const QString& Item, const QString& Folder) {
  const QString target = Folder.isEmpty() ? PathForFavorites : Folder;
  if (Item.isEmpty() || !QFileInfo::exists(Item)) return;  // no valid shell name: skipped
  try {
    TNamespace::CreateFromFileName(QDir::cleanPath(Item))->AddLinkTo(target);
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormExplorer.AddToFavorites exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFormExplorer::CheckForInstalledShows() {
  // The folders must exist before links can be put into them; mkpath also creates missing parents
  // and accepts folders that are already there.
  for (const QString& f : {PathForFavorites_UserShows, PathForFavorites_UserMacros, PathForFavorites_UserImages,
                           PathForFavorites_UserSounds, PathForFavorites_UserTools})
    QDir().mkpath(f);
  AddToFavorites(ProjectsFolder, PathForFavorites_UserShows);
  AddToFavorites(MacrosFolder, PathForFavorites_UserMacros);
  AddToFavorites(ClipboardMacrosFolder, PathForFavorites_UserMacros);
  AddToFavorites(ImageLibraryFolder, PathForFavorites_UserImages);
  for (const QString& f : {ScreenshotsFolder, LogsFolder, ConfigurationFolder, ExportFolder}) AddToFavorites(f, QString());
  // writableLocation may return an empty path when the system names no such folder; AddToFavorites
  // skips it.
  AddToFavorites(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), PathForFavorites_UserImages);
  AddToFavorites(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QString());
  QDir().mkpath(PathForFavorites_UserMacros);
}

bool TFormExplorer::CreateShortCut(const QString& SourceFileName, const QString& DestinationFileName) {
  try {
    if (QFileInfo::exists(SourceFileName) && QFileInfo(DestinationFileName).isDir())
      TNamespace::CreateFromFileName(SourceFileName)->AddLinkTo(DestinationFileName);
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormExplorer.CreateShortCut exception: ") + QString::fromUtf8(e.what()));
  }
  return false;
}

void TFormExplorer::FavoritesClicked() {
  const QModelIndex i = JamShellTree_Favorites->currentIndex();
  if (!i.isValid()) return;
  const QFileInfo fi(FavoritesModel->filePath(i));
  // A link leads to its target, so the list opens the real folder and not the favorites folder. A
  // favorite that is a file ends up selected in the folder that holds it, because IdleAction
  // separates the two.
  QString dest = fi.isSymLink() ? fi.symLinkTarget() : fi.absoluteFilePath();
  if (QFileInfo(dest).isDir()) dest = WithSlash(dest);
  FNextDestination = dest;
}

// Shows the number of selected items, but name and preview come from the first one only.
// IdleAction calls this at most every 250 milliseconds, so it polls the selection and needs no
// signal.
void TFormExplorer::UpdateStatusBar() {
  const QStringList selected = SelectedFiles();
  StatusPanel_Count->setText(QString::number(selected.size()));
  StatusPanel_Count->setFixedWidth(fontMetrics().horizontalAdvance(windowTitle()) + 10);
  StatusPanel_Name->setText(selected.isEmpty() ? QStringLiteral("nothing selected...") : QFileInfo(selected[0]).fileName());
  const QString first = selected.value(0);
  const bool preview = !first.isEmpty() && !IsTextFile(first) && !IsShaderFile(first) && IsImageFile(first);
  if (preview) {
    QImageReader reader(first);
    // The size is set before reading, so the picture is scaled during loading. If it cannot be
    // read, the code falls through to the text below, which also replaces an earlier picture in
    // the label.
    reader.setScaledSize(QSize(160, 120));
    const QImage image = reader.read();
    if (!image.isNull()) {
      PreviewPane->setPixmap(QPixmap::fromImage(image));
      return;
    }
  }
  PreviewPane->setText(QStringLiteral("Preview not available"));
}

// Carries out everything the handlers have asked for, in a fixed order: setup, navigation, left
// panel, icon sizes, filter, status bar.
void TFormExplorer::IdleAction(QObject* Sender, int64_t IdleTime) {
  // The tools lock shows at once, busy or not.
  if (FShownLocked != Lock_ToolsWindows) {
    FShownLocked = Lock_ToolsWindows;
    // Only the content panel is disabled; the window itself stays enabled.
    if (auto* content = findChild<QWidget*>(QStringLiteral("Panel_Content"))) content->setEnabled(!FShownLocked);
    setWindowTitle(QStringLiteral("ORV-Explorer") + (FShownLocked ? QStringLiteral("°") : QString()));
  }
  // Nothing is lost by leaving here, since wishes and flags stay set for a later pass.
  // FIdleRunning stops a nested call, which can happen when something below pumps messages.
  if (ProgramNotRunning.load() || ProgramClosing.load() || IsSystemBusy() || FIdleRunning) return;
  FIdleRunning = true;
  try {
    TFormORVToolsWindow::IdleAction(Sender, IdleTime);
    FinishInitialization();
    if (isVisible() && FInitialized) {
      if (!FNextDestination.isEmpty()) {
        // Copied and cleared before the work, so a new OpenLocation call arriving meanwhile is
        // kept for the next pass.
        const QString target = FNextDestination;
        FNextDestination.clear();
        NextFile = target;
        JamSystemShellView_Explorer->clearSelection();
        const QFileInfo fi(target);
        // A folder is opened itself, anything else through the folder around it: "/a/b.txt" gives
        // "/a/". A file that does not exist therefore still opens its folder, if that is there.
        const QString folder = WithSlash(fi.isDir() ? QDir::cleanPath(target) : fi.absolutePath());
        // A folder already on show is not read again, so no directoryLoaded signal can be counted
        // on and the file is selected at once.
        if (folder == FShownFolder) {
          SelectInShellView(target);
        } else if (QFileInfo(folder).isDir()) {
          SetShellViewFolder(folder);
        } else {
          Log(QStringLiteral("Error setting location[") + target + QStringLiteral("]: folder not found"));
          // Otherwise the name would keep waiting and could be selected when some later folder is
          // loaded.
          NextFile.clear();
        }
      }
      // A pressed button means a hidden panel, so equal values mean that the two disagree. Pressed
      // and visible hides the panel; released and hidden shows it.
      if (SpeedButton_ShowTabs->isChecked() == Panel_Left->isVisible()) {
        Panel_Left->setVisible(!SpeedButton_ShowTabs->isChecked());
        if (Panel_Left->isVisibleTo(this)) {
          SpeedButton_ShowTabs->setText(QStringLiteral("<--"));
          // The window may have become narrower while the panel was hidden: a width of 249 in a
          // window of 200 is reduced to 180.
          if (FPanel_Left_Width > width() - 20) SetPanel_Left_Width(width() - 20);
        } else {
          SpeedButton_ShowTabs->setText(QStringLiteral("-->"));
        }
        SpeedButton_ShowTabs->setChecked(!Panel_Left->isVisibleTo(this));
      }
      if (Panel_Left->isVisibleTo(this) && FPanel_Left_Width < 30) SetPanel_Left_Width(30);
      if (NeedsAdjustIconSizeSettings) {
        // Cleared before the work, as with the filter flag below, so a change that comes in during
        // it raises the flag again for the next pass.
        NeedsAdjustIconSizeSettings = false;
        ApplyThumbSize();
      }
      if (NeedsUpdateFilterList) {
        NeedsUpdateFilterList = false;
        UpdateFilterlist();
      }
      NeedsUpdateHistoryHints = false;
      if (GetGlobalMSecClock() >= NextIdleAction) {
        NextIdleAction = GetGlobalMSecClock() + 250;
        UpdateStatusBar();
      }
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormExplorer.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
  // Also reached after a caught exception, so one failed pass does not block the following ones.
  FIdleRunning = false;
}

void TFormExplorer::WriteSettings() {
  const QList<int> sizes = Splitter_Main->sizes();
  // A hidden panel has no useful size, so the last known width is kept and comes back the next
  // time the panel is shown.
  if (Panel_Left->isVisible() && !sizes.isEmpty() && sizes[0] > 0) FPanel_Left_Width = std::max(10, sizes[0]);
  GlobalSettings_WriteBool(kSection, QStringLiteral("SpeedButton_ShowTabs_Down"), SpeedButton_ShowTabs->isChecked());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Panel_Left_Width"), FPanel_Left_Width);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("PageControl_Left_ActivePageIndex"), PageControl_Left->currentIndex());
  GlobalSettings_WriteFloat(kSection, QStringLiteral("FolderTree_Directory_HeightFactor"), FolderTree_Directory_HeightFactor);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("PreviewArea_Width"), FPreviewArea_Width);
  GlobalSettings_WriteBool(kSection, QStringLiteral("SpeedButton_Viewstyle_Report_Down"), SpeedButton_Viewstyle_Report->isChecked());
  GlobalSettings_WriteBool(kSection, QStringLiteral("SpeedButton_Viewstyle_Thumbnails_Down"),
                           SpeedButton_Viewstyle_Thumbnails->isChecked());
  GlobalSettings_WriteBool(kSection, QStringLiteral("SpeedButton_Viewstyle_Icons_Down"), SpeedButton_Viewstyle_Icons->isChecked());
  GlobalSettings_WriteBool(kSection, QStringLiteral("SpeedButton_Viewstyle_List_Down"), SpeedButton_Viewstyle_List->isChecked());
  GlobalSettings_WriteBool(kSection, QStringLiteral("SpeedButton_Viewstyle_Preview_Down"),
                           SpeedButton_Viewstyle_Preview->isChecked());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Thumb_Size"), TrackBar_ThumbSize->value());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Thumb_Spacing_X"), TrackBar_SpacingX->value());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Thumb_Spacing_Y"), TrackBar_SpacingY->value());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ThumbInfoHeight"), TrackBar_InfoHeight->value());
  GlobalSettings_WriteBool(kSection, QStringLiteral("SpeedButton_ShowAllFiles_Down"), SpeedButton_ShowAllFiles->isChecked());
  GlobalSettings_WriteBool(kSection, QStringLiteral("SpeedButton_ShowFolders_Down"), SpeedButton_ShowFolders->isChecked());
  // The counterpart of the constructor's loop, with the same keys and the same entries passed
  // over; both have to change together.
  for (const TFileTypeDescr& t : FileTypeTable())
    if (!IsContainer(t)) GlobalSettings_WriteBool(kSection, t.Ending, t.InExplorerFilterlist);
  GlobalSettings_WriteString(kSection, QStringLiteral("ActualLocation"), FShownFolder);
  const QModelIndex fav = JamShellTree_Favorites->currentIndex();
  GlobalSettings_WriteString(kSection, QStringLiteral("ActualFavorite"),
                             fav.isValid() ? WithSlash(FavoritesModel->filePath(fav)) : PathForFavorites_UserShows);
}

void TFormExplorer::FormWillBeClosed() {
  TFormORVToolsWindow::FormWillBeClosed();
  // Before the setup has run, the controls hold only their defaults, and saving would overwrite
  // the stored settings with them. Saving also has to come before the controls are emptied and
  // hidden below.
  if (FInitialized) WriteSettings();
  // Stays set from here on, so that changes in the tree no longer reach the type table. Clearing
  // the tree then drops the table addresses held by its items.
  FFilterTreeChanging = true;
  FilterTree->clear();
  FActiveFilterStringList.clear();
  for (QWidget* w : {static_cast<QWidget*>(JamShellTree_Favorites), static_cast<QWidget*>(JamShellTree_Location),
                     static_cast<QWidget*>(JamSystemShellView_Explorer), static_cast<QWidget*>(PreviewPane)}) {
    w->setEnabled(false);
    w->hide();
  }
}
