// The UI foundation's services reach the core through the installed hooks.

#include "UITestSupport.h"
#include "common/TestEnv.h"
#include "core/CachedFile_Manager.h"
#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/ORV_ThemeManager.h"
#include "core/Globale_Definitionen_Window.h"
#include "ui/QMT_Components.h"
#include "ui/ORVDialogMessage.h"
#include "ui/ORV_VisualStyles.h"
#include "ui/Progress_Dlg.h"
#include "ui/UIFoundation_Hooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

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

TEST_F(InstalledHooks, PopupMenusDriveTheMenuLoopState) {
  // Fault: a shown popup menu leaves the program outside its menu loop, so idle work and
  // repaints run under the open menu.
  TORVPopupMenu menu;
  menu.addAction(QStringLiteral("item"));
  ASSERT_TRUE(PopupList()->Items().contains(&menu));
  EXPECT_FALSE(MenuLoopActive());
  menu.popup(QPoint(10, 10));
  EXPECT_TRUE(MenuLoopActive());
  menu.hide();
  EXPECT_FALSE(MenuLoopActive());
}

TEST_F(InstalledHooks, ThemesActivateVisualStyles) {
  // Guards against themes that cannot change the visual style.
  TORV_ThemeManager manager(lvtest::NewTempDir(QStringLiteral("hookthemes")) + QLatin1Char('/'));
  ASSERT_TRUE(manager.ActivateTheme(QStringLiteral("> ORV Jet")));
  EXPECT_EQ(ApplicationStyleName(), QStringLiteral("Jet"));
  ASSERT_TRUE(manager.ActivateTheme(QStringLiteral("> ORV Glow")));
  EXPECT_EQ(ApplicationStyleName(), QStringLiteral("Glow"));
}

// The file cache asks through the timed box; nobody answers, so each box runs out.
class InstalledCacheHooks : public InstalledHooks {
 protected:
  void SetUp() override {
    InstalledHooks::SetUp();
    Root = lvtest::NewTempDir(QStringLiteral("hookcache")) + QLatin1Char('/');
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      Captions << Box->windowTitle();
      Box->AdvanceCountDown(Box->RemainingMS());
    });
  }
  // A derived file (it has a source) of Bytes bytes in the cache folder.
  QString AddDerived(TCachedFileAccessManager& M, const QString& Name, int Bytes) {
    const QString file = M.CacheLocation() + Name;
    EXPECT_TRUE(lvtest::WriteFile(file, QByteArray(Bytes, 'd')));
    M.GetFileInfos(file, false);
    M.RegisterFileAccess(file, Root + QStringLiteral("source.mov"), QString());
    return file;
  }
  QString Root;
  QStringList Captions;
};

TEST_F(InstalledCacheHooks, CacheAtItsLimitAsksAndTheRunOutBoxDeletesToTheLimit) {
  // Guards against the limit being enforced without asking the user.
  TCachedFileAccessManager m(QStringLiteral("HookCache"), QStringLiteral("HC_"));
  m.SetCacheLocation(Root + QStringLiteral("cache/"));
  m.SetMinMBytesToKeepFree(0);
  m.SetMaxMBytesToStore(0);
  const QString file = AddDerived(m, QStringLiteral("HC_1.bin"), 100);
  m.Save();
  EXPECT_EQ(Captions, QStringList{QStringLiteral("ORV HookCache Manager message")});
  EXPECT_FALSE(QFile::exists(file)) << "No, the default, deletes down to the limit";
  EXPECT_EQ(m.MaxMBytesToStore(), 0);
}

TEST_F(InstalledCacheHooks, RelocationShowsProgressAndAsksBeforeTakingOverACache) {
  // Guards against a relocation without progress, and one onto a cache that deletes the old
  // data unasked (or when the question runs out).
  TCachedFileAccessManager m(QStringLiteral("HookCache"), QStringLiteral("HC_"));
  m.SetCacheLocation(Root + QStringLiteral("a/"));
  m.SetMinMBytesToKeepFree(0);
  AddDerived(m, QStringLiteral("HC_1.bin"), 10);
  AddDerived(m, QStringLiteral("HC_2.bin"), 10);
  m.Save();
  m.SetCacheLocation(Root + QStringLiteral("b/"));
  EXPECT_TRUE(Captions.isEmpty());
  EXPECT_EQ(TProgressDialog::MaxProgress(), 2);
  EXPECT_EQ(TProgressDialog::Titel(), QStringLiteral("Deleting unused cached fils..."));
  EXPECT_EQ(TProgressDialog::ShowRequests(), 0) << "shown for the move, hidden after it";
  EXPECT_TRUE(QFile::exists(Root + QStringLiteral("b/HC_2.bin")));

  // A cache list of this manager already stands in c/.
  TSectionItemDatei list;
  list.SetDateiName(Root + QStringLiteral("c/HookCache.ini"));
  ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("c")));
  ASSERT_TRUE(list.PrepareWriting());
  list.WriteInteger(QStringLiteral("Global"), QStringLiteral("Version"), 109);
  list.ResetMode();
  m.SetCacheLocation(Root + QStringLiteral("c/"));
  EXPECT_EQ(Captions, QStringList{QStringLiteral("Confirm deletion")});
  EXPECT_TRUE(QFile::exists(Root + QStringLiteral("b/HC_2.bin"))) << "the run-out answer is No";
  EXPECT_EQ(m.CacheLocation(), Root + QStringLiteral("c/"));
}

}  // namespace
