// Used files: the lists, the search for a moved file, the folder watch and the idle step.

#include "StoreTestSupport.h"

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Clock.h"
#include "project/CommandList_Manager_UsedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <functional>
#include <set>

using namespace storetest;

namespace {

class UsedFiles : public StoreFixture {
 protected:
  TTestFileCommand* FileCmd(int32_t Address, double Start, const QStringList& Files) {
    TTestFileCommand* c = nullptr;
    Edit([&] {
      c = TCustomCommand::CreateCommand<TTestFileCommand>(Store.get());
      c->SetAddress(Address);
      c->SetStartZeit(static_cast<int64_t>(Start * Sec));
      c->Files = Files;
      Store->ForceRecalcCommandsWithUsedFilesList();
    });
    return c;
  }
  static QString Touch(const QString& Dir, const QString& Name, const QByteArray& Bytes = "x") {
    const QString path = Dir + QLatin1Char('/') + Name;
    EXPECT_TRUE(lvtest::WriteFile(path, Bytes));
    return path;
  }
  // Idle steps until the store saw a change (the watcher reports through the event loop).
  void IdleUntil(const std::function<bool()>& Done) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      Store->IdleAction(GetGlobalMSecClock() + 1000000);
    }
  }
};

TEST_F(UsedFiles, OneEntryPerFileAndOneEntryPerCommand) {
  // Guards against a file used twice listed twice (and watched twice), or a command that uses
  // files missing from the commands list.
  const QString dir = lvtest::NewTempDir(QStringLiteral("media"));
  const QString file = Touch(dir, QStringLiteral("a.png"));
  TTestFileCommand* p = FileCmd(0, 0, {file});
  TTestFileCommand* q = FileCmd(1, 0, {file});
  FileCmd(2, 0, {});
  EXPECT_EQ(Store->UsedFilesList(), QStringList{file});
  EXPECT_EQ(Store->CommandsWithUsedFilesCount(), 2);
  std::set<TCustomCommand*> users{Store->GetCommandsWithUsedFiles(0), Store->GetCommandsWithUsedFiles(1)};
  EXPECT_EQ(users, (std::set<TCustomCommand*>{p, q}));
  EXPECT_EQ(Store->GetCommandsWithUsedFiles(2), nullptr);
  EXPECT_EQ(Store->UsedFoldersList(), QStringList{dir + QLatin1Char('/')});
  EXPECT_EQ(Store->FolderWatch()->WatchedCount(), 1);
  // A deleted command leaves the lists with the next update.
  Edit([&] { p->DeleteCommand(); });
  EXPECT_EQ(Store->CommandsWithUsedFilesCount(), 1);
}

TEST_F(UsedFiles, MissingFileFoundUnderAnotherFolderNearestNameWins) {
  // Guards against a moved file not being found again, or the wrong one of several
  // same-named files being taken.
  const QString root = lvtest::NewTempDir(QStringLiteral("search"));
  QDir().mkpath(root + QStringLiteral("/show/b"));
  QDir().mkpath(root + QStringLiteral("/zzz"));
  const QString near = Touch(root + QStringLiteral("/show/b"), QStringLiteral("clip.wav"));
  const QString far = Touch(root + QStringLiteral("/zzz"), QStringLiteral("clip.wav"));
  FileCmd(0, 0, {near});
  FileCmd(1, 0, {far});
  QString wanted = root + QStringLiteral("/show/a/clip.wav");  // does not exist
  EXPECT_TRUE(Store->SearchFileNameInUsedFiles(wanted));
  EXPECT_EQ(wanted, near);
  QString unknown = root + QStringLiteral("/nothing.wav");
  EXPECT_FALSE(Store->SearchFileNameInUsedFiles(unknown));
  EXPECT_EQ(unknown, root + QStringLiteral("/nothing.wav"));
}

TEST_F(UsedFiles, FoldersOnOtherDriveTypesAreListedButNotWatched) {
  // Guards against watching network or optical folders (slow, or never reporting).
  const QString dir = lvtest::NewTempDir(QStringLiteral("net"));
  const QString file = Touch(dir, QStringLiteral("n.jpg"));
  Services.DriveTypes[dir + QLatin1Char('/')] = QStringLiteral("REMOTE");
  cmdtest::TLogCapture log;
  FileCmd(0, 0, {file});
  EXPECT_EQ(Store->UsedFoldersList(), QStringList{dir + QLatin1Char('/')});
  EXPECT_EQ(Store->FolderWatch()->WatchedCount(), 0);
  EXPECT_TRUE(log.Contains(QStringLiteral("Folder-watch-list: NOT adding [Wrong drive-type: REMOTE]: ") + dir));
}

TEST_F(UsedFiles, ChangedFileIsReportedToEveryCommandUsingIt) {
  // Guards against an edited picture or sound not reaching the commands that show it while
  // the show is stopped.
  struct TLAN : ILANGroupHook {
    QStringList Pushed;
    void ForceUpdateFileToClients(const QString& F) override { Pushed << F; }
  } lan;
  SetLANGroupHook(&lan);
  const QString dir = lvtest::NewTempDir(QStringLiteral("watch"));
  const QString file = Touch(dir, QStringLiteral("pic.png"));
  const QString other = Touch(dir, QStringLiteral("other.png"));
  TTestFileCommand* p = FileCmd(0, 0, {file});
  TTestFileCommand* q = FileCmd(1, 0, {file});
  TTestFileCommand* r = FileCmd(2, 0, {other});
  Store->IdleAction(GetGlobalMSecClock() + 1000000);
  // Written within the same millisecond as the store's last scan date, quite possibly: only
  // the file's identity tells the change.
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
  f.write("more");
  f.close();
  cmdtest::TLogCapture log;
  IdleUntil([&] { return p->Updated > 0 && q->Updated > 0 && !Store->ScanForChangedFilesInProgress(); });
  SetLANGroupHook(nullptr);
  EXPECT_EQ(p->Updated, 1);
  EXPECT_EQ(q->Updated, 1);
  EXPECT_EQ(r->Updated, 0);
  EXPECT_TRUE(log.Contains(QStringLiteral("Found changed file[") + file + QStringLiteral("] used in: ")));
  EXPECT_TRUE(log.Contains(QStringLiteral("Scanning for changed files FINISHED!")));
  EXPECT_EQ(lan.Pushed.count(file), 2);
  EXPECT_TRUE(Store->ActiveFoldersToScanForChangedFiles().isEmpty());
  // The next idle steps report nothing again.
  for (int i = 0; i < 5; ++i) Store->IdleAction(GetGlobalMSecClock() + 1000000);
  EXPECT_EQ(p->Updated, 1);
}

TEST_F(UsedFiles, IdleStepShowsTheTitleAndRunsTheCurrentCommand) {
  // Guards against the project title not being refreshed after a dirty change off the main
  // thread, and the current command's idle work running while a drop is carried out.
  TTestFileCommand* c = FileCmd(0, 0, {});
  Store->SetActualCommand(c);
  Store->NeedsDisplayTitel = true;
  Store->IdleAction(0);
  EXPECT_EQ(Owner.DirtyChanged, 1);
  EXPECT_FALSE(Store->NeedsDisplayTitel);
  EXPECT_EQ(c->Idles, 1);
  Store->SetDragDropDropping(true);
  Store->IdleAction(0);
  EXPECT_EQ(Owner.DirtyChanged, 1);
  EXPECT_EQ(c->Idles, 1);
}

}  // namespace
