// The search path manager: files found in the search folders in the order and with the
// tie-break the search uses, names as they are on disk, the session record of searched names,
// rate-limited rebuilds, the disabled counter, ESC, the search-path file, and the LAN-group and
// project services reached through their hooks.

#include "core/SearchPath_Manager.h"

#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "UnreadableFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <optional>
#include <vector>

namespace {

// ESC is held down from this look on; negative: never.
int g_EscapeFromLook = -1;
int g_Looks = 0;
int16_t FakeKeyState(int VirtualKey) {
  if (VirtualKey != VK_ESCAPE || g_EscapeFromLook < 0) return 0;
  return g_Looks++ >= g_EscapeFromLook ? int16_t(0x8000) : int16_t(0);
}

// A private folder layout, a capturing log and a hand-driven ESC key for each test.
class SearchPaths : public testing::Test {
 protected:
  void SetUp() override {
    Root = lvtest::NewTempDir(QStringLiteral("search")) + QLatin1Char('/');
    TGlobalSetupPaths paths;
    paths.Documents = Root + QStringLiteral("Documents");
    paths.RoamingAppData = Root + QStringLiteral("roaming");
    paths.ProgramFile = Root + QStringLiteral("program/lumaVISO_server");
    QDir().mkpath(paths.Documents);
    QDir().mkpath(Root + QStringLiteral("program"));
    SetGlobalSetupPathsForTest(paths);
    FRegistryBefore = GlobalRegistryManager != nullptr;
    InitGlobalDefinitions();
    g_EscapeFromLook = -1;
    g_Looks = 0;
    Log.emplace();
    SetSearchKeyStateHook(&FakeKeyState);
    Media = Root + QStringLiteral("media/");
    QDir().mkpath(Media);
  }
  void TearDown() override {
    SetSearchKeyStateHook(nullptr);
    SetSearchPathLANGroupHook(nullptr);
    SetSearchPathProjectHook(nullptr);
    Log.reset();
    FinalizeGlobalDefinitions();
    SetGlobalSetupPathsForTest({});
    // The set-up makes the registry manager; leave the process as the test found it.
    if (!FRegistryBefore) FreeAndNilLogged(GlobalRegistryManager);
  }
  QString Make(const QString& rel) {
    EXPECT_TRUE(lvtest::WriteFile(Root + rel, "x"));
    return Root + rel;
  }
  // The search-path manager's and the global lines.
  QStringList Logged() const {
    return Log->Texts(QStringLiteral("ORV Searchpath manager")) + Log->Texts(QStringLiteral("Global"));
  }
  int LoggedCount(const QString& Part) const {
    int n = 0;
    for (const QString& l : Logged()) n += l.contains(Part);
    return n;
  }
  static bool Search(TSearchPathManager& m, QString& name, bool canRekurse = true) {
    return m.SearchFile(name, canRekurse, false, false, false);
  }

  QString Root;
  QString Media;
  std::optional<lvtest::TLogCapture> Log;
  bool FRegistryBefore = false;
};

// Fault: an existing file is searched for, logged or recorded anyway.
TEST_F(SearchPaths, ExistingFileIsReturnedUnchangedAndSilently) {
  TSearchPathManager m;
  QString name = Make(QStringLiteral("here/clip.mp4"));
  const QString given = name;
  EXPECT_TRUE(Search(m, name));
  EXPECT_EQ(name, given);
  EXPECT_TRUE(Logged().empty());
  EXPECT_TRUE(m.CompleteSearchPathFolders().isEmpty());
}

// Fault: the tie-break between equal names takes the first folder instead of the one sharing
// the longest tail with the requested path, or the result comes back lower-cased, which is
// another (missing) file on this file system.
TEST_F(SearchPaths, LongestMatchingTailWinsAndKeepsTheNameOnDisk) {
  Make(QStringLiteral("media/Media/intro.mp4"));
  const QString wanted = Make(QStringLiteral("media/Old/Show/Media/intro.mp4"));
  const QString otherCase = Make(QStringLiteral("media/Clips/Opening.MP4"));
  TSearchPathManager m;
  m.SetSearchPath(Media);
  QString name = QStringLiteral("/gone/Show/Media/intro.mp4");
  EXPECT_TRUE(Search(m, name));
  EXPECT_EQ(name, wanted);
  QString second = QStringLiteral("/gone/Clips/opening.mp4");
  EXPECT_TRUE(Search(m, second));
  EXPECT_EQ(second, otherCase);
  EXPECT_TRUE(QFile::exists(second));
  EXPECT_EQ(LoggedCount(QStringLiteral("Searching OK for [/gone/Show/Media/intro.mp4], found in [") + wanted), 1);
}

// Fault: a name that failed once is never searched again (the file appeared later), or a found
// name is searched on disk again instead of being answered from the session record.
TEST_F(SearchPaths, SessionRecordIsUpdatedAndAnswersRepeatedSearches) {
  TSearchPathManager m;
  m.SetSearchPath(Media);
  const QString requested = QStringLiteral("/gone/late.wav");
  QString name = requested;
  EXPECT_FALSE(Search(m, name, false));
  EXPECT_EQ(name, requested);
  EXPECT_EQ(LoggedCount(QStringLiteral("Searching FAILED for [/gone/late.wav]")), 1);
  const QString late = Make(QStringLiteral("media/late.wav"));
  name = requested;
  EXPECT_TRUE(Search(m, name, false));
  EXPECT_EQ(name, late);
  Log->Clear();
  name = requested;
  EXPECT_TRUE(Search(m, name, false));
  EXPECT_EQ(name, late);
  EXPECT_EQ(LoggedCount(QStringLiteral("] in [")), 0) << "answered from the record";
  const QString replacement = Make(QStringLiteral("other/late.wav"));
  m.ReplaceInSessionlist(requested, replacement);
  name = requested;
  EXPECT_TRUE(Search(m, name, false));
  EXPECT_EQ(name, replacement);
}

struct RebuildCase {
  bool canRekurse;
  int rebuildsAfterTwo;
};
class SearchRebuild : public SearchPaths, public testing::WithParamInterface<RebuildCase> {};

// Fault: every failed search walks all folder trees again (or, with an empty list, none is
// ever built because re-building is not allowed).
TEST_P(SearchRebuild, RebuildsAtMostOncePerInterval) {
  TSearchPathManager m;
  m.SetSearchPath(Media);
  const QString rebuild = QStringLiteral("FAILED -> Rebuild searchpath list and retry");
  for (const char* file : {"/gone/a.bin", "/gone/b.bin"}) {
    QString name = QString::fromLatin1(file);
    EXPECT_FALSE(Search(m, name, GetParam().canRekurse));
  }
  EXPECT_EQ(LoggedCount(rebuild), GetParam().rebuildsAfterTwo);
  EXPECT_TRUE(m.CompleteSearchPathFolders().contains(Media));
  m.SetNext_AllowedUpdateTime(0);
  QString name = QStringLiteral("/gone/c.bin");
  EXPECT_FALSE(Search(m, name, GetParam().canRekurse));
  EXPECT_EQ(LoggedCount(rebuild), GetParam().rebuildsAfterTwo + (GetParam().canRekurse ? 1 : 0));
}
INSTANTIATE_TEST_SUITE_P(Rekurse, SearchRebuild, testing::Values(RebuildCase{true, 1}, RebuildCase{false, 1}));

// Fault: the disabled state is a flag, so nested callers switch searching on too early.
TEST_F(SearchPaths, DisabledIsCounted) {
  TSearchPathManager m;
  m.SetDisabled(true);
  m.SetDisabled(true);
  QString name = QStringLiteral("/gone/x.png");
  EXPECT_TRUE(Search(m, name));
  EXPECT_EQ(name, QStringLiteral("/gone/x.png"));
  m.SetDisabled(false);
  EXPECT_TRUE(m.Disabled());
  m.SetDisabled(false);
  m.SetDisabled(false);  // an extra reset does not go below zero
  EXPECT_FALSE(m.Disabled());
  EXPECT_FALSE(Search(m, name));
  m.SetDisabled(true);
  EXPECT_TRUE(m.Disabled());
}

// Fault: a held ESC key does not stop the folder walk and the list rebuild.
TEST_F(SearchPaths, EscapeStopsTheFolderWalk) {
  Make(QStringLiteral("media/deep/er/clip.avi"));
  TSearchPathManager m;
  m.SetSearchPath(Media);
  g_EscapeFromLook = 0;  // held from the first look
  QString name = QStringLiteral("/gone/clip.avi");
  EXPECT_FALSE(Search(m, name));
  EXPECT_EQ(LoggedCount(QStringLiteral("] in [")), 0);
  g_EscapeFromLook = -1;
  m.SetNext_AllowedUpdateTime(0);
  EXPECT_TRUE(Search(m, name));
}

// Fault: the search-path file is read in the wrong encoding, written back in another one, or
// the old file beside the program is not taken over; a blank line makes the search walk the
// whole file system.
TEST_F(SearchPaths, SearchPathFileKeepsItsEncodingAndIsTakenOver) {
  const QString oldFile = ProgramFolder + EditionName() + QStringLiteral("_SearchPathes.txt");
  const QString text = Media + QStringLiteral("\r\n\r\n") + Root + QStringLiteral("Vidéos\r\n");
  ASSERT_TRUE(lvtest::WriteFile(oldFile, QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()),
                                                                               text.size() * 2)));
  QDir().mkpath(Root + QStringLiteral("Vidéos"));
  {
    TSearchPathManager m;
    EXPECT_FALSE(QFile::exists(oldFile));
    EXPECT_EQ(m.SearchPath(), text);
    QString name = QStringLiteral("/gone/none.bin");
    EXPECT_FALSE(Search(m, name));
    EXPECT_FALSE(m.CompleteSearchPathFolders().contains(QStringLiteral("/")));
    EXPECT_TRUE(m.CompleteSearchPathFolders().contains(Root + QStringLiteral("Vidéos/")));
    m.SetSearchPath(QStringLiteral("one\r\ntwo"));
  }
  const QByteArray bytes = lvtest::ReadFile(TSearchPathManager::SearchPathFileName());
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  EXPECT_EQ(QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2)), QStringLiteral("one\ntwo\n"));
  TSearchPathManager again;
  EXPECT_EQ(again.SearchPath(), QStringLiteral("one\r\ntwo\r\n"));
}

// Fault: an unreadable search folder breaks the search or is skipped without a reason.
TEST_F(SearchPaths, UnreadableFolderIsLoggedAndPassedOver) {
  const QString found = Make(QStringLiteral("media/open/song.mp3"));
  QDir().mkpath(Media + QStringLiteral("closed"));
  TSearchPathManager m;
  m.SetSearchPath(Media);
  QString name = QStringLiteral("/gone/song.mp3");
  bool ok = false;
  {
    TUnreadableFolder locked(Media + QStringLiteral("closed"));
    ok = Search(m, name);
  }
  EXPECT_TRUE(ok);
  EXPECT_EQ(name, found);
  EXPECT_GE(LoggedCount(QStringLiteral("Searchpath cannot be read [") + Media + QStringLiteral("closed/]")), 1);
}

struct FakeProject : ISearchPathProjectHook {
  bool loading = false;
  QString usedFile;
  int modified = 0;
  int usedFileQuestions = 0;
  bool IsProjectLoading() const override { return loading; }
  void SetModifiedWhileLoading() override { ++modified; }
  bool GetFullProjectFileNameIfOpened(QString&) override { return false; }
  bool SearchFileNameInUsedFiles(QString& aCompleteFileName) override {
    ++usedFileQuestions;
    if (usedFile.isEmpty()) return false;
    aCompleteFileName = usedFile;
    return true;
  }
  bool IsExecutingNETEdit() const override { return false; }
};

// Fault: the current project's used files are not asked first, or a name replaced while a
// project loads is not reported (so the project is not marked modified).
TEST_F(SearchPaths, ProjectUsedFilesAndLoadingAreHonoured) {
  FakeProject project;
  SetSearchPathProjectHook(&project);
  TSearchPathManager m;
  m.SetSearchPath(Media);
  project.usedFile = Make(QStringLiteral("used/pic.jpg"));
  QString name = QStringLiteral("/gone/pic.jpg");
  EXPECT_TRUE(m.SearchFile(name, true, true, false, false));
  EXPECT_EQ(name, project.usedFile);
  EXPECT_EQ(project.modified, 0);

  project.loading = true;
  const QString onDisk = Make(QStringLiteral("media/logo.png"));
  QString other = QStringLiteral("/gone/logo.png");
  EXPECT_TRUE(m.SearchFile(other, true, true, false, false));
  EXPECT_EQ(other, onDisk);
  EXPECT_EQ(project.usedFileQuestions, 1) << "not asked while loading";
  EXPECT_EQ(project.modified, 1);
}

struct FakeLANClient : ISearchPathLANGroupHook {
  QString downloaded;
  int received = 0;
  bool ClientIsEnabled() const override { return true; }
  bool ClientIsConnectedToLocalServer() const override { return false; }
  bool ServerIsEnabled() const override { return false; }
  QString AdjustFileNameFromDUDEVOPath(const QString& aFileName) override { return aFileName; }
  QString AdjustFileNameToDUDEVOPath(const QString& aFileName, bool, bool) override {
    return QStringLiteral("/client/[_C_]") + aFileName;
  }
  bool ReceiveFileFromServer(QString& FileName, int32_t TimeOut, bool, bool DefaultResult) override {
    ++received;
    EXPECT_EQ(TimeOut, 10000);
    if (!FileName.startsWith(QStringLiteral("/client/[_C_]"))) return DefaultResult;
    FileName = downloaded;
    return true;
  }
};

// Fault: on a LAN-group client a missing file is not mapped to its client name and fetched
// from the server, or the server is asked while asking is switched off.
TEST_F(SearchPaths, LanGroupClientFetchesMissingFiles) {
  FakeLANClient lan;
  lan.downloaded = Make(QStringLiteral("client/movie.mov"));
  SetSearchPathLANGroupHook(&lan);
  TSearchPathManager m;
  m.SearchDUDEVOMode_Disable();
  QString name = QStringLiteral("/gone/movie.mov");
  EXPECT_FALSE(m.SearchFile(name, false, false, false, true));
  EXPECT_EQ(lan.received, 0);
  m.SearchDUDEVOMode_Enable();
  name = QStringLiteral("/gone/movie.mov");
  EXPECT_TRUE(m.SearchFile(name, false, false, false, true));
  EXPECT_EQ(name, lan.downloaded);
  EXPECT_EQ(lan.received, 1);
}

}  // namespace
