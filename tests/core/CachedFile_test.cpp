// The file cache: the identity of files and its changes, look-ups, the cache list file written
// and read back (also corrupt, old, newer or gapped), the size limit with its timed question,
// name shortening and byte texts, and moving the cache folder.

#include "core/CachedFile_Manager.h"

#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/SearchPath_Manager.h"

#include "common/LogCapture.h"
#include "common/RunState.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace {

int g_EscapeFromLook = -1;
int g_Looks = 0;
int16_t FakeKeyState(int VirtualKey) {
  if (VirtualKey != VK_ESCAPE || g_EscapeFromLook < 0) return 0;
  return g_Looks++ >= g_EscapeFromLook ? int16_t(0x8000) : int16_t(0);
}

struct FakeUI : ICachedFileUIHook {
  struct Question {
    QString Text, Caption;
    int32_t Flags, TimeOut;
  };
  std::vector<Question> questions;
  std::deque<int32_t> answers;  // empty: the default button, as after the time-out
  int32_t MessageBox(const QString& Text, const QString& Caption, int32_t Flags, int32_t TimeOutMSec) override {
    questions.push_back({Text, Caption, Flags, TimeOutMSec});
    if (!answers.empty()) {
      const int32_t a = answers.front();
      answers.pop_front();
      return a;
    }
    if ((Flags & 0x0F) != MB_YESNO) return IDOK;
    return (Flags & MB_DEFBUTTON2) ? IDNO : IDYES;
  }
  void ProgressSetTitel(const QString&) override {}
  void ProgressSetText1(const QString&) override {}
  void ProgressSetText2(const QString&) override {}
  void ProgressSetMaxProgress(int64_t) override {}
  void ProgressSetProgress(int64_t) override {}
  void ProgressShow() override {}
  void ProgressHide(bool) override {}
  void SplashHint(const QString&) override {}
};

const QString kName = QStringLiteral("TestCache");
const QString kPrefix = QStringLiteral("TC_");

// A private folder layout, a scripted question box and a capturing log for each test.
class FileCache : public testing::Test {
 protected:
  void SetUp() override {
    Root = lvtest::NewTempDir(QStringLiteral("cache")) + QLatin1Char('/');
    TGlobalSetupPaths paths;
    paths.Documents = Root + QStringLiteral("Documents");
    paths.RoamingAppData = Root + QStringLiteral("roaming");
    paths.ProgramFile = Root + QStringLiteral("program/lumaVISO_server");
    QDir().mkpath(paths.Documents);
    SetGlobalSetupPathsForTest(paths);
    FRegistryBefore = GlobalRegistryManager != nullptr;
    InitGlobalDefinitions();
    // The registry lives in the test HOME and outlives one test: start without remembered folders.
    if (TGlobalRegistryManager* reg = GetGlobalRegistryManager()) reg->WriteValueToCaldrix2Key(kName, QStringLiteral("Cache_Location"), QString());
    g_EscapeFromLook = -1;
    g_Looks = 0;
    Log.emplace();
    SetCachedFileUIHook(&UI);
    SetSearchKeyStateHook(&FakeKeyState);
    Media = Root + QStringLiteral("media/");
    QDir().mkpath(Media);
  }
  void TearDown() override {
    SetSearchKeyStateHook(nullptr);
    SetCachedFileUIHook(nullptr);
    Log.reset();
    FinalizeGlobalDefinitions();
    SetGlobalSetupPathsForTest({});
    // The set-up makes the registry manager; leave the process as the test found it.
    if (!FRegistryBefore) FreeAndNilLogged(GlobalRegistryManager);
  }
  static QString Write(const QString& path, const QByteArray& bytes = "data") {
    EXPECT_TRUE(lvtest::WriteFile(path, bytes));
    return path;
  }
  static void SetTimes(const QString& path, const QDateTime& write, const QDateTime& access) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(write, QFileDevice::FileModificationTime));
    ASSERT_TRUE(f.setFileTime(access, QFileDevice::FileAccessTime));
  }
  bool Logged(const QString& part) const {
    for (const QString& l : Log->Texts())
      if (l.contains(part)) return true;
    return false;
  }
  // A cache list written the way the manager writes one.
  static void WriteList(const QString& file, int version, const QStringList& sections) {
    TSectionItemDatei d;
    d.SetDateiName(file);
    ASSERT_TRUE(d.PrepareWriting());
    if (version >= 0) d.WriteInteger(QStringLiteral("Global"), QStringLiteral("Version"), version);
    d.WriteInteger(QStringLiteral("Global"), QStringLiteral("NumberOfEntrys"), sections.size());
    for (int i = 0; i < sections.size(); i += 2)
      d.WriteString(sections[i], QStringLiteral("File"), sections[i + 1]);
    d.ResetMode();
  }
  static int64_t ListInteger(const QString& file, const QString& key) {
    TSectionItemDatei d;
    d.SetDateiName(file);
    d.PrepareReading();
    return d.ReadInteger(QStringLiteral("Global"), key, -1);
  }

  QString Root;
  QString Media;
  FakeUI UI;
  std::optional<lvtest::TLogCapture> Log;
  bool FRegistryBefore = false;
};

// Fault: a rewritten or replaced file keeps its old identity, or an unchanged one is reported
// as changed (callers would rebuild derived files for nothing).
TEST_F(FileCache, IdentityFollowsChangedAndReplacedFiles) {
  TCachedFileAccessManager m(kName, kPrefix);
  const QString file = Write(Media + QStringLiteral("clip.avi"), QByteArray(100, 'a'));
  const QDateTime t1 = QDateTime::currentDateTimeUtc().addDays(-3);
  SetTimes(file, t1, t1);
  TCachedFileInfos* e = m.GetFileInfos(file, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->File_Size(), 100);
  EXPECT_EQ(e->FileInfos().ftLastWriteTime, DateTimeToFileTime(t1));
  TByHandleFileInformation known = e->FileInfos();
  EXPECT_FALSE(e->Update(false));
  EXPECT_FALSE(m.UpdateByHandleFileInfos(file, known));

  Write(file, QByteArray(200, 'b'));
  SetTimes(file, t1.addSecs(60), t1);
  EXPECT_TRUE(m.UpdateByHandleFileInfos(file, known));
  EXPECT_EQ(known.nFileSizeLow, 200u);
  EXPECT_EQ(e->File_Size(), 200);
  EXPECT_FALSE(m.UpdateByHandleFileInfos(file, known));

  const QString other = Write(Media + QStringLiteral("other.avi"), QByteArray(200, 'c'));
  SetTimes(other, t1.addSecs(120), t1);
  ASSERT_TRUE(QFile::remove(file));
  ASSERT_TRUE(QFile::rename(other, file));
  EXPECT_TRUE(e->Update(false)) << "same size, replaced by another file";
  EXPECT_EQ(e->FileInfos().ftLastWriteTime, DateTimeToFileTime(t1.addSecs(120)));
  EXPECT_TRUE(e->Infos_UpToDate());

  ASSERT_TRUE(QFile::remove(file));
  EXPECT_FALSE(e->Update(false));
  EXPECT_FALSE(e->SourceFileAvailable());
  EXPECT_TRUE(e->AreInfos_UpToDate({}, false)) << "a missing file counts as up to date";
  EXPECT_FALSE(e->AreInfos_UpToDate({}, true));
}

class RefusingManager : public TCachedFileAccessManager {
 public:
  using TCachedFileAccessManager::TCachedFileAccessManager;
  bool IsUsableFile(const QString& FileName) override { return !FileName.endsWith(QStringLiteral(".tmp")); }
};

// A manager whose look-up throws, as a failed allocation under the lock does.
class ThrowingManager : public TCachedFileAccessManager {
 public:
  using TCachedFileAccessManager::TCachedFileAccessManager;
  bool IsUsableFile(const QString&) override { throw std::bad_alloc(); }
};

// Fault: a throw inside a caller's access (the explorer makes a thumbnail's picture under it)
// leaves the manager locked, and every other thread's look-up waits for ever.
TEST_F(FileCache, AThrowInsideAnAccessLeavesTheManagerFree) {
  ThrowingManager m(kName, kPrefix);
  const QString file = Write(Media + QStringLiteral("a.png"));
  EXPECT_THROW(
      {
        const TCachedFileAccess access(m);
        m.IsUsableFile(file);
      },
      std::bad_alloc);
  // Counted on another thread: the lock is re-entrant, so this thread would pass it anyway. The
  // thread is left behind only when the check fails.
  auto counted = std::make_shared<std::promise<int32_t>>();
  std::future<int32_t> count = counted->get_future();
  std::thread([&m, counted] { counted->set_value(m.FileInfosCount()); }).detach();
  ASSERT_EQ(count.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the manager stayed locked";
  EXPECT_EQ(count.get(), 0);
}

// Fault: a refused name is added anyway, one spelling makes a second entry, or two files whose
// names differ only in case (two files on this file system) share one identity record.
TEST_F(FileCache, LookupRefusesUnusableNamesAndKeepsCaseVariantsApart) {
  RefusingManager m(kName, kPrefix);
  EXPECT_EQ(m.GetFileInfos(Media + QStringLiteral("x.tmp"), false), nullptr);
  EXPECT_EQ(m.FileInfosCount(), 0);
  EXPECT_NE(m.GetFileInfos(Media + QStringLiteral("x.tmp"), true), nullptr);
  const QString upper = Write(Media + QStringLiteral("Intro.mp4"), QByteArray(10, 'u'));
  const QString lower = Write(Media + QStringLiteral("intro.mp4"), QByteArray(20, 'l'));
  TCachedFileInfos* a = m.GetFileInfos(upper, false);
  TCachedFileInfos* b = m.GetFileInfos(lower, false);  // also moves the last-used shortcut
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->File_Size(), 10);
  EXPECT_EQ(b->File_Size(), 20);
  EXPECT_EQ(m.GetFileInfos(upper, false), a);
  EXPECT_EQ(m.FileInfosCount(), 3);
  EXPECT_EQ(m.GetFileInfos_ByIndex(3), nullptr);
  EXPECT_EQ(m.GetFileInfos_ByIndex(-1), nullptr);

  // Both survive the list file (x.tmp, never written, is dropped), and removing one leaves
  // the other.
  m.Save();
  RefusingManager next(kName, kPrefix);
  ASSERT_TRUE(next.Load());
  EXPECT_EQ(next.FileInfosCount(), 2);
  TCachedFileInfos* again = next.GetFileInfos(upper, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->File_Size(), 10);
  next.DeleteFileInfos(again, again->Index());
  EXPECT_EQ(next.FileInfosCount(), 1);
  ASSERT_NE(next.GetFileInfos(lower, false), nullptr);
  EXPECT_EQ(next.GetFileInfos(lower, false)->File_Size(), 20);
}

struct EndCase {
  bool notRunning;
  bool closing;
  bool saved;
};
class FileCacheEnd : public FileCache, public testing::WithParamInterface<EndCase> {};

// Fault: the closing program drops the entries of its session, or a start that did not end
// writes its half-read list back.
TEST_P(FileCacheEnd, ListIsSavedAtTheEndUnlessTheStartDidNotEnd) {
  lvtest::TRunStateScope runState;
  QString listFile;
  {
    TCachedFileAccessManager m(kName, kPrefix);
    listFile = m.CacheListFileName();
    m.GetFileInfos(Write(Media + QStringLiteral("movie.mp4")), false);
    ProgramNotRunning = GetParam().notRunning;
    ProgramClosing = GetParam().closing;
  }
  EXPECT_EQ(QFileInfo::exists(listFile), GetParam().saved);
}
INSTANTIATE_TEST_SUITE_P(States, FileCacheEnd,
                         testing::Values(EndCase{false, false, true}, EndCase{true, true, true},
                                         EndCase{true, false, false}));

// Fault: the list file loses entries, statistics or identities, or keeps entries of files that
// are gone.
TEST_F(FileCache, ListIsWrittenAndReadBack) {
  QString derived, ordinary, gone, folder;
  TByHandleFileInformation identity;
  {
    TCachedFileAccessManager m(kName, kPrefix);
    m.SetMinMBytesToKeepFree(0);  // a nearly full test disk must not empty the cache
    folder = m.CacheLocation();
    derived = Write(folder + kPrefix + QStringLiteral("thumb.png"), QByteArray(300, 'p'));
    ordinary = Write(Media + QStringLiteral("movie.mp4"));
    gone = Write(Media + QStringLiteral("gone.mp4"));
    const QString source = Write(Media + QStringLiteral("source.png"), QByteArray(1234, 's'));
    m.GetFileInfos(derived, false);
    for (int i = 0; i < 3; ++i) m.RegisterFileAccess(derived, source, QStringLiteral("GraphicData"));
    identity = m.GetFileInfos(ordinary, false)->FileInfos();
    m.GetFileInfos(gone, false);
    m.SetMaxMBytesToStore(3000);
    m.Save();
  }
  ASSERT_TRUE(QFile::remove(gone));
  TCachedFileAccessManager again(kName, kPrefix);
  EXPECT_EQ(again.CacheLocation(), folder);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.FileInfosCount(), 2);
  EXPECT_EQ(again.MaxMBytesToStore(), 3000);
  TCachedFileInfos* d = again.GetFileInfos(derived, false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->NumAccess(), 3);
  EXPECT_EQ(d->Description(), QStringLiteral("GraphicData"));
  EXPECT_EQ(d->SourceFileName(), Media + QStringLiteral("source.png"));
  EXPECT_EQ(d->SourceFile_Size(), 1234);
  EXPECT_TRUE(d->File_IsCachedFile());
  EXPECT_EQ(d->File_Size(), 300);
  EXPECT_EQ(again.GetFileInfos(ordinary, false)->FileInfos().ftLastWriteTime, identity.ftLastWriteTime);
  EXPECT_EQ(again.FileInfosCount(), 2) << "found in the list, not made anew";
  EXPECT_TRUE(Logged(QStringLiteral("TestCache: 1 entries dropped (file missing")));
}

struct ListCase {
  const char* what;
  int version;  // -1: no version key; -2: not a list at all; -3: no file
  const char* reason;
};
class FileCacheOldList : public FileCache, public testing::WithParamInterface<ListCase> {};

// Fault: a list of an older format, without a version, or corrupt is read as if it were
// current (entries with wrong meaning), or clearing it deletes files that are not the cache's.
TEST_P(FileCacheOldList, IsClearedWithItsCacheFiles) {
  TCachedFileAccessManager m(kName, kPrefix);
  const QString folder = m.CacheLocation();
  const QString listFile = m.CacheListFileName();
  const QString cached = Write(folder + kPrefix + QStringLiteral("old.bin"));
  const QString foreign = Write(folder + QStringLiteral("notes.txt"));
  if (GetParam().version == -2) Write(listFile, QByteArray("\x00\x01garbage\xff[F0]\nFile=", 20));
  else if (GetParam().version != -3) WriteList(listFile, GetParam().version, {QStringLiteral("F0"), cached});
  EXPECT_TRUE(m.Load());
  EXPECT_EQ(m.FileInfosCount(), 0);
  EXPECT_FALSE(QFile::exists(cached));
  EXPECT_TRUE(QFile::exists(foreign));
  EXPECT_EQ(ListInteger(listFile, QStringLiteral("Version")), 109);
  EXPECT_EQ(ListInteger(listFile, QStringLiteral("NumberOfEntrys")), 0);
  EXPECT_EQ(ListInteger(listFile, QStringLiteral("MaxMBytesToStore")), 2000);
  EXPECT_TRUE(Logged(QString::fromLatin1(GetParam().reason)));
}
INSTANTIATE_TEST_SUITE_P(Lists, FileCacheOldList,
                         testing::Values(ListCase{"older", 100, "version 100 is older than 109"},
                                         ListCase{"unversioned", -1, "version 0 is older than 109"},
                                         ListCase{"corrupt", -2, "is older than 109"},
                                         ListCase{"missing", -3, "no cache list"}));

// Fault: a list of a newer release is thrown away, or reading runs past a missing section
// into entries that are not part of the list.
TEST_F(FileCache, NewerListIsReadUpToTheFirstMissingSection) {
  TCachedFileAccessManager m(kName, kPrefix);
  const QString a = Write(Media + QStringLiteral("a.wav"));
  const QString c = Write(Media + QStringLiteral("c.wav"));
  WriteList(m.CacheListFileName(), 200, {QStringLiteral("F0"), a, QStringLiteral("F2"), c});
  EXPECT_TRUE(m.Load());
  EXPECT_EQ(m.FileInfosCount(), 1);
  EXPECT_NE(m.GetFileInfos_ByIndex(0), nullptr);
  EXPECT_EQ(m.GetFileInfos_ByIndex(0)->FileName(), a);
  EXPECT_TRUE(Logged(QStringLiteral("is newer than 109")));
}

struct LimitCase {
  std::vector<int32_t> answers;  // empty: nobody answers within the time-out
  int64_t wantLimit;
  bool oldestKept;
};
class FileCacheLimit : public FileCache, public testing::WithParamInterface<LimitCase> {};

// Fault: the limit is not asked about, "Yes" does not fit the limit to the use, or "No" (and the
// time-out) deletes the wrong files: not least recently used first, or ordinary files' records.
TEST_P(FileCacheLimit, AsksAndKeepsTheLimit) {
  TCachedFileAccessManager m(kName, kPrefix);
  m.SetMinMBytesToKeepFree(0);
  const QString folder = m.CacheLocation();
  const QString source = Write(Media + QStringLiteral("source.mov"));
  const QString ordinary = Write(Media + QStringLiteral("ordinary.mov"));
  const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-10);
  SetTimes(ordinary, base, base.addDays(-5));
  m.GetFileInfos(ordinary, false);
  QStringList files;
  for (int i = 0; i < 3; ++i) {
    const QString f = folder + kPrefix + QString::number(i) + QStringLiteral(".bin");
    QFile big(f);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(int64_t(853) << 20));  // sparse; 2559 MiB together
    big.close();
    SetTimes(f, base, base.addDays(i));
    m.GetFileInfos(f, false);
    m.RegisterFileAccess(f, source, QString());
    files << f;
  }
  UI.answers.assign(GetParam().answers.begin(), GetParam().answers.end());
  m.Save();
  ASSERT_EQ(UI.questions.size(), 1u);
  EXPECT_EQ(UI.questions[0].Caption, QStringLiteral("ORV TestCache Manager message"));
  EXPECT_TRUE(UI.questions[0].Text.startsWith(
      QStringLiteral("Cache size limit reached!\r\nMaximum set: 2000 MB\r\nCurrently used: 2559 MB\r\n")));
  EXPECT_EQ(UI.questions[0].TimeOut, 20000);
  EXPECT_EQ(m.MaxMBytesToStore(), GetParam().wantLimit);
  EXPECT_EQ(QFile::exists(files[0]), GetParam().oldestKept);
  EXPECT_TRUE(QFile::exists(files[1]));
  EXPECT_TRUE(QFile::exists(files[2]));
  EXPECT_EQ(m.FileInfosCount(), GetParam().oldestKept ? 4 : 3);
  EXPECT_NE(m.GetFileInfos(ordinary, false), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Answers, FileCacheLimit,
                         testing::Values(LimitCase{{IDYES}, 2600, true}, LimitCase{{IDNO}, 2000, false},
                                         LimitCase{{}, 2000, false}));

struct ShortenCase {
  const char* name;
  int max;
  bool clean;
  const char* want;
};
class ShortenName : public testing::TestWithParam<ShortenCase> {};

// Fault: cache names keep characters a file name cannot hold, or long names are cut without
// the hash that keeps them apart.
TEST_P(ShortenName, CleansAndHashes) {
  EXPECT_EQ(ShortenFileNameWithHash(QString::fromUtf8(GetParam().name), GetParam().max, GetParam().clean),
            QString::fromUtf8(GetParam().want));
}
INSTANTIATE_TEST_SUITE_P(
    Names, ShortenName,
    testing::Values(ShortenCase{"C:\\Media\\Clip|1?.MP4", 50, true, "cmediaclip1.mp4"},
                    ShortenCase{"123456789", 3, true, "12345[CBF43926]123456789"},
                    ShortenCase{"abcdefghijklmnopqrstuvwxyz0123456789", 20, true,
                                "abcde[DFC6F27B]0123456789"},
                    ShortenCase{"/a/b/Short.PNG", 50, false, "/a/b/Short.PNG"},
                    ShortenCase{"/media/show/123456789.PNG", 10, false, "/media/show/[59d28e65].png"}));

struct BytesCase {
  int64_t value;
  const char* want;
};
class BytesText : public testing::TestWithParam<BytesCase> {};

// Fault: the unit switches at the wrong size or runs out of units.
TEST_P(BytesText, PrintsWithTheRightUnit) {
  EXPECT_EQ(TCachedFileAccessManager::BytesToInfoStr(GetParam().value), QString::fromLatin1(GetParam().want));
}
INSTANTIATE_TEST_SUITE_P(Sizes, BytesText,
                         testing::Values(BytesCase{0, "0 bytes"}, BytesCase{99999, "99999 bytes"},
                                         BytesCase{100000, "97 KB"}, BytesCase{int64_t(5) << 30, "5120 MB"},
                                         BytesCase{int64_t(1) << 62, "4194304 TB"}));

// Fault: a missing file gets an identity text, or the text holds characters a file name cannot.
TEST_F(FileCache, IdentificationTextOfFiles) {
  CachedFileInfosManager = nullptr;
  TCachedFileAccessManager m(kName, kPrefix);
  QString id, sizeAndAge;
  const QString missing = Media + QStringLiteral("none.mp4");
  EXPECT_FALSE(m.GetFileIdentificationString(missing, id, sizeAndAge, false, true));
  EXPECT_EQ(id, missing + QStringLiteral("[NOT EXISTS]"));
  EXPECT_TRUE(sizeAndAge.isEmpty());
  const QString file = Write(Media + QStringLiteral("song.wav"), QByteArray(42, 'w'));
  EXPECT_TRUE(m.GetFileIdentificationString(file, id, sizeAndAge, false, true));
  EXPECT_EQ(id, file);
  EXPECT_TRUE(sizeAndAge.startsWith(QStringLiteral("[42 "))) << sizeAndAge.toStdString();
  EXPECT_FALSE(sizeAndAge.contains(QLatin1Char(':')));
  EXPECT_FALSE(m.GetFileIdentificationString(file, id, sizeAndAge, true, true)) << "not on a CD-ROM";
}

// ---- moving the folder ----

class FileCacheMove : public FileCache {
 protected:
  void Fill(TCachedFileAccessManager& m, int derived) {
    m.SetMinMBytesToKeepFree(0);  // a nearly full test disk must not empty the cache
    Old = m.CacheLocation();
    for (int i = 0; i < derived; ++i) {
      Derived << Write(Old + kPrefix + QString::number(i) + QStringLiteral(".bin"), QByteArray(10 + i, 'd'));
      m.GetFileInfos(Derived.last(), false);
    }
    Ordinary = Write(Media + QStringLiteral("show.mp4"));
    m.GetFileInfos(Ordinary, false);
    m.Save();
    New = Root + QStringLiteral("elsewhere/cache/");
  }
  QString Remembered() const {
    QString value;
    GetGlobalRegistryManager()->ReadValueFromCaldrix2Key(kName, QStringLiteral("Cache_Location"), value);
    return value;
  }
  QString Old, New, Ordinary;
  QStringList Derived;
};

// Fault: files left behind, entries pointing at the old folder, or the new folder not
// remembered (the next start uses the old, now empty folder).
TEST_F(FileCacheMove, MovesEveryCacheFileAndRemembersTheFolder) {
  {
    TCachedFileAccessManager m(kName, kPrefix);
    Fill(m, 3);
    Write(Old + kPrefix + QStringLiteral("orphan.bin"));
    ASSERT_TRUE(QFile::remove(Derived[1]));  // vanished since it was listed
    m.SetCacheLocation(New);
    EXPECT_EQ(m.CacheLocation(), New);
    EXPECT_EQ(m.FileInfosCount(), 3);
    EXPECT_EQ(m.GetFileInfos(New + kPrefix + QStringLiteral("0.bin"), false), m.GetFileInfos_ByIndex(0));
    EXPECT_EQ(m.FileInfosCount(), 3) << "moved entries are found under their new names";
  }
  EXPECT_FALSE(QFileInfo::exists(Old));
  EXPECT_TRUE(QFile::exists(New + kPrefix + QStringLiteral("0.bin")));
  EXPECT_TRUE(QFile::exists(New + kPrefix + QStringLiteral("2.bin")));
  EXPECT_TRUE(QFile::exists(Ordinary));
  EXPECT_EQ(GlobalSettings_ReadString(kName, QStringLiteral("Cache_Location"), QString()), New);
  EXPECT_EQ(Remembered(), New);
  TCachedFileAccessManager next(kName, kPrefix);
  EXPECT_EQ(next.CacheLocation(), New);
  ASSERT_TRUE(next.Load());
  EXPECT_EQ(next.FileInfosCount(), 3);
  EXPECT_TRUE(next.GetFileInfos(New + kPrefix + QStringLiteral("2.bin"), false)->File_IsCachedFile());
  EXPECT_TRUE(UI.questions.empty());
}

// Fault: taking over a cache found in the target deletes, in the old folder, every file that
// an entry names, also files that are no cache files of this manager.
TEST_F(FileCacheMove, TakingOverAnExistingCacheDeletesOnlyOldCacheFiles) {
  TCachedFileAccessManager m(kName, kPrefix);
  Fill(m, 2);
  const QString userFile = Write(Old + QStringLiteral("show.mp4"));  // same name as the ordinary entry
  const QString plainInFolder = Write(Old + QStringLiteral("notes.wav"));
  m.GetFileInfos(plainInFolder, false);
  QDir().mkpath(New);
  WriteList(New + kName + QStringLiteral(".ini"), 109, {});
  UI.answers = {IDYES};
  m.SetCacheLocation(New);
  ASSERT_EQ(UI.questions.size(), 1u);
  EXPECT_EQ(UI.questions[0].Caption, QStringLiteral("Confirm deletion"));
  EXPECT_EQ(UI.questions[0].Text, QStringLiteral("Delete old cache-data in ") + Old + QStringLiteral(" ?"));
  EXPECT_FALSE(QFile::exists(Derived[0]));
  EXPECT_FALSE(QFile::exists(Derived[1]));
  EXPECT_TRUE(QFile::exists(userFile));
  EXPECT_TRUE(QFile::exists(plainInFolder));
  EXPECT_TRUE(QFile::exists(Ordinary));
  EXPECT_EQ(m.FileInfosCount(), 0) << "the list found in the target";
  EXPECT_EQ(m.CacheLocation(), New);
}

// Fault: a relocation question left unanswered deletes the old cache data.
TEST_F(FileCacheMove, UnansweredTakeOverQuestionKeepsTheOldCache) {
  TCachedFileAccessManager m(kName, kPrefix);
  Fill(m, 2);
  QDir().mkpath(New);
  WriteList(New + kName + QStringLiteral(".ini"), 109, {});
  m.SetCacheLocation(New);  // no answer: the box's default after its time-out
  ASSERT_EQ(UI.questions.size(), 1u);
  EXPECT_EQ(UI.questions[0].TimeOut, kCacheQuestionTimeOutMSec);
  EXPECT_TRUE(QFile::exists(Derived[0]));
  EXPECT_TRUE(QFile::exists(Derived[1]));
  EXPECT_TRUE(QFile::exists(Old + kName + QStringLiteral(".ini")));
  EXPECT_EQ(m.CacheLocation(), New);
}

// Fault: a file that cannot be copied, and that the user carries on past, leaves its entry
// naming a file that does not exist, and the old copy is then deleted with the old folder.
TEST_F(FileCacheMove, UncopiedFileKeepsItsOldCopyAndEntry) {
  TCachedFileAccessManager m(kName, kPrefix);
  Fill(m, 2);
  // A folder in the way of the first file's target: neither rename nor copy can replace it.
  const QString blocked = New + kPrefix + QStringLiteral("0.bin");
  ASSERT_TRUE(QDir().mkpath(blocked));
  UI.answers = {IDNO};  // "Abort moving?" No: carry on
  m.SetCacheLocation(New);
  ASSERT_EQ(UI.questions.size(), 1u);
  EXPECT_EQ(UI.questions[0].Caption, QStringLiteral("File moving error!"));
  EXPECT_EQ(m.CacheLocation(), New);
  EXPECT_TRUE(QFile::exists(Derived[0])) << "the only copy stays";
  TCachedFileInfos* kept = m.GetFileInfos(Derived[0], false);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->FileName(), Derived[0]);
  EXPECT_TRUE(kept->File_Exists());
  EXPECT_TRUE(QFile::exists(New + kPrefix + QStringLiteral("1.bin")));
  EXPECT_FALSE(QFile::exists(Derived[1]));
  EXPECT_EQ(m.FileInfosCount(), 3);
}

// Fault: a move stopped half way leaves part of the cache in each folder with a list that
// describes neither.
TEST_F(FileCacheMove, StoppedMoveKeepsTheWholeCacheInTheOldFolder) {
  {
    TCachedFileAccessManager m(kName, kPrefix);
    Fill(m, 4);
    g_EscapeFromLook = 2;  // ESC goes down before the third entry
    m.SetCacheLocation(New);
    g_EscapeFromLook = -1;
    EXPECT_EQ(m.CacheLocation(), Old);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(QFile::exists(Derived[i])) << i;
      EXPECT_EQ(m.GetFileInfos(Derived[i], false)->FileName(), Derived[i]);
    }
  }
  EXPECT_TRUE(QDir(New).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(Remembered(), Old);
  TCachedFileAccessManager next(kName, kPrefix);
  EXPECT_EQ(next.CacheLocation(), Old);
  ASSERT_TRUE(next.Load());
  EXPECT_EQ(next.FileInfosCount(), 5);
}

struct SameFolderCase {
  const char* form;  // %1: the folder without its trailing '/'
};
class FileCacheSameFolder : public FileCacheMove, public testing::WithParamInterface<SameFolderCase> {};

// Fault: the folder in use, written another way, is taken for a new folder and "moved" onto
// itself.
TEST_P(FileCacheSameFolder, AppliesNothing) {
  TCachedFileAccessManager m(kName, kPrefix);
  Fill(m, 2);
  QString alias = QString::fromLatin1(GetParam().form).arg(Old.chopped(1));
  if (alias.contains(QStringLiteral("LINK"))) {
    const QString link = Root + QStringLiteral("link");
    ASSERT_TRUE(QFile::link(Old.chopped(1), link));
    alias = link;
  }
  m.SetCacheLocation(alias);
  EXPECT_EQ(m.CacheLocation(), Old);
  EXPECT_TRUE(QFile::exists(Derived[0]));
  EXPECT_TRUE(UI.questions.empty());
}
INSTANTIATE_TEST_SUITE_P(Forms, FileCacheSameFolder,
                         testing::Values(SameFolderCase{"%1"}, SameFolderCase{"%1/./"}, SameFolderCase{"%1//"},
                                         SameFolderCase{"LINK"}));

// Fault: the "\\?\" prefix of long names is kept as part of the folder name.
TEST_F(FileCacheMove, LongNamePrefixIsDropped) {
  TCachedFileAccessManager m(kName, kPrefix);
  Fill(m, 1);
  m.SetCacheLocation(QStringLiteral("\\\\?\\") + New);
  EXPECT_EQ(m.CacheLocation(), New);
  EXPECT_TRUE(QFile::exists(New + kPrefix + QStringLiteral("0.bin")));
}

// Fault: a folder that cannot be made leaves the cache without a folder, or (when moving)
// abandons the working one.
TEST_F(FileCacheMove, UncreatableFolderIsReported) {
  const QString blocker = Write(Root + QStringLiteral("blocker"));
  const QString impossible = blocker + QStringLiteral("/cache/");
  GetGlobalRegistryManager()->WriteValueToCaldrix2Key(kName, QStringLiteral("Cache_Location"), impossible);
  TCachedFileAccessManager m(kName, kPrefix);
  const QString fallback = CacheFolder + QLatin1Char('/') + kName + QLatin1Char('/');
  EXPECT_EQ(m.CacheLocation(), fallback);
  ASSERT_EQ(UI.questions.size(), 1u);
  EXPECT_EQ(UI.questions[0].Caption, QStringLiteral("Cache-manager[TestCache] error!"));
  EXPECT_EQ(UI.questions[0].Text,
            QStringLiteral("Error creating directory [") + impossible + QStringLiteral("]! Please check cache-settings"));
  Fill(m, 2);
  m.SetCacheLocation(impossible);
  EXPECT_EQ(UI.questions.size(), 2u);
  EXPECT_EQ(m.CacheLocation(), fallback);
  EXPECT_TRUE(QFile::exists(Derived[1]));
}

}  // namespace
