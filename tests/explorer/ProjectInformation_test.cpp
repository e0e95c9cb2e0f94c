// The project's information page and its copy: each file listed once, one
// summary row per non-empty command list, and the copy that puts the project file into the
// destination and media below it, skips what is already there, asks before it overwrites
// (keeping the file when nobody answers), stops at a read-only destination, refuses names
// that would leave it, and reports success only when every file was copied.

#include "explorer/ProjectInformation.h"

#include "ExplorerTestSupport.h"
#include "common/StoreFixture.h"
#include "common/TestEnv.h"
#include "core/UnreadableFolder.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "timeline/Control_Manager.h"
#include "timeline/Control_SpurControl.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>

#include <optional>

namespace {

class TFileCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass();
  QString File;
  bool UsedFileNamesToStringList(QStringList& List) override {
    if (File.isEmpty()) return false;
    List << File;
    return true;
  }
};
class TFileCommandClassInfo : public TCommandClassInfo {
 public:
  using TCommandClassInfo::TCommandClassInfo;
  QString CommandName() const override { return QStringLiteral("FileCommand"); }
  QString CommandSpurTypInfo() const override { return QStringLiteral("File-track"); }
  int32_t MAXAddress() const override { return 9; }
  TCustomCommandClass CommandClass() const override { return this; }

 protected:
  TCustomCommand* NewInstance() const override { return new TFileCommand(); }
};
TCustomCommandClass TFileCommand::StaticClass() {
  static const TFileCommandClassInfo info(QStringLiteral("TFileCommand"), TCustomCommand::StaticClass());
  return &info;
}

class ProjectInformation : public lvtest::StoreFixture {
 protected:
  TFileCommand* Uses(int32_t Address, const QString& File) {
    auto* c = Make<TFileCommand>(Address, 0, 10);
    c->File = File;
    return c;
  }
  lvtest::TExplorerEnv Env;
};

// Guards against a file listed twice because two commands name it, and against two files
// whose names differ only in letter case (two files here) merged into one.
TEST_F(ProjectInformation, ListsEveryFileOnceAndOneRowPerCommandList) {
  const QString upper = Env.Make(QStringLiteral("media/Pic.JPG"), "upper");
  const QString lower = Env.Make(QStringLiteral("media/pic.jpg"), "lower");
  Uses(0, upper);
  Uses(0, lower);
  Uses(1, lower);
  Uses(3, Env.Root + QStringLiteral("media/b.wav"));
  Uses(3, QString());
  const QStringList files = ProjectFileList(QString(), Store.get());
  ASSERT_EQ(files.size(), 3) << files.join(',').toStdString();
  EXPECT_EQ(files[0], Env.Root + QStringLiteral("media/b.wav"));
  EXPECT_TRUE(files.contains(upper));
  EXPECT_TRUE(files.contains(lower));

  // The summary counts the lists of the program's command classes.
  RegisterControlTrackClasses();
  Make<TControlCommand>(0, 0, 10);
  Make<TControlCommand>(0, 20, 10);

  const std::vector<TCommandSummaryRow> rows = CommandSummary(Store.get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Count, 2);
  EXPECT_EQ(rows[0].CommandType, TControlCommand::StaticClass()->CommandName());
  EXPECT_EQ(rows[0].TrackType, QStringLiteral("on ") + TControlCommand::StaticClass()->CommandSpurTypInfo());
  EXPECT_EQ(rows[0].Address, 0);

  TFrame_ProjectInformation page;
  page.Fill(nullptr);
  EXPECT_EQ(page.StringGrid_Commands->rowCount(), 0);
}

// Records every timed box and answers it with the time-out's answer.
class CopyProject : public testing::Test {
 protected:
  void SetUp() override {
    D = lvtest::NewTempDir(QStringLiteral("dest")) + QLatin1Char('/');
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      Captions << Box->windowTitle();
      Box->AdvanceCountDown(Box->RemainingMS());
    });
  }
  void TearDown() override { TORVDialogWithTimeOut::SetShownHook(nullptr); }
  QString Below(const QString& File) const {
    QString r;
    EXPECT_TRUE(RelativeFolderOf(File, r));
    return D + r + QFileInfo(File).fileName();
  }
  lvtest::TExplorerEnv Env;
  QString D;
  QStringList Captions;
};

// Guards against media copied flat into the destination, or the project file into a folder.
TEST_F(CopyProject, PutsTheProjectIntoTheDestinationAndMediaBelowIt) {
  const QString project = Env.Make(QStringLiteral("Shows/My") + EditionProjectFileType.Ending, "project");
  const QString clip = Env.Make(QStringLiteral("Media/Clip.mp4"), "clip");
  const TCopyProjectResult r = CopyProjectFiles({project, clip}, D);
  EXPECT_TRUE(r.Succeeded());
  EXPECT_EQ(r.Copied, 2);
  EXPECT_EQ(lvtest::ReadFile(D + QStringLiteral("My") + EditionProjectFileType.Ending), QByteArray("project"));
  EXPECT_TRUE(Below(clip).endsWith(QStringLiteral("/Media/Clip.mp4")));
  EXPECT_EQ(lvtest::ReadFile(Below(clip)), QByteArray("clip"));
  EXPECT_EQ(Captions, QStringList{QStringLiteral("Finished copying files")});

  // Equal size and time: nothing is asked the second time.
  Captions.clear();
  EXPECT_TRUE(CopyProjectFiles({project, clip}, D).Succeeded());
  EXPECT_EQ(Captions, QStringList{QStringLiteral("Finished copying files")});
}

// Guards against an overwrite that the count-down answers with Yes.
TEST_F(CopyProject, AnUnansweredOverwriteKeepsTheFileThere) {
  const QString clip = Env.Make(QStringLiteral("Media/Clip.mp4"), "new clip");
  ASSERT_TRUE(lvtest::WriteFile(Below(clip), "old"));
  const TCopyProjectResult r = CopyProjectFiles({clip}, D);
  EXPECT_EQ(Captions, (QStringList{QStringLiteral("File already exists"), QStringLiteral("Finished copying files")}));
  EXPECT_EQ(lvtest::ReadFile(Below(clip)), QByteArray("old"));
  EXPECT_TRUE(r.Succeeded());
}

struct TFailCase {
  const char* Title;
  const char* Source;  // below Root, "!" prefix: not created; "@" prefix: taken as given
  bool ClosedDestination;  // nothing can be created in it
  const char* WantCaption;
};
class CopyProjectFails : public CopyProject, public testing::WithParamInterface<TFailCase> {};

// Guards against a failed copy reported as success, and names that write outside D.
TEST_P(CopyProjectFails, ReportsTheFailureAndNoSuccess) {
  QString source = QString::fromUtf8(GetParam().Source);
  if (source.startsWith(QLatin1Char('@'))) source = source.mid(1);
  else if (source.startsWith(QLatin1Char('!'))) source = Env.Root + source.mid(1);
  else source = Env.Make(source, "data");
  const QStringList outsideBefore = QDir(QFileInfo(D).dir().absolutePath() + QStringLiteral("/..")).entryList();
  TCopyProjectResult r;
  {
    std::optional<TUnreadableFolder> ro;
    if (GetParam().ClosedDestination) ro.emplace(D);
    r = CopyProjectFiles({source}, D);
  }
  EXPECT_FALSE(r.Succeeded());
  EXPECT_FALSE(Captions.contains(QStringLiteral("Finished copying files")));
  EXPECT_TRUE(Captions.contains(QString::fromUtf8(GetParam().WantCaption))) << Captions.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(QDir(QFileInfo(D).dir().absolutePath() + QStringLiteral("/..")).entryList(), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyProjectFails,
    testing::Values(TFailCase{"ClosedDestination", "Media/Clip.mp4", true, "Create directory failed"},
                    TFailCase{"UnreadableSource", "!Media/missing.mp4", false, "Copy failed"},
                    TFailCase{"ParentParts", "@../../x", false, "Copy failed"}),
    [](const testing::TestParamInfo<TFailCase>& I) { return std::string(I.param.Title); });

struct TRelCase {
  const char* File;
  bool Ok;
  const char* Want;
};
class RelativeFolder : public testing::TestWithParam<TRelCase> {};

TEST_P(RelativeFolder, DropsTheRoot) {
  QString r;
  EXPECT_EQ(RelativeFolderOf(QString::fromUtf8(GetParam().File), r), GetParam().Ok);
  if (GetParam().Ok) EXPECT_EQ(r, QString::fromUtf8(GetParam().Want));
}

INSTANTIATE_TEST_SUITE_P(Names, RelativeFolder,
                         testing::Values(TRelCase{"/Shows/A/pic.jpg", true, "Shows/A/"},
                                         TRelCase{"//host/share/A/pic.jpg", true, "A/"},
                                         TRelCase{"pic.jpg", true, ""}, TRelCase{"/a/../../etc/x", false, ""},
                                         TRelCase{"../../x", false, ""}));

}  // namespace
