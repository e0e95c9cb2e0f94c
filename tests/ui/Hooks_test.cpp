// The UI foundation's services reach the core through the installed hooks.

#include "UITestSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/ORV_ThemeManager.h"
#include "ui/ORVDialogMessage.h"
#include "ui/ORV_VisualStyles.h"
#include "ui/UIFoundation_Hooks.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

int g_ExitCode = -1;
void RecordExit(int Code) { g_ExitCode = Code; }

class InstalledHooks : public testing::Test {
 protected:
  void SetUp() override { InstallUIFoundationHooks(); }
  void TearDown() override {
    RemoveUIFoundationHooks();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
  }
  lvtest::TLogCapture log;
};

TEST_F(InstalledHooks, SettingsFailureAsksThroughTheTimedBox) {
  // Guards against the settings failure going unseen: the core must show the program's box.
  CloseGlobalSettings();
  const QString dir = lvtest::NewTempDir(QStringLiteral("hooksettings"));
  SetGlobalSettingsFolder(dir + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/lumaVISO_test.INI")));  // unreadable as a file
  SetGlobalSettingsExitHook(&RecordExit);
  QString caption;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    caption = Box->windowTitle();
    Box->Press(IDOK);
  });
  GlobalSettings_ReadInteger(QStringLiteral("Global Settings"), QStringLiteral("TimeFormat"), 1);
  SetGlobalSettingsExitHook(nullptr);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  EXPECT_EQ(caption, QStringLiteral("Init-error"));
  EXPECT_TRUE(log.Has(QStringLiteral("Messagebox [Init-error - Inifile creation failed] -> OK")));
  EXPECT_EQ(g_ExitCode, 1);
}

TEST_F(InstalledHooks, ThemesActivateVisualStyles) {
  // Guards against themes that cannot change the visual style.
  TORV_ThemeManager manager(lvtest::NewTempDir(QStringLiteral("hookthemes")) + QLatin1Char('/'));
  ASSERT_TRUE(manager.ActivateTheme(QStringLiteral("> ORV Jet")));
  EXPECT_EQ(ApplicationStyleName(), QStringLiteral("Jet"));
  ASSERT_TRUE(manager.ActivateTheme(QStringLiteral("> ORV Glow")));
  EXPECT_EQ(ApplicationStyleName(), QStringLiteral("Glow"));
}

}  // namespace
