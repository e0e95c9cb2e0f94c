// The Project menu's "Export to audio-/video file..." must open the export dialog in the running
// program, and only once at a time; without the export wired it stays disabled.

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "export/Export_Hooks.h"
#include "export/Export_toAudioVideoFile_DLG.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_Hooks.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>

namespace {

// Runs a real main window in the test process and drives its export action directly, with no X
// input. Each test gets its own settings folder and media manager, both made before the window and
// released after it. The tests differ in the export hook, process-wide state that they set before
// they build the window, whose action is then looked up by object name.
class ExportMenuEntry : public testing::Test {
 protected:
  void SetUp() override {
    CloseGlobalSettings();
    SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("exportmenu")) + QLatin1Char('/'),
                            QStringLiteral("lumaVISO_test"));
    GlobalMediaManager = new TGlobalMediaManager(true, false);
  }
  void TearDown() override {
    FreeGlobalMediaManager();
    // No event loop runs between tests, so objects given to deleteLater() would stay pending; this
    // deletes them while the settings are still open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  static QAction* ExportAction(TFormMehrspurEditor& Window) {
    // findChild gives null when no action has this name, so callers check the result before use.
    return Window.findChild<QAction*>(QStringLiteral("Action_Project_Export_AudioVideoFile"));
  }
};

TEST_F(ExportMenuEntry, DisabledWithoutTheExport) {
  SetExportAudioVideoFileHook(nullptr);
  TFormMehrspurEditor window;
  QAction* action = ExportAction(window);
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(action->isEnabled());
}

TEST_F(ExportMenuEntry, OpensTheOneDialogOfTheFirstInstance) {
  ASSERT_TRUE(StartupManager_Enter(QStringLiteral("Application")));
  ASSERT_TRUE(IsFirstApplicationInstance());
  InstallExportHooks();
  {
    TFormMehrspurEditor window;
    QAction* action = ExportAction(window);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    TExport_toAudioVideoFile_Dialog* dialog = Export_toAudioVideoFile_Dialog();
    ASSERT_NE(dialog, nullptr);
    TForm_Export_toAudioVideoFile_DLG* form = dialog->Form_Export_toAudioVideoFile_DLG;
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Audio / Video export..."));
    action->trigger();
    // The same pointer after a second trigger shows that the open form was kept, not replaced.
    EXPECT_EQ(dialog->Form_Export_toAudioVideoFile_DLG, form);
    RemoveExportHooks();  // frees the open form with the dialog object
  }
  // Pairs with the StartupManager_Enter above, once the window is gone.
  StartupManager_Leave(QStringLiteral("Application"));
}

}  // namespace
