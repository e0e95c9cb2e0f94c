// Shell items of files, folders, links and special folders, their size text and time
// conversion, links made in a folder, and the network neighbourhood from the mount table.

#include "core/Globale_Definitionen_Shell.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// A private folder and a capturing log for each test.
class ShellItems : public testing::Test {
 protected:
  void SetUp() override {
    Log.emplace();
    Dir = lvtest::NewTempDir(QStringLiteral("shell"));
  }
  void TearDown() override {
    Log.reset();
    SetNetworkMountTableForTest(QString());
  }
  QString Make(const QString& name, const QByteArray& bytes = "data") {
    const QString path = Dir + QLatin1Char('/') + name;
    EXPECT_TRUE(lvtest::WriteFile(path, bytes));
    return path;
  }
  bool Logged(const QString& start) const {
    for (const QString& l : Log->Texts(QStringLiteral("Global")))
      if (l.startsWith(start)) return true;
    return false;
  }

  QString Dir;
  std::optional<lvtest::TLogCapture> Log;
};

// Fault: a relative name is kept relative (the file cache then finds it only from one
// folder), or a missing name is reported as an existing file.
TEST_F(ShellItems, RelativeNameOfAnExistingFileBecomesFull) {
  Make(QStringLiteral("Show.TXT"));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Dir));
  auto ns = TNamespace::CreateFromFileName(QStringLiteral("Show.TXT"));
  auto missing = TNamespace::CreateFromFileName(QStringLiteral("Absent.txt"));
  QDir::setCurrent(before);

  EXPECT_EQ(ns->NameForParsing(), QDir(Dir).canonicalPath() + QStringLiteral("/Show.TXT"));
  EXPECT_TRUE(ns->Filesystem());
  EXPECT_FALSE(ns->OffLine());
  EXPECT_FALSE(ns->Folder());
  EXPECT_EQ(ns->FileType(), QStringLiteral(".txt"));
  EXPECT_EQ(ns->SizeOfFileInt64(), 4);

  EXPECT_EQ(missing->NameForParsing(), QStringLiteral("Absent.txt"));
  EXPECT_FALSE(missing->Filesystem());
  EXPECT_TRUE(missing->OffLine());
}

// Fault: a folder is taken for a file (and opened as one), or an empty name crashes.
TEST_F(ShellItems, FolderIsNoFilesystemFileAndEmptyNameIsOffline) {
  auto folder = TNamespace::CreateFromFileName(Dir);
  EXPECT_TRUE(folder->Folder());
  EXPECT_FALSE(folder->Filesystem());
  EXPECT_FALSE(folder->OffLine());
  EXPECT_EQ(folder->SizeOfFileInt64(), 0);

  auto empty = TNamespace::CreateFromFileName(QString());
  EXPECT_TRUE(empty->OffLine());
  EXPECT_FALSE(empty->Filesystem());
}

// Fault: a dropped link is not resolved to its target, or a plain file shows link data.
TEST_F(ShellItems, LinkGivesItsTargetAndOtherItemsNoLinkData) {
  const QString target = Make(QStringLiteral("clip.mp4"), QByteArray(3000, 'x'));
  const QString link = Dir + QStringLiteral("/clip link");
  ASSERT_TRUE(QFile::link(target, link));

  auto ns = TNamespace::CreateFromFileName(link);
  ASSERT_TRUE(ns->Link());
  const TShellLinkInfoStruct& l = ns->LinkInfo();
  EXPECT_EQ(ShellLinkText(l.FullPathAndNameOfLinkFile), link);
  EXPECT_EQ(ShellLinkText(l.FullPathAndNameOfFileToExecute), target);
  EXPECT_EQ(l.FindData.nFileSizeLow, 3000u);
  EXPECT_EQ(ShellLinkText(l.FindData.cFileName, 260), QStringLiteral("clip.mp4"));
  EXPECT_EQ(ns->Result(), 0);

  auto plain = TNamespace::CreateFromFileName(target);
  EXPECT_FALSE(plain->Link());
  const TShellLinkInfoStruct zero{};
  EXPECT_EQ(std::memcmp(&plain->LinkInfo(), &zero, sizeof zero), 0);
}

// Fault: a link whose target is gone is reported as a usable file.
TEST_F(ShellItems, DanglingLinkIsALinkButNoFile) {
  const QString link = Dir + QStringLiteral("/gone");
  ASSERT_TRUE(QFile::link(Dir + QStringLiteral("/missing.wav"), link));
  auto ns = TNamespace::CreateFromFileName(link);
  EXPECT_TRUE(ns->Link());
  EXPECT_FALSE(ns->Filesystem());
  EXPECT_EQ(ShellLinkText(ns->LinkInfo().FullPathAndNameOfFileToExecute), Dir + QStringLiteral("/missing.wav"));
  EXPECT_EQ(ns->LinkInfo().FindData.nFileSizeLow, 0u);
}

// Fault: the item's times are shifted by the time zone or lost, so the caches see changes that
// never happened.
TEST_F(ShellItems, TimesMatchTheFile) {
  const QString file = Make(QStringLiteral("a.png"));
  const QDateTime modified(QDate(2023, 5, 6), QTime(7, 8, 9), Qt::LocalTime);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
  }
  auto ns = TNamespace::CreateFromFileName(file);
  EXPECT_EQ(ns->LastWriteTimeRaw(), DateTimeToFileTime(modified));
  EXPECT_NE(ns->CreationTimeRaw(), 0u);
  EXPECT_NE(ns->LastAccessTimeRaw(), 0u);
  auto missing = TNamespace::CreateFromFileName(Dir + QStringLiteral("/none.png"));
  EXPECT_EQ(missing->LastWriteTimeRaw(), 0u);
}

struct KBCase {
  int64_t Bytes;
  const char* Want;
};

class ShellSizeText : public ShellItems, public testing::WithParamInterface<KBCase> {};

// Fault: the size text rounds up, or its thousands separator follows the locale.
TEST_P(ShellSizeText, WholeKilobytesWithDotSeparators) {
  const QString file = Make(QStringLiteral("big.bin"), QByteArray());
  {
    QFile f(file);
    ASSERT_TRUE(f.resize(GetParam().Bytes));  // sparse
  }
  auto ns = TNamespace::CreateFromFileName(file);
  EXPECT_EQ(ns->SizeOfFileInt64(), GetParam().Bytes);
  EXPECT_EQ(ns->SizeOfFileKB_Str(), QString::fromLatin1(GetParam().Want));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShellSizeText,
                         testing::Values(KBCase{0, "0 KB"}, KBCase{1023, "0 KB"}, KBCase{1024000, "1.000 KB"},
                                         KBCase{1264000000, "1.234.375 KB"}));

struct DateCase {
  double DateTime;
  TFileTime Want;
};

class ShellDateTimeToFileTime : public testing::TestWithParam<DateCase> {};

constexpr TFileTime kDay = 864000000000ull;  // 100 ns units
constexpr TFileTime kDaysTo1899_12_30 = 109205;

// Fault: dates before 1899 (negative values) or their day fraction are decoded wrongly, or an
// impossible value gives a random time instead of 0.
TEST_P(ShellDateTimeToFileTime, WithoutTimeZone) {
  EXPECT_EQ(TNamespace::ConvertDateTimeToFileTime(GetParam().DateTime, false), GetParam().Want);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ShellDateTimeToFileTime,
    testing::Values(DateCase{-109205.0, 0},  // 1 January 1601 00:00
                    DateCase{0.5, kDaysTo1899_12_30 * kDay + kDay / 2},
                    DateCase{-1.25, (kDaysTo1899_12_30 - 1) * kDay + kDay / 4},  // 29.12.1899 06:00
                    DateCase{-109206.0, 0},  // before 1601
                    DateCase{std::nan(""), 0}, DateCase{1.0e300, 0}));

// Fault: the local-time form is not turned into UTC like every other file time.
TEST(ShellDateTimeConversion, LocalTimeBecomesUTC) {
  const QDateTime local(QDate(2024, 7, 1), QTime(12, 30), Qt::LocalTime);
  const double value = QDate(1899, 12, 30).daysTo(local.date()) + 0.5 + 30.0 / 1440.0;
  const TFileTime ft = TNamespace::ConvertDateTimeToFileTime(value, true);
  EXPECT_NEAR(static_cast<double>(ft), static_cast<double>(DateTimeToFileTime(local)), 10000.0);
}

// Fault: special folders point elsewhere than the folder layout's Documents, or one that does
// not exist here yields a usable item.
TEST_F(ShellItems, SpecialFolders) {
  auto docs = TNamespace::CreateFromSpecialNameSpace(CSIDL_PERSONAL);
  EXPECT_FALSE(docs->OffLine());
  EXPECT_TRUE(docs->Folder());
  EXPECT_EQ(docs->NameForParsing(), QFileInfo(GetSpecialFolderPath(TSpecialFolder::Documents)).absoluteFilePath());
  auto home = TNamespace::CreateFromSpecialNameSpace(CSIDL_PROFILE);
  EXPECT_EQ(home->NameForParsing(), QDir::homePath());

  auto network = TNamespace::CreateFromSpecialNameSpace(CSIDL_NETWORK);
  EXPECT_TRUE(network->OffLine());
  EXPECT_FALSE(network->Filesystem());
  EXPECT_TRUE(Logged(QStringLiteral("TNamespace.CreateFromSpecialNameSpace(18) exception: ")));
}

// Fault: making a favourite twice fails or duplicates it, or a taken name is overwritten.
TEST_F(ShellItems, AddLinkToMakesOneLinkAndNeverOverwrites) {
  const QString file = Make(QStringLiteral("Projects/Gala.ORV_Project_QUORL"));
  const QString favourites = Dir + QStringLiteral("/favourites");
  QDir().mkpath(favourites);
  auto ns = TNamespace::CreateFromFileName(file);
  ns->AddLinkTo(favourites);
  ns->AddLinkTo(favourites);
  const QFileInfo link(favourites + QStringLiteral("/Gala.ORV_Project_QUORL"));
  EXPECT_TRUE(link.isSymLink());
  EXPECT_EQ(link.symLinkTarget(), file);
  EXPECT_TRUE(Log->Texts(QStringLiteral("Global")).empty());

  const QString other = Dir + QStringLiteral("/other");
  const QString taken = Make(QStringLiteral("other/Gala.ORV_Project_QUORL"), "mine");
  ns->AddLinkTo(other);
  EXPECT_EQ(lvtest::ReadFile(taken), QByteArray("mine"));
  EXPECT_TRUE(Logged(QStringLiteral("TNamespace.AddLinkTo exception (a file of that name")));

  ns->AddLinkTo(Dir + QStringLiteral("/no such folder"));
  EXPECT_TRUE(Logged(QStringLiteral("TNamespace.AddLinkTo exception (no such folder: ")));
}

// ---- network neighbourhood ----

// Fault: hosts of network mounts are missed, listed twice in another case, or mixed with
// local disks; a second refresh keeps stale names.
TEST_F(ShellItems, NeighbourhoodListsNetworkHostsOnce) {
  const QString table = Make(QStringLiteral("mounts"),
                             "/dev/sda1 / ext4 rw 0 0\n"
                             "//Alpha/show /mnt/show cifs rw 0 0\n"
                             "beta:/export /mnt/b nfs rw 0 0\n"
                             "operator@delta:/media /mnt/d fuse.sshfs rw 0 0\n"
                             "//alpha/other /mnt/other smb3 rw 0 0\n"
                             "tmpfs /tmp tmpfs rw 0 0\n");
  SetNetworkMountTableForTest(table);
  TNetworkNeighborhood n;
  EXPECT_TRUE(n.NeighborhoodAvailable());
  QStringList items{QStringLiteral("kept")};
  n.ListComputers(items);
  EXPECT_EQ(items, (QStringList{QStringLiteral("kept"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                                QStringLiteral("delta")}));
  EXPECT_EQ(Log->Texts(QStringLiteral("Global")).front(), QStringLiteral("NetworkNeighborhood.Refresh..."));
  EXPECT_TRUE(Logged(QStringLiteral("NetworkNeighborhood.Refresh.Examine: alpha")));
  EXPECT_TRUE(Logged(QStringLiteral("TNetworkNeighborhood.Refresh.Add: delta")));
  EXPECT_EQ(Log->Texts(QStringLiteral("Global")).back(), QStringLiteral("NetworkNeighborhood.Refresh...OK"));

  ASSERT_TRUE(lvtest::WriteFile(table, "[fe80::2]:/x /mnt/x nfs4 rw 0 0\n"));
  n.Refresh();
  items.clear();
  n.ListComputers(items);
  EXPECT_EQ(items, QStringList{QStringLiteral("fe80::2")});
}

// Fault: a refresh without a readable neighbourhood reports it available or skips its closing
// log line.
TEST_F(ShellItems, NeighbourhoodWithoutNetworkIsEmptyAndUnavailable) {
  SetNetworkMountTableForTest(Dir + QStringLiteral("/no mount table"));
  TNetworkNeighborhood n;
  EXPECT_FALSE(n.NeighborhoodAvailable());
  QStringList items;
  n.ListComputers(items);
  EXPECT_TRUE(items.isEmpty());
  EXPECT_TRUE(Logged(QStringLiteral("NetworkNeighborhood.Refresh exception: ")));
  EXPECT_EQ(Log->Texts(QStringLiteral("Global")).back(), QStringLiteral("NetworkNeighborhood.Refresh...OK"));
}

}  // namespace
