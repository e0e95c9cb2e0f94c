// The cache frame lists a cache's entries; these cases guard the sort order of sizes beyond
// 32 bits, the header's direction toggle, the folder taken from the location text, deleting
// only without an open project, and the caching page refreshing once per opening.

#include "MainWindowFixture.h"

#include "core/CachedFile_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "explorer/CachedFileInfos_Manager.h"
#include "main_window/CacheFileManager_Frame.h"
#include "main_window/GlobalSettingsDLG.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The cast comes before the shift so that multiples are worked out in 64 bits: 3 * GiB is
// 3221225472, above the 2147483647 that a signed 32-bit number can hold.
constexpr int64_t GiB = int64_t(1) << 30;

// Each test gets a fresh cache and a fresh frame on top of the wired main window. The frame is
// built with the fixture object, before SetUp runs, and shows no cache until a test calls
// AssignManager.
class CacheFrameTest : public lvtest::TWiredMainWindowTest {
 protected:
  void SetUp() override {
    lvtest::TWiredMainWindowTest::SetUp();
    Folder = lvtest::NewTempDir(QStringLiteral("cacheframe"));
    Cache = std::make_unique<TCachedFileAccessManager>(QStringLiteral("FrameTest"), QStringLiteral("FT_"));
  }
  void TearDown() override {
    // The frame goes first because AssignManager gave it a plain pointer to the cache, which the
    // fixture owns. The main window of the base fixture is taken down last.
    Frame.reset();
    Cache.reset();
    lvtest::TWiredMainWindowTest::TearDown();
  }
  // A sparse file of Size bytes with an entry in the cache.
  void AddFile(const QString& Name, int64_t Size) {
    QFile f(Folder + QLatin1Char('/') + Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is set without writing any data, so a 3 GiB file costs next to no disk space
    // where the file system supports sparse files.
    ASSERT_TRUE(f.resize(Size));
    f.close();
    // With true the cache makes the entry if it has none; the caching page test below passes false
    // to look up an entry that exists. A failed ASSERT leaves only this helper, not the test that
    // called it.
    ASSERT_NE(Cache->GetFileInfos(f.fileName(), true), nullptr);
  }
  // Reads the texts in the row order of the view's own model, so the result shows the sorting as
  // the operator sees it.
  QStringList Column(int C) const {
    QStringList texts;
    QAbstractItemModel* m = Frame->VirtualStringTree_CachedFiles->model();
    for (int r = 0; r < m->rowCount(); ++r) texts << m->index(r, C).data().toString();
    return texts;
  }
  QString Folder;
  std::unique_ptr<TCachedFileAccessManager> Cache;
  std::unique_ptr<TFrame_CacheFileManager> Frame = std::make_unique<TFrame_CacheFileManager>();
};

TEST_F(CacheFrameTest, SizesAboveTwoGiBSortAsValuesAndTwoHeaderDoubleClicksRestoreTheDirection) {
  AddFile(QStringLiteral("three.bin"), 3 * GiB);
  AddFile(QStringLiteral("one.bin"), GiB);
  AddFile(QStringLiteral("small.bin"), 2048);
  Frame->AssignManager(Cache.get(), true);
  EXPECT_EQ(Frame->GroupBox_CachedFiles->title(), QStringLiteral("Cached files (3)"));
  QHeaderView* header = Frame->VirtualStringTree_CachedFiles->header();
  // The signal is emitted directly, so no mouse position is needed. Section 3 is the size column
  // that Column(3) reads back.
  Q_EMIT header->sectionDoubleClicked(3);
  // The sizes give 2, 1048576 and 3145728 KB. Sorted as text, "1048576 KB" would come before "2
  // KB"; cut to 32 bits, 3 GiB would turn negative and come first. Only a comparison of the full
  // values gives this order.
  const QStringList up{QStringLiteral("2 KB"), QString::number(GiB / 1024) + QStringLiteral(" KB"),
                       QString::number(3 * GiB / 1024) + QStringLiteral(" KB")};
  EXPECT_EQ(Column(3), up);
  Q_EMIT header->sectionDoubleClicked(3);
  EXPECT_EQ(Column(3), (QStringList{up[2], up[1], up[0]}));
  Q_EMIT header->sectionDoubleClicked(3);
  EXPECT_EQ(Column(3), up);
  EXPECT_EQ(Column(5), (QStringList{"-", "-", "-"}));  // none lies in the cache folder
}

// Guards the reading progress in the log: the first entry, every tenth and the last, each with
// the cache's prefix and the whole count, then the closing line.
TEST_F(CacheFrameTest, ReadingTheListLogsItsProgress) {
  // A static list can be reached from the lambda below, which captures nothing. It outlives the
  // test, so it is emptied first in case the test is repeated in one process.
  static QStringList logged;
  logged.clear();
  const TLogCallback previous = GetLogCallback();
  SetLogCallback([](const QString& Text, bool, const QString&, bool) {
    if (Text.startsWith(QLatin1String("Reading cache-list"))) logged << Text;
  });
  // None of these files exists, yet each gets an entry. 25 is no multiple of ten, so the line for
  // the last entry is told apart from the lines for every tenth.
  for (int i = 0; i < 25; ++i) ASSERT_NE(Cache->GetFileInfos(Folder + QStringLiteral("/gone_%1.bin").arg(i), true), nullptr);
  Frame->AssignManager(Cache.get(), true);
  SetLogCallback(previous);
  EXPECT_EQ(logged, (QStringList{QStringLiteral("Reading cache-list: FT_ (1 of 25 entries)"),
                                 QStringLiteral("Reading cache-list: FT_ (10 of 25 entries)"),
                                 QStringLiteral("Reading cache-list: FT_ (20 of 25 entries)"),
                                 QStringLiteral("Reading cache-list: FT_ (25 of 25 entries)"),
                                 QStringLiteral("Reading cache-list OK")}));
}

TEST_F(CacheFrameTest, ALocationWithoutATrailingSlashUsesItsParent) {
  Frame->AssignManager(Cache.get(), true);
  const QString target = Folder + QStringLiteral("/moved/");
  // Only the part up to the last slash counts: ".../moved/ignored-name" gives the folder
  // ".../moved/".
  Frame->Edit_CacheLocation->setText(target + QStringLiteral("ignored-name"));
  Frame->Edit_CacheLocationExit();
  // Both sides go through absolutePath so that a slash at the end makes no difference.
  EXPECT_EQ(QDir(Cache->CacheLocation()).absolutePath(), QDir(target).absolutePath());
  EXPECT_EQ(Frame->Edit_CacheLocation->text(), Cache->CacheLocation());
  // A text without any folder part changes nothing.
  Frame->Edit_CacheLocation->setText(QStringLiteral("nofolder"));
  Frame->Edit_CacheLocationExit();
  EXPECT_EQ(Frame->Edit_CacheLocation->text(), Cache->CacheLocation());
}

TEST_F(CacheFrameTest, DeleteIsOffWhileAProjectIsOpen) {
  AddFile(QStringLiteral("a.bin"), 10);
  Frame->AssignManager(Cache.get(), true);
  Frame->VirtualStringTree_CachedFiles->selectAll();
  Frame->UpdatePopup();
  EXPECT_TRUE(Frame->MI_DeleteselectedItems->isEnabled());
  ASSERT_TRUE(lvtest::OpenNewProject(Window, QStringLiteral("cacheproject")));
  Frame->UpdatePopup();
  EXPECT_FALSE(Frame->MI_DeleteselectedItems->isEnabled());
  // The handler is called directly, past the disabled menu item. The entry that is still there
  // shows that the handler itself refuses while a project is open.
  Frame->MI_DeleteselectedItemsClick();
  EXPECT_EQ(Cache->FileInfosCount(), 1);
}

TEST_F(CacheFrameTest, ACachingPageRefreshesOnItsFirstShowAfterEachOpeningOnly) {
  ASSERT_NE(CachedFileInfosWithThumbsManager, nullptr);
  const bool wasNotRunning = ProgramNotRunning.exchange(false);
  GlobalSettingsDLG()->Execute(QStringLiteral("File informations"), false, Window);
  TForm_GlobalSettingsDLG* f = GlobalSettingsDLG()->Form_GlobalSettingsDLG;
  ASSERT_NE(f, nullptr);
  TFrame_CacheFileManager* frame = f->Frame_Cache[0];
  EXPECT_EQ(frame->Manager(), CachedFileInfosWithThumbsManager);
  // The row count is taken before the new entry is made behind the frame's back, so it tells
  // whether the list was read again.
  const int rows = frame->ListModel->rowCount();
  QFile file(Folder + QStringLiteral("/new.bin"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_NE(CachedFileInfosWithThumbsManager->GetFileInfos(file.fileName(), true), nullptr);
  // Leaving the page and coming back shows it a second time within the same opening, which must
  // not read the list again.
  f->PageControl_Caching->setCurrentIndex(1);
  f->PageControl_Caching->setCurrentIndex(0);
  EXPECT_EQ(frame->ListModel->rowCount(), rows);
  GlobalSettingsDLG()->Execute({}, false, Window);
  EXPECT_EQ(frame->ListModel->rowCount(), rows + 1);
  TCachedFileInfos* e = CachedFileInfosWithThumbsManager->GetFileInfos(file.fileName(), false);
  // This manager belongs to the whole program, not to the fixture, so the entry is taken out again
  // before later tests can count it.
  CachedFileInfosWithThumbsManager->DeleteFileInfos(e, -1);
  frame->AssignManager(nullptr, false);
  FreeGlobalSettingsDLG();
  ProgramNotRunning = wasNotRunning;
}

}  // namespace
