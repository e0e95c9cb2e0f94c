#pragma once
// One file cache shown as a list of its entries: folder, limits, refresh and deleting entries.
// Works through the cache base class alone.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <vector>

class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTreeView;
class TCachedFileAccessManager;
class TCachedFileInfos;

// The entries of one cache, texts made when a cell is drawn; the raw value under Qt::UserRole
// for sorting.
class TCacheFileListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetEntries(std::vector<TCachedFileInfos*> Entries, const QString& CacheFolder);
  TCachedFileInfos* Entry(int Row) const { return Row >= 0 && Row < int(FEntries.size()) ? FEntries[size_t(Row)] : nullptr; }
  int rowCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : int(FEntries.size()); }
  int columnCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : 7; }
  QVariant data(const QModelIndex& Index, int Role) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  void SetHeaderText(int Section, const QString& Text);

 private:
  bool InCacheFolder(const TCachedFileInfos& E) const;
  std::vector<TCachedFileInfos*> FEntries;
  QString FCacheFolder;
  QStringList FHeaders{"Last usage", "Updated", "Num access", "Size", "Description", "File", "Source"};
};

// Sizes and counts compare as values (a 32-bit difference would misorder files above 2 GiB);
// texts case-insensitively.
class TCacheFileSortModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& Left, const QModelIndex& Right) const override;
};

class TFrame_CacheFileManager : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_CacheFileManager(QWidget* AOwner = nullptr);

  // Binds the cache and fills the list; the bound cache again without DoRefresh does nothing.
  void AssignManager(TCachedFileAccessManager* Manager, bool DoRefresh);
  TCachedFileAccessManager* Manager() const { return FCachedFileAccessManager; }
  // The location edit's text up to its last separator becomes the cache folder.
  void Edit_CacheLocationExit();
  void Button_UpdateCacheClick();
  void MI_DeleteselectedItemsClick();
  // Enables Delete for the popup: a selection and no open project.
  void UpdatePopup();

  QGroupBox* GroupBox_CachedFiles = nullptr;
  QLineEdit* Edit_CacheLocation = nullptr;
  QPushButton* Button_CacheLocation_Browse = nullptr;
  QLineEdit* LabeledEdit_FreeOnLocation = nullptr;
  QLineEdit* LabeledEdit_CacheUsed = nullptr;
  QSpinBox* SpinEdit_MaxCacheSizeMB = nullptr;
  QSpinBox* SpinEdit_KeepFreeOnLocation = nullptr;
  QPushButton* Button_UpdateCache = nullptr;
  QTreeView* VirtualStringTree_CachedFiles = nullptr;
  QMenu* PopupMenu_FileList = nullptr;
  QAction* MI_DeleteselectedItems = nullptr;
  TCacheFileListModel* ListModel = nullptr;
  TCacheFileSortModel* SortModel = nullptr;

 private:
  void HeaderDoubleClicked(int Section);
  TCachedFileAccessManager* FCachedFileAccessManager = nullptr;
  bool Update_Rekursion = false;
};
