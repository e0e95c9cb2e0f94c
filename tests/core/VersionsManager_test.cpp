// Numbered backups: the newest is _Backup_0, the count is clamped to 0..9, and a missing file
// is reported as no backup.

#include "core/Versions_Manager.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Saves one file repeatedly in a temporary folder and counts the backups left, then checks whether
// the limit comes from the manager itself or from the program setting behind a hook. A save moves
// the file away, so the loop writes it afresh each time. The expected count is the smaller of the
// saves and the clamped limit plus one.
struct Case {
  int maxVersions;
  int saves;
  int wantBackups;
};
class VersionsManager : public testing::TestWithParam<Case> {};

TEST_P(VersionsManager, KeepsMaxPlusOneNewestFirst) {
  const QString dir = lvtest::NewTempDir(QStringLiteral("versions"));
  const QString file = dir + QStringLiteral("/Show.abc");
  TVersions_Manager m(false);
  m.SetMaxVersions(GetParam().maxVersions);
  for (int i = 0; i < GetParam().saves; ++i) {
    ASSERT_TRUE(lvtest::WriteFile(file, QByteArray::number(i)));
    EXPECT_TRUE(m.Save(file));
    EXPECT_FALSE(QFile::exists(file));
  }
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), GetParam().wantBackups);
  EXPECT_EQ(lvtest::ReadFile(TVersions_Manager::BackupFileName(file, 0)),
            QByteArray::number(GetParam().saves - 1));
}
// 99 is clamped to 9, so 12 saves leave 10 files, and -4 becomes 0, which leaves 1.
INSTANTIATE_TEST_SUITE_P(Counts, VersionsManager,
                         testing::Values(Case{0, 3, 1}, Case{2, 5, 3}, Case{99, 12, 10}, Case{-4, 2, 1}));

TEST(VersionsManagerErrors, MissingFileGivesFalse) {
  TVersions_Manager m(false);
  EXPECT_EQ(m.MaxVersions(), 2);
  EXPECT_FALSE(m.Save(lvtest::NewTempDir() + QStringLiteral("/none.abc")));
}

struct FakeSettings : IVersionsSettingsHook {
  int value = 7;
  int GetMaxVersions() const override { return value; }
  void SetMaxVersions(int v) override { value = v; }
};

TEST(VersionsManagerSettings, FollowsTheProgramSettingOnlyWhenAsked) {
  FakeSettings settings;
  SetVersionsSettingsHook(&settings);
  {
    TVersions_Manager own(false);
    EXPECT_EQ(own.MaxVersions(), 2);
    TVersions_Manager project(true);
    EXPECT_EQ(project.MaxVersions(), 7);
    project.SetMaxVersions(4);
  }
  EXPECT_EQ(settings.value, 4);
  // The hook points to a local object, so it is cleared before that object goes.
  SetVersionsSettingsHook(nullptr);
}

}  // namespace
