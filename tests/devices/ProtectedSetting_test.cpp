// A secret setting is never stored in clear: a plain value written by hand is read once and
// rewritten protected; a changed byte or another user's key reads as empty, not as garbage.

#include "DevicesFixture.h"
#include "core/ProtectedSetting.h"

#include <QFile>

using namespace devtest;

namespace {

class ProtectedSetting : public DevicesFixture {};

// Reading has a side effect: the plain value found in the settings is replaced by its protected
// form.
TEST_F(ProtectedSetting, PlainValueIsReadThenKeptProtected) {
  GlobalSettings_WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("s3cret pass"));
  EXPECT_EQ(ProtectedSetting_Read(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("s3cret pass"));
  const QString stored = GlobalSettings_ReadString(QStringLiteral("S"), QStringLiteral("K"), QString());
  EXPECT_TRUE(IsProtectedSettingValue(stored));
  EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
  // Closing the settings first lets the check look at the file itself, and the read after it has
  // to start from that file.
  CloseGlobalSettings();
  EXPECT_FALSE(lvtest::ReadFile(GlobalSettingsFileName()).contains("s3cret"));
  EXPECT_EQ(ProtectedSetting_Read(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("s3cret pass"));
  EXPECT_EQ(QFile::permissions(ProtectedSettingKeyFile()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
}

TEST_F(ProtectedSetting, EveryWriteLooksDifferentAndATamperedValueReadsEmpty) {
  const QString a = ProtectSettingValue(QStringLiteral("Zq9-pass")), b = ProtectSettingValue(QStringLiteral("Zq9-pass"));
  EXPECT_NE(a, b);
  QString v;
  ASSERT_TRUE(UnprotectSettingValue(a, v));
  EXPECT_EQ(v, QStringLiteral("Zq9-pass"));
  QString tampered = a;
  // The changed character lies behind the tag, so the value still looks protected and it is the
  // content check that must refuse it.
  const qsizetype at = qsizetype(qstrlen(ProtectedSettingTag)) + 4;
  // Writing a fixed letter could leave the value unchanged; swapping A and B always alters it.
  tampered[at] = tampered[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  EXPECT_FALSE(UnprotectSettingValue(tampered, v));
  GlobalSettings_WriteString(QStringLiteral("S"), QStringLiteral("K"), tampered);
  EXPECT_TRUE(ProtectedSetting_Read(QStringLiteral("S"), QStringLiteral("K")).isEmpty());
  // The direct call and the read together leave one log line, and the next check makes sure the
  // secret is not in the log.
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("could not be read")), 1);
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("Zq9-pass")), 0);
}

}  // namespace
