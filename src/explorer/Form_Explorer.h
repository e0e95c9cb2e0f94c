#pragma once
// The file explorer tool window "ORV-Explorer": browses the file system with the program's
// file-type filter, a favourites folder with links to the program's folders, and thumbnails,
// and shows files that other windows ask for. Navigation requests are queued and carried out
// by the idle step. Main thread only.

#include "ui/Form_ORV.h"

#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QSlider;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
struct TFileTypeDescr;

// The shell view's model with the thumbnail cache's pictures as icons, read on the main thread
// (the file model's own icons come from its gatherer thread).
class TExplorerThumbnailModel : public QIdentityProxyModel {
  Q_OBJECT
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& Index, int Role) const override;
  void SetThumbnails(bool Value);
  bool Thumbnails() const { return FThumbnails; }

 private:
  bool FThumbnails = false;
  mutable QHash<QString, QIcon> FIcons;
};

class TFormExplorer : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  static constexpr int kTag = 100;
  static inline const QString kSection = QStringLiteral("Explorer_ToolWindow");

  explicit TFormExplorer(QWidget* AOwner = nullptr);
  ~TFormExplorer() override;

  // Queues a file (or folder) to show; the next idle step opens its folder and selects it.
  void OpenLocation(const QString& Path);
  // Once: settings, filter tree, favourites, stored locations.
  void FinishInitialization();
  bool Initialized() const { return FInitialized; }
  void BeginUpdate() {}
  void EndUpdate() {}
  void WindowsColorsChanged() {}
  // A link of the source in the destination folder; always false (as the window reports it).
  bool CreateShortCut(const QString& SourceFileName, const QString& DestinationFileName);
  // Creates the favourites folders and links the program's folders into them.
  void CheckForInstalledShows();
  void UpdateFilterlist();
  void ApplyViewStyle();
  void ApplyThumbSize();

  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormWillBeClosed() override;

  // The pattern the shell view filters with: "*" with "All", else the active list.
  QString ShellFilter() const;
  // Never below 10.
  int32_t Panel_Left_Width() const;
  void SetPanel_Left_Width(int32_t Value);
  // The folder the shell view shows, with a trailing '/'; empty at the design location.
  QString ShellViewPath() const;
  QStringList SelectedFiles() const;
  int32_t LocationChanges() const { return FLocationChanges; }
  const QString& ActiveFilterList() const { return FActiveFilterList; }
  const QString& NextDestination() const { return FNextDestination; }

  QString PathForFavorites, PathForFavorites_UserShows, PathForFavorites_ORVShows, PathForFavorites_UserMacros,
      PathForFavorites_ORVMacros, PathForFavorites_UserImages, PathForFavorites_UserSounds, PathForFavorites_UserTools;
  double FolderTree_Directory_HeightFactor = 0.5;

  QWidget* Panel_Left = nullptr;
  QTabWidget* PageControl_Left = nullptr;
  QTreeView* JamShellTree_Favorites = nullptr;
  QTreeView* JamShellTree_Location = nullptr;
  QTreeWidget* FilterTree = nullptr;
  QListView* JamSystemShellView_Explorer = nullptr;
  QFileSystemModel* ShellModel = nullptr;
  TExplorerThumbnailModel* ThumbnailModel = nullptr;
  QFileSystemModel* FavoritesModel = nullptr;
  QFileSystemModel* LocationModel = nullptr;
  QSplitter* Splitter_Main = nullptr;
  QSplitter* Splitter_Favorites = nullptr;
  QLineEdit* Edit_Search = nullptr;
  QSlider* TrackBar_ThumbSize = nullptr;
  QSlider* TrackBar_SpacingX = nullptr;
  QSlider* TrackBar_SpacingY = nullptr;
  QSlider* TrackBar_InfoHeight = nullptr;
  QToolButton* SpeedButton_ShowFolders = nullptr;
  QToolButton* SpeedButton_ShowAllFiles = nullptr;
  QToolButton* SpeedButton_ShowTabs = nullptr;
  QToolButton* SpeedButton_Viewstyle_Thumbnails = nullptr;
  QToolButton* SpeedButton_Viewstyle_Report = nullptr;
  QToolButton* SpeedButton_Viewstyle_List = nullptr;
  QToolButton* SpeedButton_Viewstyle_Preview = nullptr;
  QToolButton* SpeedButton_Viewstyle_Icons = nullptr;
  QLabel* StatusPanel_Count = nullptr;
  QLabel* StatusPanel_Name = nullptr;
  QLabel* PreviewPane = nullptr;

 private:
  void ReadSettings();
  void WriteSettings();
  void BuildFilterTree();
  void FilterTreeItemChanged(QTreeWidgetItem* Item);
  void SetShellViewFolder(const QString& Folder);
  void SelectInShellView(const QString& File);
  void ShellViewPopulated(const QString& Folder);
  void UpdateStatusBar();
  void FavoritesClicked();
  void AddToFavorites(const QString& Item, const QString& Folder);

  bool FInitialized = false;
  bool FInitializing = false;
  bool FIdleRunning = false;
  bool FShownLocked = false;  // the tools lock as last shown
  bool FFilterTreeChanging = false;
  bool FPreviewSetOnce = false;
  bool NeedsAdjustIconSizeSettings = false;
  bool NeedsUpdateFilterList = false;
  bool NeedsUpdateHistoryHints = true;
  QString FNextDestination;
  QString NextFile;
  int64_t NextIdleAction = 0;
  QSet<QString> FActiveFilterStringList;
  QString FActiveFilterList;
  QString FShownFolder;
  int32_t FLocationChanges = 0;
  int32_t FPanel_Left_Width = 249;
  int32_t FPreviewArea_Width = 0;
};

// The program's explorer window while it exists; nullptr before and after.
TFormExplorer* FormExplorer();
