// A LAN server serves the open project's own files only: every name is judged by where it
// really lies, so "..", links and other spellings cannot reach anything else.

#include "common/TestEnv.h"
#include "lan_group/LANServingRule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Answers each query from a plain field, so a test changes what the server has open by assigning
// to it. An empty Project stands for no open project.
struct TFakeServed final : ILANServedFiles {
  QString Project, Undo;
  QStringList Used, Preset, Media;
  QString ProjectFileName() override { return Project; }
  QStringList UsedFiles() override { return Used; }
  QStringList PresetFiles() override { return Preset; }
  QStringList MediaFolders() override { return Media; }
  QString UndoFolder() override { return Undo; }
};

struct TCase {
  const char* Path;  // below the test's root
  bool Served;
};

class ServingRule : public testing::TestWithParam<TCase> {
 protected:
  // Runs once for the parameterised suite and once for the plain TEST_F suite, so both get a
  // folder tree of their own. The tests only read the tree, which lets the cases of a suite share
  // it.
  static void SetUpTestSuite() {
    Root = new QString(lvtest::NewTempDir(QStringLiteral("serving")));
    for (const char* f : {"show/Show.ORV_Project_lumaVISO_dododize", "show/clips/a.wav", "media/deep/b.png",
                          "other/used.wav", "other/secret.txt", "warp/W1.ORV_Warp", "warp/W2.ORV_Warp",
                          "undo/Show.ORV_Project_lumaVISO_dododize.u01", "undo/Other.ORV_Project_lumaVISO_dododize.u01"})
      ASSERT_TRUE(lvtest::WriteFile(*Root + u'/' + QLatin1String(f), "x"));
    // The folder has to exist: "show/sub/../../other/secret.txt" then names a real file, and its
    // refusal comes from where it lies, not from a failed look-up. It is also the case of a folder
    // asked for as a file.
    ASSERT_TRUE(QDir(*Root + QStringLiteral("/show/sub")).mkpath(QStringLiteral(".")));
    // The link's own path is inside the project's folder while its target is outside; the next one
    // does the same with a whole folder below the media folder.
    ASSERT_TRUE(QFile::link(*Root + QStringLiteral("/other/secret.txt"), *Root + QStringLiteral("/show/link.txt")));
    ASSERT_TRUE(QFile::link(*Root + QStringLiteral("/other"), *Root + QStringLiteral("/media/outside")));
  }
  static void TearDownTestSuite() {
    delete Root;
    Root = nullptr;
  }
  // F is refilled for each test, so clearing Project in one test does not reach the next.
  void SetUp() override {
    F.Project = *Root + QStringLiteral("/show/Show.ORV_Project_lumaVISO_dododize");
    F.Undo = *Root + QStringLiteral("/undo");
    // Only the single file is listed. Its neighbour other/secret.txt must stay refused, just as W2
    // must beside the listed W1.
    F.Used = {*Root + QStringLiteral("/other/used.wav")};
    F.Preset = {*Root + QStringLiteral("/warp/W1.ORV_Warp")};
    F.Media = {*Root + QStringLiteral("/media")};
  }
  static QString* Root;
  TFakeServed F;
};
QString* ServingRule::Root = nullptr;

TEST_P(ServingRule, ServesOnlyTheProjectsOwnFiles) {
  // The path is joined as it stands, without cleaning, so ".." parts reach MayServeFile.
  const QString path = *Root + u'/' + QLatin1String(GetParam().Path);
  EXPECT_EQ(lan::MayServeFile(&F, path), GetParam().Served) << GetParam().Path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ServingRule,
    testing::Values(TCase{"show/Show.ORV_Project_lumaVISO_dododize", true}, TCase{"show/clips/a.wav", true},
                    TCase{"media/deep/b.png", true}, TCase{"other/used.wav", true}, TCase{"warp/W1.ORV_Warp", true},
                    TCase{"undo/Show.ORV_Project_lumaVISO_dododize.u01", true},
                    // Everything else, however it is spelled.
                    TCase{"other/secret.txt", false}, TCase{"warp/W2.ORV_Warp", false},
                    TCase{"undo/Other.ORV_Project_lumaVISO_dododize.u01", false},
                    TCase{"show/sub/../../other/secret.txt", false}, TCase{"show/link.txt", false},
                    TCase{"media/outside/secret.txt", false}, TCase{"show/clips/missing.wav", false},
                    TCase{"show/sub", false}));

TEST_F(ServingRule, NothingWithoutAnOpenProjectOrASource) {
  const QString a = *Root + QStringLiteral("/show/clips/a.wav");
  EXPECT_FALSE(lan::MayServeFile(nullptr, a));
  // With the project gone, the media file is refused too, although F.Media still lists its folder.
  F.Project.clear();
  EXPECT_FALSE(lan::MayServeFile(&F, a));
  EXPECT_FALSE(lan::MayServeFile(&F, *Root + QStringLiteral("/media/deep/b.png")));
}

TEST_F(ServingRule, UndoNamesMapIntoTheUndoFolderForTheProjectOnly) {
  // Only the last part of the client's path counts, with "\" or "/" as separator. The .u07 step
  // was never created on disk, so the mapping does not depend on the file being there.
  EXPECT_EQ(lan::ServedUndoFileName(F, QStringLiteral("C:\\x\\Show.ORV_Project_lumaVISO_dododize.u07")),
            *Root + QStringLiteral("/undo/Show.ORV_Project_lumaVISO_dododize.u07"));
  // As the undo manager names its steps.
  EXPECT_EQ(lan::ServedUndoFileName(F, QStringLiteral("/client/Temp/Show_ORV_Project_lumaVISO_dododize.U01")),
            *Root + QStringLiteral("/undo/Show_ORV_Project_lumaVISO_dododize.U01"));
  // Another project's steps give an empty name in both spellings, and so does the right project
  // with an ending that is no undo step.
  EXPECT_TRUE(lan::ServedUndoFileName(F, QStringLiteral("Other.ORV_Project_lumaVISO_dododize.u07")).isEmpty());
  EXPECT_TRUE(lan::ServedUndoFileName(F, QStringLiteral("Other_ORV_Project_lumaVISO_dododize.U01")).isEmpty());
  EXPECT_TRUE(lan::ServedUndoFileName(F, QStringLiteral("Show.ORV_Project_lumaVISO_dododize.wav")).isEmpty());
}

}  // namespace
