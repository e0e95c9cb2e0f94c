// Copying a project with its files. Faults it guards against: stored names with ".." writing
// outside the destination, a failed or skipped file still reported as success, ESC cancelling
// the block copy but the file then copied anyway, two sources silently replacing each other at
// one destination, and a copy writing onto one of its own sources.

#include "common/TestEnv.h"
#include "project/ProjectCopy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// Stands in for the user and the user interface during a copy. It answers the overwrite question
// with a fixed flag, turns ESC on by itself once progress has been reported, and keeps the log
// lines so that a case can look for an exact message.
struct THost final : IProjectCopyHost {
  bool Overwrite = false, Escape = false, EscapeSeen = false;
  QStringList Lines;
  int64_t LastProgress = 0;
  bool OverwriteFile(const QString&, const QString&) override { return Overwrite; }
  // The answer latches: after it has been true once it stays true, even if Progress later reports
  // 0 again. With Escape left false it stays false for the whole copy.
  bool EscapePressed() override {
    // ESC once the first block of the file is through.
    EscapeSeen = EscapeSeen || (Escape && LastProgress > 0);
    return EscapeSeen;
  }
  void Progress(int64_t Copied, int64_t, int32_t, int32_t, const QString&, const QString&) override { LastProgress = Copied; }
  void Log(const QString& Line) override { Lines << Line; }
};

// A project folder with its show and two media files, and a destination folder beside it.
struct TTree {
  // The members are initialised in the order of their declaration and build on one another: Src
  // and Out need Base, and Show, A and B need Src. Moving Base or Src further down would build
  // paths from strings that are not set yet.
  QString Base = lvtest::NewTempDir(QStringLiteral("copy"));
  QString Src = Base + QStringLiteral("/src");
  QString Out = Base + QStringLiteral("/out");
  QString Show = Src + QStringLiteral("/show.prj");
  QString A = Src + QStringLiteral("/media/a.png");
  QString B = Src + QStringLiteral("/media/b.wav");
  TTree() {
    QDir().mkpath(Src + QStringLiteral("/media"));
    QDir().mkpath(Out);
    lvtest::WriteFile(Show, "show");
    lvtest::WriteFile(A, "picture");
    lvtest::WriteFile(B, "sound");
  }
  // Where a file outside the destination goes: its folder without the root, below Out.
  QString Below(const QString& File) const { return Out + QLatin1Char('/') + File.mid(1); }
  // The project file does not follow the rule of Below: it is written under this new name directly
  // in Out.
  QString Project() const { return Out + QStringLiteral("/Copy of show.prj"); }
};

// A missing file and an empty one both give an empty array. Comparing with non-empty text
// therefore proves that the file exists too, while a check for absence has to use
// QFileInfo::exists.
QByteArray Read(const QString& F) {
  QFile f(F);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One row of the table. Both functions get the same tree and host, so what Arrange sets up can be
// found again in Check through them.
struct Case {
  const char* Name;
  // Changes tree, files, options and host before the copy; checks the result after it.
  std::function<void(TTree&, std::vector<TProjectCopyFile>&, TProjectCopyOptions&, THost&)> Arrange;
  std::function<void(const TTree&, const TProjectCopyResult&, const THost&)> Check;
};

class ProjectCopy : public testing::TestWithParam<Case> {};

// Runs one case: builds a fresh tree, lets Arrange change the inputs, copies, and then lets Check
// judge the result. The list starts as show, a.png, b.wav, and the cases rely on that order when
// they use an index or expect "[2 of 3]" in a message.
TEST_P(ProjectCopy, CopiesWhatItShouldAndReportsWhatItDidNot) {
  TTree tree;
  std::vector<TProjectCopyFile> files{{tree.Show}, {tree.A}, {tree.B}};
  TProjectCopyOptions options;
  options.DestinationProject = tree.Project();
  THost host;
  // The current folder belongs to the whole process and one case changes it. It is put back right
  // after the copy, before Check runs, so that later tests do not inherit it.
  const QString cwd = QDir::currentPath();
  GetParam().Arrange(tree, files, options, host);
  const TProjectCopyResult r = CopyProjectWithFiles(files, tree.Show, options, host);
  QDir::setCurrent(cwd);
  GetParam().Check(tree, r, host);
  // The existence test is needed for the case that deletes a.png in Arrange; Read would return an
  // empty array there and the comparison would fail.
  if (QFileInfo::exists(tree.A)) EXPECT_EQ(Read(tree.A), "picture") << "a source never changes";
  EXPECT_EQ(Read(tree.Show), "show");
}

// The lambdas capture nothing, so a path that Arrange creates has to be built again from the tree
// in Check.
const Case kCases[] = {
    {"FoldersAndProjectName", [](TTree&, auto&, auto&, THost&) {},
     [](const TTree& t, const TProjectCopyResult& r, const THost&) {
       EXPECT_TRUE(r.Succeeded());
       // The project file counts as a copied file as well: show, picture and sound make 3.
       EXPECT_EQ(r.Copied, 3);
       EXPECT_EQ(Read(t.Project()), "show");
       EXPECT_EQ(Read(t.Below(t.A)), "picture");
       EXPECT_EQ(Read(t.Below(t.B)), "sound");
     }},
    {"UntickedFilesAreNeitherCopiedNorCounted",
     [](TTree&, std::vector<TProjectCopyFile>& f, auto&, THost&) {
       f[2].Checked = false;
       // "show" has 4 bytes and "picture" 7. The 5 bytes of the unticked "sound" must be missing
       // from the sum.
       EXPECT_EQ(ProjectCopyBytesToCopy(f), 4 + 7);
     },
     [](const TTree& t, const TProjectCopyResult& r, const THost&) {
       EXPECT_TRUE(r.Succeeded());
       EXPECT_FALSE(QFileInfo::exists(t.Below(t.B)));
     }},
    {"AFileBelowTheDestinationStaysWhereItIs",
     [](TTree& t, std::vector<TProjectCopyFile>& f, auto&, THost&) {
       QDir().mkpath(t.Out + QStringLiteral("/sub"));
       lvtest::WriteFile(t.Out + QStringLiteral("/sub/a.png"), "inside");
       f.push_back({t.Out + QStringLiteral("/sub/a.png")});
     },
     [](const TTree& t, const TProjectCopyResult& r, const THost&) {
       EXPECT_TRUE(r.Succeeded()) << r.Failed.join(',').toStdString();
       EXPECT_EQ(Read(t.Out + QStringLiteral("/sub/a.png")), "inside");
       // This path would appear if the file were treated like an outside source and its folder
       // were added below the destination once more.
       EXPECT_FALSE(QFileInfo::exists(t.Out + QStringLiteral("/sub/sub")));
     }},
    {"AStoredNameThatLeavesTheDestinationIsRefused",
     [](TTree& t, std::vector<TProjectCopyFile>& f, auto&, THost&) {
       // The stored name is relative, so it is resolved from src/media: two levels up is Base,
       // where x.txt really exists. The refusal is thus caused by the name and not by a missing
       // source.
       QDir::setCurrent(t.Src + QStringLiteral("/media"));
       f.push_back({QStringLiteral("../../x.txt")});
       lvtest::WriteFile(t.Base + QStringLiteral("/x.txt"), "x");
     },
     [](const TTree& t, const TProjectCopyResult& r, const THost&) {
       EXPECT_FALSE(r.Succeeded());
       EXPECT_EQ(r.Failed, QStringList{QStringLiteral("../../x.txt")});
       // Src and Out are folders and do not show up in this listing, so the source x.txt has to be
       // the sole entry.
       EXPECT_EQ(QDir(t.Base).entryList(QDir::Files), QStringList{QStringLiteral("x.txt")}) << "nothing written outside";
       EXPECT_EQ(Read(t.Below(t.A)), "picture") << "the others are copied";
     }},
    {"NoKeepsAnExistingFile",
     [](TTree& t, auto&, TProjectCopyOptions& o, THost& h) {
       o.OverwriteAll = false;
       h.Overwrite = false;
       QDir().mkpath(QFileInfo(t.Below(t.A)).path());
       lvtest::WriteFile(t.Below(t.A), "older");
     },
     [](const TTree& t, const TProjectCopyResult& r, const THost&) {
       EXPECT_EQ(Read(t.Below(t.A)), "older");
       // Kept holds destination paths, whereas Failed holds the source names as they were given. A
       // kept file is not counted in Copied, which leaves 2.
       EXPECT_EQ(r.Kept, QStringList{t.Below(t.A)});
       EXPECT_EQ(r.Copied, 2);
     }},
    {"OverwriteAllReplaces",
     [](TTree& t, auto&, TProjectCopyOptions& o, THost&) {
       o.OverwriteAll = true;
       QDir().mkpath(QFileInfo(t.Below(t.A)).path());
       lvtest::WriteFile(t.Below(t.A), "older");
     },
     [](const TTree& t, const TProjectCopyResult& r, const THost&) {
       EXPECT_TRUE(r.Succeeded());
       EXPECT_EQ(Read(t.Below(t.A)), "picture");
     }},
    {"AWriteProtectedTargetIsAnErrorWithIgnoreErrors",
     [](TTree& t, auto&, TProjectCopyOptions& o, THost&) {
       o.IgnoreErrors = true;
       QDir().mkpath(QFileInfo(t.Below(t.A)).path());
       lvtest::WriteFile(t.Below(t.A), "older");
       // Leaves the owner read permission without write permission, which is what the copy has to
       // notice before it replaces "older".
       QFile::setPermissions(t.Below(t.A), QFileDevice::ReadOwner);
     },
     [](const TTree& t, const TProjectCopyResult& r, const THost& h) {
       EXPECT_FALSE(r.Succeeded());
       EXPECT_EQ(r.Failed, QStringList{t.A});
       EXPECT_EQ(Read(t.Below(t.A)), "older");
       EXPECT_EQ(Read(t.Below(t.B)), "sound") << "the copy went on";
       EXPECT_TRUE(h.Lines.contains(QStringLiteral("Copy ERROR (Destination write-protected) at: ") + t.Below(t.A)));
     }},
    {"AMissingSourceIsSkippedAndListed",
     [](TTree& t, auto&, auto&, THost&) { QFile::remove(t.A); },
     [](const TTree& t, const TProjectCopyResult& r, const THost& h) {
       EXPECT_FALSE(r.Succeeded());
       // The missing file keeps its place in the numbering: a.png is the second of three entries,
       // and the total is not reduced.
       EXPECT_TRUE(h.Lines.contains(QStringLiteral("Source-file not found -> Ignoring file [2 of 3]: ") + t.A));
       EXPECT_EQ(Read(t.Below(t.B)), "sound");
     }},
    {"EscDuringALargeFileAsksAndYesStops",
     [](TTree& t, std::vector<TProjectCopyFile>& f, auto&, THost& h) {
       // 64 << 20 is 67,108,864 bytes, enough for progress to be reported while the file is still
       // being copied. THost needs such a report before it signals ESC.
       lvtest::WriteFile(t.Src + QStringLiteral("/media/big.mov"), QByteArray(64 << 20, 'v'));
       // Placed between the project file and a.png, so that a.png can show that nothing after the
       // cancelled file is copied.
       f.insert(f.begin() + 1, {t.Src + QStringLiteral("/media/big.mov")});
       h.Escape = true;
     },
     [](const TTree& t, const TProjectCopyResult& r, const THost&) {
       EXPECT_TRUE(r.Canceled);
       EXPECT_FALSE(QFileInfo::exists(t.Below(t.Src + QStringLiteral("/media/big.mov")))) << "no fallback after ESC";
       EXPECT_FALSE(QFileInfo::exists(t.Below(t.A))) << "the rest is not copied";
     }},
    {"TheSameFileUnderTwoSpellingsIsCopiedOnce",
     [](TTree& t, std::vector<TProjectCopyFile>& f, auto&, THost&) {
       // The doubled slash and the "." lead to the same file as tree.A. The duplicate is dropped
       // silently: Copied stays 3 and nothing is listed as failed.
       f.push_back({t.Src + QStringLiteral("//media/./a.png")});
     },
     [](const TTree& t, const TProjectCopyResult& r, const THost&) {
       EXPECT_TRUE(r.Succeeded()) << r.Failed.join(',').toStdString();
       EXPECT_EQ(r.Copied, 3);
       EXPECT_EQ(Read(t.Below(t.A)), "picture");
     }},
    // A folder of the destination that links to another one puts two sources onto one file.
    {"TwoFilesForOneDestinationCopyOnlyTheFirst",
     [](TTree& t, std::vector<TProjectCopyFile>& f, auto&, THost&) {
       QDir().mkpath(t.Src + QStringLiteral("/link"));
       lvtest::WriteFile(t.Src + QStringLiteral("/link/a.png"), "second");
       QDir().mkpath(QFileInfo(t.Below(t.A)).path());
       // QFile::link takes the target first and the link name second. Below Out, "link" now points
       // to "media", so the destinations of media/a.png and link/a.png differ as text but are one
       // file on disk. Comparing path strings alone would not find this collision.
       ASSERT_TRUE(QFile::link(QFileInfo(t.Below(t.A)).path(), QFileInfo(t.Below(t.Src + QStringLiteral("/link/a.png"))).path()));
       f.push_back({t.Src + QStringLiteral("/link/a.png")});
     },
     [](const TTree& t, const TProjectCopyResult& r, const THost& h) {
       EXPECT_FALSE(r.Succeeded());
       EXPECT_EQ(r.Failed, QStringList{t.Src + QStringLiteral("/link/a.png")});
       EXPECT_EQ(Read(t.Below(t.A)), "picture") << "the second source does not replace the first";
       EXPECT_TRUE(h.Lines.contains(QStringLiteral("Refused (another file goes to the same destination): ") + t.Src +
                                    QStringLiteral("/link/a.png")))
           << h.Lines.join('|').toStdString();
     }},
    {"ACopyNeverWritesOntoAnotherSource",
     [](TTree& t, std::vector<TProjectCopyFile>& f, auto&, THost&) {
       QDir().mkpath(QFileInfo(t.Below(t.A)).path());
       lvtest::WriteFile(t.Below(t.A), "other");
       // The file that a.png would be copied onto is itself in the list. Here the earlier entry
       // a.png is refused, because writing it would destroy the content "other" of a later source.
       f.push_back({t.Below(t.A)});
     },
     [](const TTree& t, const TProjectCopyResult& r, const THost&) {
       EXPECT_FALSE(r.Succeeded());
       EXPECT_EQ(r.Failed, QStringList{t.A});
       EXPECT_EQ(Read(t.Below(t.A)), "other");
     }},
};

// The case name becomes part of the test name, so it has to be unique in the table and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Tree, ProjectCopy, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& I) { return std::string(I.param.Name); });

}  // namespace
