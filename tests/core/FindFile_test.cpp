// The file finder: breadth-first order of a tree, the attribute filter and its totals, the
// name mask, stopping, link loops and folders that cannot be read.

#include "core/FindFile.h"

#include "core/Globale_Definitionen_Log.h"

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "UnreadableFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <optional>
#include <vector>

namespace {

class FindFileTree : public testing::Test {
 protected:
  void SetUp() override {
    Log.emplace();
    Root = lvtest::NewTempDir(QStringLiteral("find")) + QLatin1Char('/');
    Make(QStringLiteral("b.txt"));
    Make(QStringLiteral("A.TXT"));
    Make(QStringLiteral(".hidden"));
    Make(QStringLiteral("sub/c.txt"));
    Make(QStringLiteral("sub/deep/d.txt"));
    Make(QStringLiteral("zsub/e.dat"));
  }
  void TearDown() override { Log.reset(); }
  void Make(const QString& rel, const QByteArray& bytes = "1234") {
    ASSERT_TRUE(lvtest::WriteFile(Root + rel, bytes));
  }
  QStringList Relative(const TFindFile& f) const {
    QStringList out;
    for (const QString& n : f.Files()) out << n.mid(Root.size());
    return out;
  }

  QString Root;
  std::optional<lvtest::TLogCapture> Log;
};

// Fault: subfolders listed before their parent's own files, or depth first, so callers that
// take the first match pick a file from deep inside the tree.
TEST_F(FindFileTree, RecurseListsBreadthFirstWithEachFoldersFilesInNameOrder) {
  TFindFile f;
  f.SetDirectory(Root);
  f.SetRecurse(true);
  f.Execute();
  EXPECT_EQ(Relative(f), (QStringList{".hidden", "A.TXT", "b.txt", "sub/c.txt", "zsub/e.dat", "sub/deep/d.txt"}));
  EXPECT_EQ(f.TotalFile(), 6);
  EXPECT_EQ(f.TotalDir(), 0);
  EXPECT_EQ(f.TotalSpace(), 24);
}

struct FilterCase {
  const char* filter;
  TAttrOptions attributes;
  QStringList want;
  int dirs;
};
class FindFileFilter : public FindFileTree, public testing::WithParamInterface<FilterCase> {};

// Fault: the mask compared with case (projects name "*.TXT"), "*.*" missing names without a
// dot, folders or hidden files listed although the attribute filter leaves them out.
TEST_P(FindFileFilter, OneFolderByMaskAndAttributes) {
  const FilterCase& c = GetParam();
  TFindFile f;
  f.SetDirectory(Root.chopped(1));  // without the trailing '/'
  f.SetFilter(QString::fromLatin1(c.filter));
  f.SetAttributes(c.attributes);
  f.Execute();
  EXPECT_EQ(Relative(f), c.want);
  EXPECT_EQ(f.TotalDir(), c.dirs);
}
const TAttrOptions kDefault{ffReadOnly, ffHidden, ffSystem, ffArchive};
INSTANTIATE_TEST_SUITE_P(
    Masks, FindFileFilter,
    testing::Values(FilterCase{"*.*", kDefault, {".hidden", "A.TXT", "b.txt"}, 0},
                    FilterCase{"*.txt", kDefault, {"A.TXT", "b.txt"}, 0},
                    FilterCase{"*.*", {ffArchive}, {"A.TXT", "b.txt"}, 0},
                    FilterCase{"*.*", {ffArchive, ffDirectory}, {"A.TXT", "b.txt", "sub", "zsub"}, 2}));

// Fault: an empty folder name lists the working folder; an abort is forgotten by the next run.
TEST_F(FindFileTree, EmptyDirectoryListsNothingAndAbortStaysSet) {
  int before = 0, after = 0, paths = 0;
  TFindFile f;
  f.BeforeExecute = [&](TFindFile*) { ++before; };
  f.AfterExecute = [&](TFindFile*) { ++after; };
  f.OnNewPath = [&](TFindFile*, const QString&, bool& Abort) {
    ++paths;
    Abort = true;
  };
  f.Execute();
  EXPECT_TRUE(f.Files().isEmpty());
  EXPECT_EQ(paths, 0);
  f.SetDirectory(Root);
  f.SetRecurse(true);
  f.Execute();
  EXPECT_TRUE(f.Files().isEmpty());
  EXPECT_EQ(paths, 1);
  EXPECT_TRUE(f.Abort());
  f.Execute();
  EXPECT_EQ(paths, 1) << "a stopped finder stays stopped";
  EXPECT_EQ(before, 3);
  EXPECT_EQ(after, 3);
}

// Fault: the size total kept as a wider number (callers expect the system's wrapping counter).
TEST_F(FindFileTree, TotalSpaceWrapsPast2GiB) {
  const QString dir = lvtest::NewTempDir(QStringLiteral("big")) + QLatin1Char('/');
  QFile big(dir + QStringLiteral("big.bin"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(qint64(3) << 30));  // sparse
  big.close();
  ASSERT_TRUE(lvtest::WriteFile(dir + QStringLiteral("small.bin"), QByteArray(100, 'x')));
  TFindFile f;
  f.SetDirectory(dir);
  f.Execute();
  EXPECT_EQ(f.TotalSpace(), int32_t(uint32_t(0xC0000000u) + 100u));
}

// Fault: a link to an ancestor folder makes the breadth-first queue endless.
TEST_F(FindFileTree, LinkLoopIsListedOnce) {
  ASSERT_EQ(symlink(QFile::encodeName(Root).constData(), QFile::encodeName(Root + QStringLiteral("sub/back")).constData()), 0);
  TFindFile f;
  f.SetDirectory(Root);
  f.SetRecurse(true);
  f.Execute();
  EXPECT_EQ(f.Files().filter(QStringLiteral("b.txt")).size(), 1);
  EXPECT_EQ(f.TotalFile(), 6);
}

// Fault: an unreadable folder stops the listing or passes unnoticed.
TEST_F(FindFileTree, UnreadableFolderIsLoggedAndSkipped) {
  TFindFile f;
  f.SetDirectory(Root);
  f.SetRecurse(true);
  {
    TUnreadableFolder locked(Root + QStringLiteral("sub"));
    f.Execute();
  }
  EXPECT_EQ(Relative(f), (QStringList{".hidden", "A.TXT", "b.txt", "zsub/e.dat"}));
  bool logged = false;
  for (const QString& l : Log->Texts()) logged = logged || l.contains(QStringLiteral("cannot be read"));
  EXPECT_TRUE(logged);
}

}  // namespace
