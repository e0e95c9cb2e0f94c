// The explorer window: the filter pattern made from the file-type table, a navigation to a
// file in the folder already shown (selected without reloading the view), stored settings that
// no longer fit (a missing location, a too narrow panel) and the settings written and read
// back, the left tabs' button, and file URLs for dragging out.

#include "explorer/Form_Explorer.h"

#include "explorer/CachedFileInfos_Manager.h"

#include "ExplorerTestSupport.h"
#include "common/EventLoop.h"
#include "common/RunState.h"
#include "common/TestEnv.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

class Explorer : public testing::Test {
 protected:
  void SetUp() override {
    ProgramNotRunning = false;
    ProgramClosing = false;
    for (const TFileTypeDescr& t : OpenableFileTypes) Before.push_back(t.InExplorerFilterlist);
  }
  void TearDown() override {
    for (size_t i = 0; i < Before.size() && i < OpenableFileTypes.size(); ++i)
      OpenableFileTypes[i].InExplorerFilterlist = Before[i];
  }
  std::unique_ptr<TFormExplorer> Started() {
    auto w = std::make_unique<TFormExplorer>();
    w->resize(800, 500);
    w->show();
    w->IdleAction(w.get(), 0);
    EXPECT_TRUE(w->Initialized());
    return w;
  }
  void Idle(TFormExplorer& W) { W.IdleAction(&W, 0); }
  lvtest::TRunStateScope RunState;
  lvtest::TExplorerEnv Env;
  std::vector<bool> Before;
};

struct TFilterCase {
  const char* Title;
  bool All, Folders;
  const char* WantPrefix;  // of the view's pattern, before the ticked types
  bool WantStar;
};
class ExplorerFilter : public Explorer, public testing::WithParamInterface<TFilterCase> {};

// Guards against a filter that shows unticked types, or loses the "All" and "Folders" switches.
TEST_P(ExplorerFilter, FollowsTheTable) {
  std::vector<QString> ticked;
  for (TFileTypeDescr& t : OpenableFileTypes) {
    const bool tick = !t.Ending.isEmpty() && !t.Attributes.Contains(ftaIsContainer) && ticked.size() < 2;
    t.InExplorerFilterlist = tick;
    if (tick) ticked.push_back(t.Ending.toLower());
  }
  ASSERT_EQ(ticked.size(), 2u);
  auto w = Started();
  w->SpeedButton_ShowAllFiles->setChecked(GetParam().All);
  w->SpeedButton_ShowFolders->setChecked(GetParam().Folders);
  w->UpdateFilterlist();
  const QString list = QString::fromUtf8(GetParam().WantPrefix) + QLatin1Char('*') + ticked[0] + QStringLiteral(";*") +
                       ticked[1] + QLatin1Char(';');
  EXPECT_EQ(w->ActiveFilterList(), list);
  EXPECT_EQ(w->ShellFilter(), GetParam().WantStar ? QStringLiteral("*") : list);
  EXPECT_EQ(w->ShellModel->filter().testFlag(QDir::AllDirs), GetParam().Folders);
}

INSTANTIATE_TEST_SUITE_P(Switches, ExplorerFilter,
                         testing::Values(TFilterCase{"Ticked", false, false, "", false},
                                         TFilterCase{"All", true, false, "", true},
                                         TFilterCase{"Folders", false, true, "*.lnk;", false}),
                         [](const testing::TestParamInfo<TFilterCase>& I) { return std::string(I.param.Title); });

// Guards against a navigation inside the shown folder that reloads the view (losing its
// scroll position) or selects nothing.
TEST_F(Explorer, OpenLocationInTheShownFolderSelectsWithoutAReload) {
  const QString a = Env.Make(QStringLiteral("show/a.png"));
  const QString b = Env.Make(QStringLiteral("show/b.png"));
  auto w = Started();
  w->SpeedButton_ShowAllFiles->setChecked(true);
  w->UpdateFilterlist();
  w->OpenLocation(a);
  Idle(*w);
  EXPECT_EQ(w->ShellViewPath(), Env.Root + QStringLiteral("show/"));
  EXPECT_TRUE(lvtest::Until([&] { return w->SelectedFiles() == QStringList{a}; }, 20000))
      << w->SelectedFiles().join(QLatin1Char(' ')).toStdString();
  const int32_t loads = w->LocationChanges();
  w->OpenLocation(b);
  Idle(*w);
  EXPECT_EQ(w->LocationChanges(), loads);
  EXPECT_EQ(w->SelectedFiles(), QStringList{b});
  // Dragging out hands over file URLs.
  std::unique_ptr<QMimeData> drag(w->ShellModel->mimeData({w->ShellModel->index(b)}));
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->urls(), QList<QUrl>{QUrl::fromLocalFile(b)});
}

// Guards against stored values that break the window: a vanished location, a 5 pixel panel.
TEST_F(Explorer, StoredValuesThatNoLongerFitKeepTheDefaults) {
  GlobalSettings_WriteString(TFormExplorer::kSection, QStringLiteral("ActualLocation"), Env.Root + QStringLiteral("gone/"));
  GlobalSettings_WriteInteger(TFormExplorer::kSection, QStringLiteral("Panel_Left_Width"), 5);
  GlobalSettings_WriteFloat(TFormExplorer::kSection, QStringLiteral("FolderTree_Directory_HeightFactor"), 7.5);
  auto w = std::make_unique<TFormExplorer>();
  w->FinishInitialization();
  EXPECT_EQ(w->ShellViewPath(), QString());
  EXPECT_EQ(w->Panel_Left_Width(), 10);
  EXPECT_EQ(w->FolderTree_Directory_HeightFactor, 1.0);
  // The favourites folders are there for the links of the program's folders.
  EXPECT_TRUE(QFileInfo(w->PathForFavorites_UserShows).isDir());
  EXPECT_TRUE(QFileInfo(w->PathForFavorites_UserTools).isDir());
  EXPECT_TRUE(Env.Logged(QStringLiteral("Initializing Explorer OK")));
  // The program's projects folder is linked into the favourites once, also on the next start.
  const QString link = w->PathForFavorites_UserShows + QFileInfo(QDir::cleanPath(ProjectsFolder)).fileName();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  w->CheckForInstalledShows();
  EXPECT_FALSE(Env.Logged(QStringLiteral("AddLinkTo")));
}

// Guards against settings written under other keys than read, or not written at all.
TEST_F(Explorer, TheSettingsRoundTrip) {
  const QString folder = QFileInfo(Env.Make(QStringLiteral("there/x.wav"))).absolutePath() + QLatin1Char('/');
  TFileTypeDescr* first = nullptr;
  for (TFileTypeDescr& t : OpenableFileTypes)
    if (!first && !t.Ending.isEmpty() && !t.Attributes.Contains(ftaIsContainer)) first = &t;
  ASSERT_NE(first, nullptr);
  const bool ticked = !first->InExplorerFilterlist;
  {
    auto w = Started();
    w->SpeedButton_ShowAllFiles->setChecked(true);
    w->SpeedButton_ShowFolders->setChecked(true);
    w->SpeedButton_Viewstyle_List->setChecked(true);
    w->SpeedButton_Viewstyle_Preview->setChecked(false);
    w->TrackBar_ThumbSize->setValue(128);
    w->TrackBar_SpacingX->setValue(33);
    w->SetPanel_Left_Width(180);
    w->OpenLocation(folder);
    Idle(*w);
    first->InExplorerFilterlist = ticked;
    w->FormWillBeClosed();
  }
  first->InExplorerFilterlist = !ticked;
  auto w = std::make_unique<TFormExplorer>();  // reads the file types
  EXPECT_EQ(first->InExplorerFilterlist, ticked);
  w->FinishInitialization();
  EXPECT_TRUE(w->SpeedButton_ShowAllFiles->isChecked());
  EXPECT_TRUE(w->SpeedButton_ShowFolders->isChecked());
  EXPECT_TRUE(w->SpeedButton_Viewstyle_List->isChecked());
  EXPECT_FALSE(w->SpeedButton_Viewstyle_Preview->isChecked());
  EXPECT_EQ(w->TrackBar_ThumbSize->value(), 128);
  EXPECT_EQ(w->TrackBar_SpacingX->value(), 33);
  EXPECT_EQ(w->Panel_Left_Width(), 180);
  EXPECT_EQ(w->ShellViewPath(), folder);
}

// Guards against a tabs button whose text and state disagree with the panel.
TEST_F(Explorer, TheTabsButtonHidesTheLeftPanel) {
  auto w = Started();
  ASSERT_TRUE(w->Panel_Left->isVisible());
  w->SpeedButton_ShowTabs->click();
  Idle(*w);
  EXPECT_FALSE(w->Panel_Left->isVisible());
  EXPECT_EQ(w->SpeedButton_ShowTabs->text(), QStringLiteral("-->"));
  EXPECT_TRUE(w->SpeedButton_ShowTabs->isChecked());
  w->SpeedButton_ShowTabs->click();
  Idle(*w);
  EXPECT_TRUE(w->Panel_Left->isVisible());
  EXPECT_EQ(w->SpeedButton_ShowTabs->text(), QStringLiteral("<--"));
}

}  // namespace

namespace {

// Guards against a thumbnail view that shows the file kind's icon instead of the picture.
TEST_F(Explorer, TheThumbnailStyleShowsTheCachesPictures) {
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString file = Env.Root + QStringLiteral("pics/red.png");
  QDir().mkpath(Env.Root + QStringLiteral("pics"));
  ASSERT_TRUE(picture.save(file));
  CachedFileInfosWithThumbs_Initialization(true);
  ASSERT_NE(CachedFileInfosWithThumbsManager, nullptr);
  {
    auto w = Started();
    w->SpeedButton_ShowAllFiles->setChecked(true);
    w->UpdateFilterlist();
    w->SpeedButton_Viewstyle_Thumbnails->click();
    w->OpenLocation(file);
    Idle(*w);
    EXPECT_TRUE(lvtest::Until([&] { return w->SelectedFiles() == QStringList{file}; }, 20000))
        << w->SelectedFiles().join(QLatin1Char(' ')).toStdString();
    const QModelIndex i = w->ThumbnailModel->mapFromSource(w->ShellModel->index(file));
    const QIcon icon = w->ThumbnailModel->data(i, Qt::DecorationRole).value<QIcon>();
    ASSERT_FALSE(icon.isNull());
    // The picture inside its 128 x 128 thumbnail: red in the middle.
    const QImage shown = icon.pixmap(128, 128).toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    TCachedFileInfosWithThumb* e = CachedFileInfosWithThumbsManager->GetFileInfosWithThumb(file, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FWidth, 64);
  }
  CachedFileInfosWithThumbs_Finalization();
}

}  // namespace

namespace {

// Guards against a search that drops the type filter, or takes wildcards from the typed text.
TEST_F(Explorer, TheSearchTextNarrowsThePattern) {
  auto w = Started();
  w->SpeedButton_ShowAllFiles->setChecked(true);
  w->Edit_Search->setText(QStringLiteral(" cue* "));
  w->UpdateFilterlist();
  EXPECT_EQ(w->ShellModel->nameFilters(), QStringList{QStringLiteral("*cue*")});
  w->SpeedButton_ShowAllFiles->setChecked(false);
  w->UpdateFilterlist();
  const QStringList narrowed = w->ShellModel->nameFilters();
  ASSERT_FALSE(narrowed.isEmpty());
  for (const QString& p : narrowed) EXPECT_TRUE(p.startsWith(QStringLiteral("*cue*."))) << p.toStdString();
  w->Edit_Search->clear();
  w->UpdateFilterlist();
  EXPECT_EQ(w->ShellModel->nameFilters().join(QLatin1Char(';')) + QLatin1Char(';'), w->ActiveFilterList());
}

}  // namespace
