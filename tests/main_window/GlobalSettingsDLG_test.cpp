// The global settings dialog writes every value back to its owner; these cases guard when it
// opens, which page it shows, that an apply happens once per pending change, and that a value
// left as shown changes nothing.

#include "MainWindowFixture.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/CachedFile_Manager.h"
#include "core/SearchPath_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "explorer/FileNotFound_DLG.h"
#include "main_window/GlobalSettingsDLG.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/LumaVISO_Manager.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

class GlobalSettingsDialogTest : public lvtest::TWiredMainWindowTest {
 protected:
  void SetUp() override {
    lvtest::TWiredMainWindowTest::SetUp();
    FWasNotRunning = ProgramNotRunning.exchange(false);
    FRate = GetRealtimeClockSpeedRate();
  }
  void TearDown() override {
    FreeGlobalSettingsDLG();
    SetRealtimeClockSpeedRate(FRate);
    ProgramNotRunning = FWasNotRunning;
    lvtest::TWiredMainWindowTest::TearDown();
  }
  TForm_GlobalSettingsDLG* Open(const QString& Page = {}) {
    GlobalSettingsDLG()->Execute(Page, false, Window);
    return GlobalSettingsDLG()->Form_GlobalSettingsDLG;
  }
  static QString Current(TForm_GlobalSettingsDLG* F) { return F->PageControl->currentWidget()->objectName(); }
  double FRate = 1;
  bool FWasNotRunning = false;
};

TEST_F(GlobalSettingsDialogTest, OpeningDuringStartUpOrShutdownDoesNothing) {
  for (auto* flag : {&ProgramNotRunning, &ProgramClosing}) {
    flag->store(true);
    EXPECT_FALSE(GlobalSettingsDLG()->Execute({}, false, Window));
    EXPECT_EQ(GlobalSettingsDLG()->Form_GlobalSettingsDLG, nullptr);
    flag->store(false);
  }
  TForm_GlobalSettingsDLG* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(f->Panel_CANCEL->isVisible());
}

TEST_F(GlobalSettingsDialogTest, HiddenOrUnknownPageNamesAndAnOutOfRangeActivePageLeaveThePages) {
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("System"));
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_System"));
  for (const char* name : {"TabSheet_PCOMSettings", "D-AVE", "NoSuchPage"}) {
    Open(QString::fromLatin1(name));
    EXPECT_EQ(Current(f), QStringLiteral("TabSheet_System")) << name;
  }
  Open(QStringLiteral("tabsheet_searchpath"));
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_SearchPath"));
  f->close();
  GlobalSettings_WriteInteger(QStringLiteral("GlobalSettingsDialog"), QStringLiteral("ActivePage"), 99);
  Open();
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_SearchPath"));
}

TEST_F(GlobalSettingsDialogTest, TheFirstIdleStepAppliesOnceAndOKWithNothingPendingOnlyCloses) {
  TForm_GlobalSettingsDLG* f = Open();
  TGlobalSettingsDLG* h = GlobalSettingsDLG();
  EXPECT_TRUE(h->NeedsSetData());
  f->IdleAction(f, 1000);
  f->IdleAction(f, 2000);
  EXPECT_EQ(h->AppliedCount(), 1);
  EXPECT_FALSE(h->NeedsSetData());
  f->Button_OK->click();
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(h->AppliedCount(), 1);
  f->show();
  f->Button_Set->click();
  EXPECT_EQ(h->AppliedCount(), 2);
}

TEST_F(GlobalSettingsDialogTest, TheMainWindowsIdleChainRunsTheOpenDialogsIdleStep) {
  Open();
  ASSERT_TRUE(GlobalSettingsDLG()->NeedsSetData());
  Window->FormsIdleAction_AfterMainWindow(5000);
  EXPECT_FALSE(GlobalSettingsDLG()->NeedsSetData());
  EXPECT_EQ(GlobalSettingsDLG()->AppliedCount(), 1);
}

TEST_F(GlobalSettingsDialogTest, ASearchPathEditIsReplacedWhenTheDialogIsActivatedAgain) {
  ASSERT_NE(SearchPathManager, nullptr);
  const QString stored = SearchPathManager->SearchPath();
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Search-path"));
  f->IdleAction(f, 1000);
  f->Memo_SearchPath->setPlainText(QStringLiteral("/nowhere/else"));
  ASSERT_TRUE(f->OnRefocus);
  f->OnRefocus(f);
  EXPECT_EQ(f->Memo_SearchPath->toPlainText(), stored);
  f->IdleAction(f, 2000);
  EXPECT_EQ(SearchPathManager->SearchPath(), stored);
}

TEST_F(GlobalSettingsDialogTest, TheUndoStepsFieldCannotBeEdited) {
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Editor / Tools"));
  EXPECT_FALSE(f->SpinEdit_MaxUndo->isEnabled());
  EXPECT_EQ(f->SpinEdit_MaxUndo->value(), GlobalMediaManager.load()->GlobalSettings.MaxUndo);
}

struct RateCase {
  const char* Text;
  bool Changes;
};
class GlobalSettingsClockRate : public GlobalSettingsDialogTest, public testing::WithParamInterface<RateCase> {};
TEST_P(GlobalSettingsClockRate, OnlyADifferenceBeyondTheClocksPrecisionIsStored) {
  SetRealtimeClockSpeedRate(1.0);
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("System"));
  f->IdleAction(f, 1000);
  EXPECT_EQ(GetRealtimeClockSpeedRate(), 1.0);  // the text as shown changes nothing
  GlobalSettings_WriteString(QStringLiteral("Global Settings"), QStringLiteral("RealtimeClockSpeedRate"), QString());
  f->Edit_ClockSpeedRate->setText(QString::fromLatin1(GetParam().Text));
  f->Button_Set->click();
  EXPECT_EQ(GetRealtimeClockSpeedRate() != 1.0, GetParam().Changes);
  EXPECT_EQ(Log.All().contains(QStringLiteral("speedrate changed")), GetParam().Changes);
  const QString stored = GlobalSettings_ReadString(QStringLiteral("Global Settings"), QStringLiteral("RealtimeClockSpeedRate"), {});
  EXPECT_EQ(!stored.isEmpty(), GetParam().Changes);
}
INSTANTIATE_TEST_SUITE_P(Texts, GlobalSettingsClockRate,
                         testing::Values(RateCase{"1.0000001", false}, RateCase{"1.0001", true}, RateCase{"fast", false}));

TEST_F(GlobalSettingsDialogTest, SizeAndPagesAreWrittenToTheDialogsSection) {
  const QString section = QStringLiteral("GlobalSettingsDialog");
  for (const char* key : {"Width", "Height", "ActivePage", "lumaVISO_Settings_ActivePage", "Caching_ActivePage"})
    GlobalSettings_WriteInteger(section, QString::fromLatin1(key), -5);
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Presenter"));
  f->resize(500, 600);
  f->Button_Set->click();
  EXPECT_EQ(GlobalSettings_ReadInteger(section, QStringLiteral("Width"), 0), f->width());
  EXPECT_EQ(GlobalSettings_ReadInteger(section, QStringLiteral("Height"), 0), f->height());
  EXPECT_EQ(GlobalSettings_ReadInteger(section, QStringLiteral("ActivePage"), -1), f->PageControl->currentIndex());
}

TEST_F(GlobalSettingsDialogTest, EditSearchPathInTheMissingFileDialogOpensTheSearchPathPage) {
  ASSERT_NE(FileNotFoundDLG(), nullptr);
  TForm_FileNotFoundDLG missing(*FileNotFoundDLG());
  ASSERT_TRUE(missing.Button_EditSearchPath->isEnabled());
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("System"));
  missing.Button_EditSearchPath->click();
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(Current(f), QStringLiteral("TabSheet_SearchPath"));
}

TEST_F(GlobalSettingsDialogTest, ColourManagementModeAndDoubleClickDefaults) {
  TLumaVISOManager* visual = GlobalLumaVISOManager.load();
  ASSERT_NE(visual, nullptr);
  TQMT_ColormanagementShaderStatus& record = visual->FColormanagementShaderStatus;
  const TQMT_ColormanagementShaderStatus before = record;
  record.CalculationMode = cmssMixed;
  record.ContrastKnee_R = 0.7f;
  record.ContrastKnee_Master = 0.9f;
  TForm_GlobalSettingsDLG* f = Open(QStringLiteral("Color-management"));
  EXPECT_EQ(f->PageControl->currentWidget(), f->TabSheet_LumaVISOSettings);
  EXPECT_EQ(f->ComboBox_ColorManagementMode->currentText(), QStringLiteral("ON"));
  Q_EMIT f->ComboBox_ColorManagementMode->activated(1);
  EXPECT_EQ(record.CalculationMode, cmssGlobalOnly);
  for (int index : {9, 8}) {  // Contrast Knee R, then Global
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f->Edit_Colour[index], &click);
  }
  // The renderer's start fills the defaults (knee 0.5 Global, 0 for R, G, B).
  const TQMT_ColormanagementShaderStatus& defaults = Default_ColormanagementShaderStatus;
  EXPECT_FLOAT_EQ(record.ContrastKnee_R, defaults.ContrastKnee_R);
  EXPECT_FLOAT_EQ(record.ContrastKnee_Master, defaults.ContrastKnee_Master);
  EXPECT_NE(record.ContrastKnee_Master, 0.9f);
  EXPECT_EQ(f->Edit_Colour[8]->text(), QString::number(double(defaults.ContrastKnee_Master), 'f', 3));
  record = before;
}

}  // namespace

namespace {

// The transport's drive queries: a mount root reads as a drive with its file system, anything
// else as not existing.
TEST(MountDriveInfo, MountRootsAreDrivesAndOtherFoldersAreNot) {
  InstallSettingsDialogsHooks();
  IGMM_DriveInfo* info = GMMDriveInfo();
  EXPECT_NE(info->GetDriveType(QStringLiteral("/")), DRIVE_NO_ROOT_DIR);
  EXPECT_TRUE(info->GetDriveDescription(QStringLiteral("/"), true).startsWith(QStringLiteral("/ [")));
  const QString folder = lvtest::NewTempDir(QStringLiteral("notamount")) + QStringLiteral("/inner");
  QDir().mkpath(folder);
  EXPECT_EQ(info->GetDriveType(folder), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(info->GetDriveDescription(folder, true), folder + QStringLiteral(" [not existing]"));
  RemoveSettingsDialogsHooks();
}

}  // namespace
